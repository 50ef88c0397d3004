/*
 * Turns Return presses and mouse clicks that may have hit a launcher panel into launch sessions.
 * The intake runs on the caller's thread: it tests the registry's hints, has the arbiter reserve
 * the interaction and queues the proof. On the work queue the proof resolves the panel from fresh
 * window snapshots, then upgrades or rejects the reservation. A click needs a proof for its press
 * and another for its release, and the locked mouse sequence joins the two in whichever order they
 * arrive. A timeout on a second queue ends a reservation that is still unproven at its deadline.
 */
#include "CorvaneCore/launch/WorkAreaLauncherInteractionProcessor.hpp"

#include <algorithm>
#include <cmath>

#include "CorvaneCore/autotile/WorkAreaLauncherProcessRegistry.hpp"
#include "CorvaneCore/launch/LaunchArbiter.hpp"
#include "CorvaneCore/launch/WorkAreaLauncherReservationUpgradeResult.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

using LauncherReason = WorkAreaLauncherInputRejectionReason;

// Two deliveries of one press carry time stamps closer than this.
constexpr double kLauncherReturnDuplicateWindow = 1e-6;
// The ninth distinct press pushes out the oldest stamp, so a duplicate is recognised only among
// the last eight.
constexpr std::size_t kLauncherReturnTimestampCapacity = 8;
// Seconds during which repeats of one rejection are counted instead of written.
constexpr double kLauncherRejectionTraceInterval = 0.5;
constexpr std::size_t kLauncherRejectionTraceKeyCapacity = 64;
// An input's own time may lie this far after the time it is processed.
constexpr double kLauncherInputClockSkew = 0.05;
// The timeout runs just after the deadline, so the arbiter has expired it too.
constexpr double kLauncherProofTimeoutMargin = 0.005;

// These texts tell the stages of a click apart in traces: the first marks the reservation and the
// press proof, the second the timeout and the third the finished click.
const char* const kLauncherMouseDownSource = "mouse-down";
const char* const kLauncherMouseSource = "mouse";
const char* const kLauncherMouseClickSource = "mouse-click";

std::string launcherReturnSource(ActiveDesktopKeyboardDeliverySource source) {
    switch (source) {
        case ActiveDesktopKeyboardDeliverySource::cgEventTap: return "cg-event-tap";
        case ActiveDesktopKeyboardDeliverySource::globalNSEventMonitor: return "global-nsevent-monitor";
        case ActiveDesktopKeyboardDeliverySource::localNSEventMonitor: return "local-nsevent-monitor";
    }
    // Reached only for a value outside the enumerators, since the switch returns for each of them.
    return "cg-event-tap";
}

// The layer is not compared, so a panel that changes layer between press and release still counts
// as the same one.
bool sameLauncherPanel(const WorkAreaLauncherPanelProof& press, const WorkAreaLauncherPanelProof& release) {
    return press.nativeIdentity == release.nativeIdentity && press.process == release.process;
}

}  // namespace

// The queued blocks use weak_from_this, which yields a live pointer only when a shared_ptr owns
// the object, so instances are created here.
std::shared_ptr<WorkAreaLauncherInteractionProcessor> WorkAreaLauncherInteractionProcessor::make(Collaborators collaborators, Callbacks callbacks,
                                                                                                 double proofLifetime, double provenSessionLifetime) {
    return std::shared_ptr<WorkAreaLauncherInteractionProcessor>(
        new WorkAreaLauncherInteractionProcessor(std::move(collaborators), std::move(callbacks), proofLifetime, provenSessionLifetime));
}

WorkAreaLauncherInteractionProcessor::WorkAreaLauncherInteractionProcessor(Collaborators collaborators, Callbacks callbacks, double proofLifetime,
                                                                           double provenSessionLifetime)
    : c_(std::move(collaborators)), callbacks_(std::move(callbacks)), proofLifetime_(proofLifetime), provenSessionLifetime_(provenSessionLifetime) {}

// The steps run from cheap to costly, and a Return with no panel hint ends before anything is
// reserved. Its time stamp has been remembered by then, so a second delivery of it is dropped as
// well.
void WorkAreaLauncherInteractionProcessor::processKeyboardReturn(const WorkAreaLauncherKeyboardInteraction& input) {
    // The finite test comes first because a NaN compares as no duplicate of anything and would
    // take up a place among the stored stamps.
    if (!std::isfinite(input.eventObservedAtUptime) || !admitReturnTimestamp(input.eventObservedAtUptime)) return;
    // This snapshot travels with the proof, which may need to know the panels as they stood at the
    // press, after the live registry has moved on.
    WorkAreaLauncherRegistrySnapshot intake = c_.registry->snapshot();
    // Taking the later of the two times keeps the processing time from falling before the moment
    // the callback ran.
    const double now = std::max(c_.uptime(), input.callbackReceivedAtUptime);
    if (!intake.hasKeyboardPanelHint(now)) return;
    // Done before the reservation is attempted, so it takes effect even when no destination can be
    // reserved.
    if (c_.invalidateClosureFocusForNewIntent) c_.invalidateClosureFocusForNewIntent();
    const std::string source = launcherReturnSource(input.deliverySource);
    const auto reservation = reserve(input.eventObservedAtUptime, now, WorkAreaLauncherSessionProvenance::launcherReturn, intake.configurationGeneration);
    if (!reservation) {
        traceRejection(LauncherReason::noCurrentDestination, std::nullopt, source, now);
        return;
    }
    // Runs before the timeout and the proof are queued, so neither of them can report an outcome
    // for a reservation not yet announced.
    if (callbacks_.onReserved) callbacks_.onReserved(*reservation);
    traceReservation(*reservation, source);
    scheduleProofTimeout(*reservation, source);
    // The weak pointer lets the processor go away while work is queued; the block then does
    // nothing. Once locked, it stays alive until the proof is done.
    c_.queue->async([weakSelf = weak_from_this(), reservation = *reservation, intake = std::move(intake), source] {
        if (auto self = weakSelf.lock()) self->proveKeyboardReturn(reservation, intake, source);
    });
}

void WorkAreaLauncherInteractionProcessor::processPointing(const WorkAreaLauncherPointingInteraction& input) {
    if (input.phase == WorkAreaLauncherPointingInteraction::Phase::down) {
        processMouseDown(input);
    } else {
        processMouseUp(input);
    }
}

// Follows the same path as a Return, but asks for a hint at the pressed point and leaves a
// sequence behind for the release to join.
void WorkAreaLauncherInteractionProcessor::processMouseDown(const WorkAreaLauncherPointingInteraction& input) {
    const double now = std::max(c_.uptime(), input.callbackReceivedAtUptime);
    if (!c_.registry->hasPanelHint(input.location, now)) return;
    const WorkAreaLauncherRegistrySnapshot intake = c_.registry->snapshot();
    if (c_.invalidateClosureFocusForNewIntent) c_.invalidateClosureFocusForNewIntent();
    const auto reservation = reserve(input.eventObservedAtUptime, now, WorkAreaLauncherSessionProvenance::launcherClick, intake.configurationGeneration);
    if (!reservation) {
        traceRejection(LauncherReason::noCurrentDestination, std::nullopt, kLauncherMouseDownSource, now);
        return;
    }
    if (callbacks_.onReserved) callbacks_.onReserved(*reservation);
    // Replaces any unfinished click. Work still queued for the old one finds a different
    // reservation id and leaves this state alone. The sequence must be stored before the proof is
    // queued, because a press proof without its sequence is discarded.
    mouseState_.withLock([&](std::optional<MouseSequence>& state) { state = MouseSequence{.reservation = *reservation, .buttonNumber = input.buttonNumber, .downLocation = input.location, .panelProof = std::nullopt, .mouseUp = std::nullopt, .finalizationScheduled = false}; });
    traceReservation(*reservation, kLauncherMouseDownSource);
    scheduleProofTimeout(*reservation, kLauncherMouseSource);
    c_.queue->async([weakSelf = weak_from_this(), reservation = *reservation, location = input.location] {
        if (auto self = weakSelf.lock()) self->provePress(reservation, location);
    });
}

// Records the release and finalizes only if the press is already proven. Otherwise the release
// waits in the sequence and provePress finalizes when it finds it there.
void WorkAreaLauncherInteractionProcessor::processMouseUp(const WorkAreaLauncherPointingInteraction& input) {
    const bool finalize = mouseState_.withLock([&](std::optional<MouseSequence>& state) {
        // Only the first release of the button that was pressed counts.
        if (!state || state->buttonNumber != input.buttonNumber || state->mouseUp) return false;
        // A release stamped earlier than the press belongs to some earlier click.
        if (input.eventObservedAtUptime < state->reservation.interactionObservedAtUptime) return false;
        // A late release is ignored here and the sequence stays, to be cleared by the timeout.
        if (input.callbackReceivedAtUptime > state->reservation.proofDeadlineUptime) return false;
        state->mouseUp = input;
        if (!state->panelProof || state->finalizationScheduled) return false;
        // Set under the lock, so that only one of the release and the press proof starts the
        // finalization.
        state->finalizationScheduled = true;
        return true;
    });
    // Queued after the lock is released, which keeps the window lookup off the input callback.
    if (finalize) scheduleFinalization();
}

// The search and the insertion share one lock, so two sources delivering the same press at once
// cannot both be admitted. Stamps of 100.0 and 100.0000004 differ by less than a microsecond and
// count as one press.
bool WorkAreaLauncherInteractionProcessor::admitReturnTimestamp(double timestamp) {
    return returnTimestamps_.withLock([&](std::deque<double>& timestamps) {
        const bool duplicate = std::any_of(timestamps.begin(), timestamps.end(),
                                           [&](double stored) { return std::abs(stored - timestamp) < kLauncherReturnDuplicateWindow; });
        if (duplicate) return false;
        if (timestamps.size() >= kLauncherReturnTimestampCapacity) timestamps.pop_front();
        timestamps.push_back(timestamp);
        return true;
    });
}

std::optional<WorkAreaLauncherInteractionReservation> WorkAreaLauncherInteractionProcessor::reserve(double eventObservedAtUptime, double now,
                                                                                                   WorkAreaLauncherSessionProvenance provenance,
                                                                                                   std::uint64_t generation) {
    // With now at 100.0, an event stamped 100.04 passes and one stamped 100.06 is refused. A
    // configuration generation of zero is refused too.
    if (eventObservedAtUptime > now + kLauncherInputClockSkew || generation == 0) return std::nullopt;
    return c_.arbiter->reserveLauncherInteraction(eventObservedAtUptime, now, provenance, generation, proofLifetime_, std::nullopt);
}

// Tries the windows on screen first and falls back to the panels known at the press only when none
// is on screen. Other rejections, such as a changed configuration, stand as they are.
void WorkAreaLauncherInteractionProcessor::proveKeyboardReturn(const WorkAreaLauncherInteractionReservation& reservation,
                                                               const WorkAreaLauncherRegistrySnapshot& intake, const std::string& source) {
    FreshResolution fresh = freshResolution(reservation, WorkAreaLauncherInteractionKind::keyboard());
    if (fresh.resolution.rejection() && *fresh.resolution.rejection() == LauncherReason::launcherPanelNotOnscreen) {
        // A panel that closed as soon as Return was pressed.
        fresh.resolution = WorkAreaLauncherInteractionResolver::resolveRecentKeyboardPanel(intake, reservation.interactionObservedAtUptime, c_.uptime(),
                                                                                           c_.currentProcessIdentity);
    }
    // Read again because the fallback may have replaced the resolution. If it found the panel, the
    // hints are kept.
    if (const LauncherReason* reason = fresh.resolution.rejection()) {
        forgetPanelsNotOnscreen(fresh);
        reject(reservation, *reason, source);
        return;
    }
    upgrade(reservation, *fresh.resolution.proof(), reservation.interactionObservedAtUptime, source);
}

// Proves the press alone. A proven press upgrades nothing yet; that waits for the release.
void WorkAreaLauncherInteractionProcessor::provePress(const WorkAreaLauncherInteractionReservation& reservation, Point location) {
    const FreshResolution fresh = freshResolution(reservation, WorkAreaLauncherInteractionKind::pointer(location));
    if (const LauncherReason* reason = fresh.resolution.rejection()) {
        forgetPanelsNotOnscreen(fresh);
        reject(reservation, *reason, kLauncherMouseDownSource);
        // With the sequence gone, the release that follows finds nothing to finish.
        clearMouseSequence(reservation.id);
        return;
    }
    const bool finalize = mouseState_.withLock([&](std::optional<MouseSequence>& state) {
        // A newer press may have replaced the sequence while this proof was waiting, and its state
        // must not receive this panel.
        if (!state || state->reservation.id != reservation.id || state->downLocation != location) return false;
        state->panelProof = *fresh.resolution.proof();
        if (!state->mouseUp || state->finalizationScheduled) return false;
        state->finalizationScheduled = true;
        return true;
    });
    // Called directly because this already runs on the work queue, and outside the lock because
    // finalizeClick takes the same lock.
    if (finalize) finalizeClick();
}

void WorkAreaLauncherInteractionProcessor::scheduleFinalization() {
    c_.queue->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) self->finalizeClick();
    });
}

// Works on a copy of the sequence, so the lock is not held during the window lookup, the arbiter
// calls or the callbacks.
void WorkAreaLauncherInteractionProcessor::finalizeClick() {
    const std::optional<MouseSequence> sequence = mouseState_.snapshot();
    if (!sequence || !sequence->panelProof || !sequence->mouseUp) return;
    const WorkAreaLauncherInteractionReservation& reservation = sequence->reservation;
    // The panel is resolved again at the release point, so a press on the panel that is dragged
    // off it does not become a launch.
    const FreshResolution fresh = freshResolution(reservation, WorkAreaLauncherInteractionKind::pointer(sequence->mouseUp->location));
    if (const LauncherReason* reason = fresh.resolution.rejection()) {
        forgetPanelsNotOnscreen(fresh);
        reject(reservation, *reason, kLauncherMouseClickSource);
    } else if (sameLauncherPanel(*sequence->panelProof, *fresh.resolution.proof())) {
        // The release, not the press, is the time of the interaction for a click.
        upgrade(reservation, *fresh.resolution.proof(), sequence->mouseUp->eventObservedAtUptime, kLauncherMouseClickSource);
    } else {
        // Press and release each hit a panel, but not the same one.
        reject(reservation, LauncherReason::ambiguousLauncherWindows, kLauncherMouseClickSource);
    }
    // Cleared by id, so a press that arrived in the meantime keeps its own sequence.
    clearMouseSequence(reservation.id);
}

// Starts out as a timeout rejection and is replaced as the checks pass. The examined processes are
// filled in only when windows were looked up, so an early return leaves no hints to forget.
WorkAreaLauncherInteractionProcessor::FreshResolution WorkAreaLauncherInteractionProcessor::freshResolution(
    const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherInteractionKind& kind) {
    FreshResolution fresh{WorkAreaLauncherInteractionResolution::rejected(LauncherReason::interactionProofTimeout), {}, c_.uptime()};
    // A check that starts exactly at the deadline still goes ahead.
    if (fresh.startedAtUptime > reservation.proofDeadlineUptime) return fresh;
    const WorkAreaLauncherRegistrySnapshot registry = c_.registry->snapshot();
    // A reservation holds only for the launcher configuration it was made under, so any change
    // since the intake ends it.
    if (registry.configurationGeneration != reservation.launcherConfigurationGeneration) {
        fresh.resolution = WorkAreaLauncherInteractionResolution::rejected(LauncherReason::launcherConfigurationChanged);
        return fresh;
    }
    fresh.resolution = WorkAreaLauncherInteractionResolver::resolve(registry, c_.snapshotsProvider(), kind, c_.currentProcessIdentity);
    for (const WorkAreaLauncherProcessRegistration& registration : registry.processes) fresh.examined.push_back(registration.processIdentity);
    return fresh;
}

// A panel hidden without being destroyed sends no further window events, so
// its hint would let every later Return or click through the intake.
void WorkAreaLauncherInteractionProcessor::forgetPanelsNotOnscreen(const FreshResolution& fresh) {
    const LauncherReason* reason = fresh.resolution.rejection();
    // Other reasons, such as a missed hit test, do not show that the panel is gone, so its hint
    // stays. For this one, the hints of each process registered at the check are dropped, together
    // with the time the check began.
    if (!reason || *reason != LauncherReason::launcherPanelNotOnscreen) return;
    for (const ProcessInstanceIdentity& identity : fresh.examined) c_.registry->dropPanelHints(identity, fresh.startedAtUptime);
}

// Acceptance comes in two steps: the callback accepts the panel first, then the arbiter upgrades
// the reservation. The callback's token is kept so that the first step can be undone if the second
// fails.
void WorkAreaLauncherInteractionProcessor::upgrade(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherPanelProof& proof,
                                                   double interactionTime, const std::string& source) {
    const std::optional<Uuid> acceptance =
        callbacks_.onAccepted ? callbacks_.onAccepted(proof, reservation.provenance, reservation.id) : std::optional<Uuid>{};
    // No token means the destination was not accepted, and a processor without this callback
    // therefore never completes an upgrade.
    if (!acceptance) {
        reject(reservation, LauncherReason::destinationSessionValidationFailure, source);
        return;
    }
    // Read anew rather than taken from the reservation, so that the arbiter is given the
    // generation in force after the callback ran.
    const std::uint64_t generation = c_.registry->snapshot().configurationGeneration;
    const WorkAreaLauncherReservationUpgradeResult result =
        c_.arbiter->upgradeLauncherInteractionReservation(reservation, interactionTime, generation, c_.uptime(), provenSessionLifetime_);
    if (const WorkAreaLaunchEventContext* context = result.upgradedContext()) {
        traceProof(reservation, proof, context->sessionDeadlineUptime, source);
        return;
    }
    // From here the result must hold a rejection, as std::get throws for any other alternative.
    // The callback for rejections is not called on this path.
    if (callbacks_.onAcceptedRollback) callbacks_.onAcceptedRollback(*acceptance);
    // What becomes of the reservation is the arbiter's decision.
    traceRejection(std::get<WorkAreaLauncherReservationUpgradeResult::Rejected>(result.value).reason, reservation.destinationRevision, source, c_.uptime());
}

void WorkAreaLauncherInteractionProcessor::reject(const WorkAreaLauncherInteractionReservation& reservation, LauncherReason reason,
                                                  const std::string& source) {
    const double now = c_.uptime();
    // The callback runs only if the arbiter did reject the reservation, so one that has already
    // ended is not reported again. The trace is written in either case.
    if (c_.arbiter->rejectLauncherInteractionReservation(reservation, now) && callbacks_.onRejected) callbacks_.onRejected(reservation, reason);
    traceRejection(reason, reservation.destinationRevision, source, now);
}

void WorkAreaLauncherInteractionProcessor::scheduleProofTimeout(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source) {
    // With the deadline at 100.5 and the clock at 100.2 the delay is 0.305 seconds. A deadline
    // already past gives just the margin of 0.005.
    const double delay = std::max(reservation.proofDeadlineUptime - c_.uptime(), 0.0) + kLauncherProofTimeoutMargin;
    c_.timeoutQueue->asyncAfter(delay, [weakSelf = weak_from_this(), reservation, source] {
        if (auto self = weakSelf.lock()) self->proofDeadlinePassed(reservation, source);
    });
}

// An upgraded or replaced reservation is neither rejected nor traced here.
void WorkAreaLauncherInteractionProcessor::proofDeadlinePassed(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source) {
    const double now = c_.uptime();
    if (c_.arbiter->rejectLauncherInteractionReservation(reservation, now)) {
        if (callbacks_.onRejected) callbacks_.onRejected(reservation, LauncherReason::interactionProofTimeout);
        traceRejection(LauncherReason::interactionProofTimeout, reservation.destinationRevision, source, now);
    }
    // Runs whatever the arbiter answered, which also ends a press whose release never came. For a
    // Return no sequence carries the id and nothing changes.
    clearMouseSequence(reservation.id);
}

void WorkAreaLauncherInteractionProcessor::clearMouseSequence(const Uuid& reservationID) {
    mouseState_.withLock([&](std::optional<MouseSequence>& state) {
        if (state && state->reservation.id == reservationID) state.reset();
    });
}

void WorkAreaLauncherInteractionProcessor::traceReservation(const WorkAreaLauncherInteractionReservation& reservation, const std::string& source) const {
    c_.log.trace("workspace.logical-launch-handoff.interaction-reserved", {},
                 {{"configurationGeneration", std::to_string(reservation.launcherConfigurationGeneration)},
                  {"destinationRevision", reservation.destinationRevision.uuidString()},
                  {"proofDeadline", AppLog::shortestDecimalText(reservation.proofDeadlineUptime)},
                  {"provenance", std::string(rawValue(reservation.provenance))},
                  {"reservationID", reservation.id.uuidString()},
                  {"source", source}},
                 c_.log.desktop());
}

// Writes the first rejection of a kind and counts repeats within the interval. After one written
// at 10.0, those at 10.1 and 10.3 are only counted, and one at 10.6 is written with a suppressed
// count of 2.
void WorkAreaLauncherInteractionProcessor::traceRejection(LauncherReason reason, const std::optional<Uuid>& destinationRevision, const std::string& source,
                                                          double now) {
    const std::string revision = destinationRevision ? destinationRevision->uuidString() : "none";
    // Rejections are merged only when reason, destination and source all agree.
    const std::string key = std::string(rawValue(reason)) + "|" + revision + "|" + source;
    const std::optional<int> suppressed = rejectionTraces_.withLock([&](std::map<std::string, TraceCoalescerEntry>& entries) -> std::optional<int> {
        const auto found = entries.find(key);
        if (found != entries.end()) {
            const double sinceLast = now - found->second.lastEmissionUptime;
            // The interval runs from the last written trace, so a steady stream still appears
            // about twice a second. A time earlier than that trace gives a negative difference and
            // is written, not held back.
            if (sinceLast >= 0 && sinceLast < kLauncherRejectionTraceInterval) {
                ++found->second.suppressedCount;
                return std::nullopt;
            }
        }
        const int before = found == entries.end() ? 0 : found->second.suppressedCount;
        entries[key] = TraceCoalescerEntry{now, 0};
        // The map passes its limit by one at most, so removing a single entry is enough. The key
        // just written is skipped, and the evicted key loses any repeats it had counted.
        if (entries.size() > kLauncherRejectionTraceKeyCapacity) {
            auto oldest = entries.end();
            for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
                if (entry->first == key) continue;
                if (oldest == entries.end() || entry->second.lastEmissionUptime < oldest->second.lastEmissionUptime) oldest = entry;
            }
            if (oldest != entries.end()) entries.erase(oldest);
        }
        return before;
    });
    // An empty result means the repeat was only counted. The log is written after the lock is
    // released.
    if (!suppressed) return;
    c_.log.trace("workspace.logical-launch-handoff.launcher-input-rejected", {},
                 {{"destinationRevision", revision}, {"reason", std::string(rawValue(reason))}, {"source", source}, {"suppressedCount", std::to_string(*suppressed)}},
                 c_.log.desktop());
}

// The proof deadline is the reservation's own, while the proven deadline is that of the upgraded
// session and is written as zero when absent.
void WorkAreaLauncherInteractionProcessor::traceProof(const WorkAreaLauncherInteractionReservation& reservation, const WorkAreaLauncherPanelProof& proof,
                                                      std::optional<double> provenDeadline, const std::string& source) const {
    c_.log.trace("workspace.logical-launch-handoff.interaction-proven", {},
                 {{"bundleIdentifier", proof.process.bundleIdentifier},
                  {"destinationRevision", reservation.destinationRevision.uuidString()},
                  {"layer", std::to_string(proof.layer)},
                  {"pid", std::to_string(proof.process.processIdentity.pid)},
                  {"proofDeadline", AppLog::shortestDecimalText(reservation.proofDeadlineUptime)},
                  {"provenDeadline", AppLog::shortestDecimalText(provenDeadline.value_or(0.0))},
                  {"provenance", std::string(rawValue(reservation.provenance))},
                  {"source", source},
                  {"windowID", std::to_string(proof.nativeIdentity.windowID)}},
                 c_.log.desktop());
}

}  // namespace corvane
