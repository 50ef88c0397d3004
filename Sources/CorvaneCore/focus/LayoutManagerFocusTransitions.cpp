/*
 * Drives the model's focus transitions around one shared store, collaborators_.focusTransitions,
 * which decides which transition is current. A begin captures the transition it replaces, releases
 * that one's leases, starts the new one and then records which command's window was superseded, so
 * its steps depend on their order. Finishing releases the same leases by transition ID, and wakes
 * waiting work only if the finished transition was still current. Services, the idle handler, the
 * two start times and the superseded command each sit behind their own lock and are read as
 * snapshots. Full-screen return requests pass straight through to the model's object for them.
 */
#include "CorvaneCore/focus/LayoutManagerFocusTransitions.hpp"

#include <algorithm>
#include <initializer_list>

#include "CorvaneCore/focus/LayoutManagerFullScreenFocusReturn.hpp"
#include "CorvaneCore/layout/FocusTransitionControl.hpp"
#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/WorkspaceEvent.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

// Beginning, retargeting and finishing focus transitions on the model: a
// new focus change clears the user's logical WorkArea focus, withdraws the
// replaced transition's per-transition leases, fixes its Space descriptors
// and tells the focus executor; finishing releases everything kept per
// transition and wakes what waits for no transition to run.

namespace corvane {

namespace {

std::string focusTransitionTraceText(const std::optional<std::string>& value) { return value.value_or("unknown"); }

// Compares display identifiers without regard to case: "ab-1" matches "AB-1". Both end iterators
// are given, so strings of different lengths are unequal instead of being read past the end. The
// unsigned char parameters matter because std::tolower is undefined for negative char values.
bool focusTransitionSameDisplay(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

LayoutManagerFocusTransitions::LayoutManagerFocusTransitions(LayoutModelAccess& model)
    : model_(model), collaborators_(model.collaborators()), focusEffectTransactions_(model.collaborators().dispatch) {}

// Guards a step that must not act for a replaced transition. The answer holds for the moment of
// the call only, so a step that follows a wait needs its own check.
void LayoutManagerFocusTransitions::requireCurrentFocusTransition(FocusTransitionID transactionID) const {
    if (collaborators_.focusTransitions.currentTransitionID() != transactionID) throw DesktopProfileError::focusTransitionSuperseded();
}

void LayoutManagerFocusTransitions::setFocusTransitionServices(FocusTransitionServices services) {
    // The set is exchanged as a whole under the lock. A call that already took its snapshot
    // finishes with the services it started with.
    focusTransitionServices_.withLock([&](FocusTransitionServices& current) { current = std::move(services); });
}

std::shared_ptr<LogicalWorkAreaFocusClearing> LayoutManagerFocusTransitions::logicalWorkAreaFocusClearing() const {
    return focusTransitionServices_.snapshot().logicalWorkAreaFocus;
}

void LayoutManagerFocusTransitions::setFocusTransitionsBecameIdleHandler(std::function<void()> handler) {
    focusTransitionsBecameIdleHandler_.withLock([&](std::function<void()>& current) { current = std::move(handler); });
}

// Takes one snapshot for the whole loop, so all the removals work on the same set of services even
// if another set is installed meanwhile. A store may be absent and is then skipped.
void LayoutManagerFocusTransitions::removePerTransitionLeases(FocusTransitionID transactionID) const {
    const FocusTransitionServices services = focusTransitionServices_.snapshot();
    for (const auto& store : {services.configuredDesktopShortcutTransactions, services.explicitVisibleProfileFocusTransactions,
                              services.visibleWorkAreaMoveTransactions, services.logicalLaunchFocusTransactions}) {
        if (store) store->removeLease(transactionID);
    }
}

FocusTransitionSnapshot LayoutManagerFocusTransitions::beginFocusTransition(const FocusTransitionCause& cause,
                                                                            const std::optional<std::string>& sourceDescriptor,
                                                                            const std::optional<std::string>& destinationDescriptor,
                                                                            const std::optional<std::int32_t>& targetPID) {
    // The empty last argument selects the overload below, with no synchronizing step.
    return beginFocusTransition(cause, sourceDescriptor, destinationDescriptor, targetPID, {});
}

FocusTransitionSnapshot LayoutManagerFocusTransitions::beginFocusTransition(const FocusTransitionCause& cause,
                                                                            const std::optional<std::string>& sourceDescriptor,
                                                                            const std::optional<std::string>& destinationDescriptor,
                                                                            const std::optional<std::int32_t>& targetPID,
                                                                            const FocusTransitionSynchronizingStep& synchronizingExecutor) {
    using Kind = FocusTransitionCause::Kind;
    // Directional navigation leaves the logical WorkArea focus as it is; the other causes clear
    // it. The flag passed along says whether a pending launch handoff survives that clearing: yes
    // for an external activation or a launch handoff, and for Desktop navigation only if the
    // display check agrees.
    if (cause.kind() != Kind::directionalWorkAreaNavigation) {
        bool preservesHandoff = cause.kind() == Kind::externalActivation || cause.kind() == Kind::logicalLaunchHandoff;
        if (cause.kind() == Kind::desktopNavigation) {
            // The caller's own descriptors are passed, before the selected Space fills any gaps. A
            // navigation that names only one side therefore never keeps the handoff.
            preservesHandoff = preservesLaunchDestinationForDisplayConvergence(sourceDescriptor, destinationDescriptor);
        }
        if (const auto logicalFocus = focusTransitionServices_.snapshot().logicalWorkAreaFocus) {
            logicalFocus->clearLogicalWorkAreaFocus("new-" + cause.text() + "-transition", preservesHandoff);
        }
    }
    const auto selected = model_.sharedSelectedSpace();
    const std::optional<std::string> selectedKey = selected ? std::optional<std::string>(selected->key()) : std::nullopt;
    // Must be read before begin makes the new transition current; both the lease removal and the
    // superseded command record need the old one.
    const std::optional<FocusTransitionSnapshot> replaced = collaborators_.focusTransitions.currentSnapshot();
    if (replaced) removePerTransitionLeases(replaced->id);

    // Each side falls back to the selected Space separately. With A selected and only destination
    // B given, the transition runs from A to B; with neither given, it runs from A to A.
    const std::optional<std::string> source = sourceDescriptor ? sourceDescriptor : selectedKey;
    const std::optional<std::string> destination = destinationDescriptor ? destinationDescriptor : selectedKey;
    // A launch carried on follows a focus the system has already given the
    // new window; a command of the user's moves it where the system follows
    // only later.
    const bool continuesLaunch = cause.kind() == Kind::externalActivation || cause.kind() == Kind::logicalLaunchHandoff;
    // Both start times are taken before the transition begins, so neither falls after the start it
    // marks. A Desktop navigation during an explicit operation sets both.
    if (cause.kind() == Kind::desktopNavigation) {
        const double now = collaborators_.dispatch.uptime();
        desktopSwitchBeganAtUptime_.withLock([&](std::optional<double>& began) { began = now; });
    }
    // Counts as a user command only while an explicit operation is active. Otherwise the time of
    // the previous command stays in place.
    if (!continuesLaunch && !collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) {
        const double now = collaborators_.dispatch.uptime();
        focusCommandBeganAtUptime_.withLock([&](std::optional<double>& began) { began = now; });
    }
    const FocusTransitionSnapshot began =
        collaborators_.focusTransitions.begin(cause, source, destination, FocusTransitionTarget::process(targetPID), synchronizingExecutor);
    // Needs the new transition's ID, since the record is looked up by the transition that took
    // over.
    rememberSupersededFocusCommand(replaced, began.id);
    collaborators_.log.trace("transition.begin", TraceTransactionID(began.id.rawValue),
                             {{"cause", cause.text()},
                              {"sourceSpace", focusTransitionTraceText(source)},
                              {"destinationSpace", focusTransitionTraceText(destination)},
                              {"targetPID", targetPID ? std::to_string(*targetPID) : "unknown"}},
                             collaborators_.log.desktop());
    return began;
}

std::optional<FocusTransitionSnapshot> LayoutManagerFocusTransitions::beginAutomaticFocusTransitionIfIdle(const FocusTransitionCause& cause) {
    // Automatic focus gives way to explicit operations. Unlike beginFocusTransition, this path
    // neither clears the logical focus, nor removes leases, nor touches the start times or the
    // superseded command record.
    if (!collaborators_.operations.stateSnapshot().activeExplicitOperations.empty()) return std::nullopt;
    const auto selected = model_.sharedSelectedSpace();
    return collaborators_.focusTransitions.beginIfIdle(cause, selected ? std::optional<std::string>(selected->key()) : std::nullopt);
}

bool LayoutManagerFocusTransitions::finishFocusTransition(FocusTransitionID id) {
    const bool wasCurrent = completeFocusTransition(id, true);
    collaborators_.log.trace(wasCurrent ? "transition.completed" : "transition.completion-ignored-stale", TraceTransactionID(id.rawValue), {},
                             collaborators_.log.desktop());
    // A late finish for a replaced transition must not announce idleness, because its successor
    // may still be running.
    if (wasCurrent) notifyFocusTransitionsBecameIdle();
    return wasCurrent;
}

// Cleans up for stale IDs as well, and the result tells whether the transition was still current.
// A replaced transition that finishes late has its leases removed twice, once by the begin that
// replaced it and once here, so removeLease must accept an ID it no longer holds. Waiting work is
// not woken here; finishFocusTransition does that afterwards.
bool LayoutManagerFocusTransitions::completeFocusTransition(FocusTransitionID id, bool notifyExecutor) {
    focusEffectTransactions_.abandon(id, collaborators_.commitArbitration);
    const bool wasCurrent = collaborators_.focusTransitions.complete(id, notifyExecutor);
    removePerTransitionLeases(id);
    return wasCurrent;
}

void LayoutManagerFocusTransitions::notifyFocusTransitionsBecameIdle() {
    // The handler is copied out and called without its lock held, so it may install another
    // handler or begin a transition itself.
    const auto becameIdle = focusTransitionsBecameIdleHandler_.snapshot();
    if (becameIdle) becameIdle();
    // A start-up pass withheld while a transition ran goes on now rather
    // than at the next safety tick, seconds later (one asked for while
    // another still waits is not queued twice).
    if (model_.continuesBootstrap()) model_.requestAutomaticUpdate(WorkspaceEventKind::startup);
}

// A transition begins with at most a process as its target; this hands over the window itself. The
// target's tracking ID is what a later begin keeps if it supersedes the command.
void LayoutManagerFocusTransitions::updateFocusTransitionTarget(FocusTransitionID transactionID, const ManagedWindow& window) {
    collaborators_.focusTransitions.updateTarget(transactionID, window);
    collaborators_.log.trace("transition.target", TraceTransactionID(transactionID.rawValue),
                             {{"targetPID", std::to_string(window.pid())}, {"trackingID", window.trackingID().uuidString()}},
                             collaborators_.log.desktop());
}

// Whether a Desktop navigation only brings the user to the Desktop on the
// display where a pending launch destination waits, so the launch handoff
// must survive it.
bool LayoutManagerFocusTransitions::preservesLaunchDestinationForDisplayConvergence(const std::optional<std::string>& sourceDescriptor,
                                                                                    const std::optional<std::string>& destinationDescriptor) {
    // These first tests need no model state and settle most navigations before the queue is
    // entered. Going from A to A is no convergence, and a launch waiting in a Space other than the
    // destination has nothing to preserve.
    if (!sourceDescriptor || !destinationDescriptor || *sourceDescriptor == *destinationDescriptor) return false;
    if (!collaborators_.launchArbiter) return false;
    const auto destination = collaborators_.launchArbiter->currentDestination();
    if (!destination || destination->nativeSpaceID != *destinationDescriptor) return false;
    // The Spaces, profiles, focused window and window rows are all read in one block on the
    // model's queue, while the caller waits for the answer.
    return collaborators_.runtime->queue()->syncResult([&] {
        const NativeSpaceSnapshot spaces = model_.spaceSnapshot();
        // The system must already have the destination selected; a navigation still on its way
        // there does not qualify.
        if (!spaces.selectedSpace || spaces.selectedSpace->key() != *destinationDescriptor) return false;
        // Collects each match instead of stopping at the first, so that a Space listed twice is
        // noticed and refused as ambiguous, just like one not shown at all.
        const auto shownWithKey = [&](const std::string& key) {
            std::vector<NativeSpaceInfo> found;
            for (const auto& space : spaces.currentSpaces) {
                if (space.key() == key) found.push_back(space);
            }
            return found;
        };
        const auto sources = shownWithKey(*sourceDescriptor);
        if (sources.size() != 1) return false;
        std::vector<NativeSpaceInfo> onDestinationDisplay;
        for (const auto& space : spaces.currentSpaces) {
            if (focusTransitionSameDisplay(space.displayIdentifier, destination->displayIdentifier)) onDestinationDisplay.push_back(space);
        }
        // The destination has to be the one Space shown on the launch's display, and the source
        // has to be shown on a different display. With A on display 1 and B on display 2, going
        // from A to B passes; if both belong to display 1, this is an ordinary Desktop switch and
        // the handoff is not kept.
        if (onDestinationDisplay.size() != 1 || onDestinationDisplay.front().key() != *destinationDescriptor) return false;
        if (focusTransitionSameDisplay(sources.front().displayIdentifier, onDestinationDisplay.front().displayIdentifier)) return false;

        const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
        const auto profile = profiles.find(*destinationDescriptor);
        // The map may hold an entry with a null profile, which is refused like a missing one
        // before it is dereferenced below.
        if (profile == profiles.end() || !profile->second) return false;
        if (!collaborators_.launchArbiter->workAreaLaunchDestinationIsCurrent(*destination, *profile->second, onDestinationDisplay.front())) {
            return false;
        }
        std::shared_ptr<ManagedWindow> focused;
        try {
            focused = collaborators_.accessibility.focusedWindow();
        } catch (const std::exception&) {
            // A focused window that can't be read counts as no proof, so the handoff is not
            // preserved.
            return false;
        }
        // Focus must still be on the window the launch started from. Both source identities have
        // to be present here because the row search below dereferences them.
        if (!focused || !destination->sourceWindowIdentity || !destination->sourceProcessIdentity) return false;
        if (focused->nativeWindowIdentity() != destination->sourceWindowIdentity) return false;
        if (collaborators_.accessibility.liveness(*focused) != WindowLiveness::valid) return false;
        const std::vector<DebugWindowSnapshot> rows = model_.currentSnapshots();
        // The window must also be listed on screen under the same process and window ID, in layer
        // 0, the normal window level. For process 500 and window 42, a row with those IDs in layer
        // 3 does not count.
        return std::any_of(rows.begin(), rows.end(), [&](const DebugWindowSnapshot& row) {
            return row.ownerPID == destination->sourceProcessIdentity->pid && row.windowID == destination->sourceWindowIdentity->windowID &&
                   row.layer == 0;
        });
    });
}

std::optional<double> LayoutManagerFocusTransitions::focusCommandBeganAtUptime() const { return focusCommandBeganAtUptime_.snapshot(); }

std::optional<double> LayoutManagerFocusTransitions::desktopSwitchBeganAtUptime() const { return desktopSwitchBeganAtUptime_.snapshot(); }

// Just the latest takeover is kept, so the answer is empty for any transition other than the one
// that made it.
std::optional<Uuid> LayoutManagerFocusTransitions::focusCommandTargetSupersededBy(FocusTransitionID id) const {
    const auto command = supersededFocusCommand_.snapshot();
    if (!command || command->by != id) return std::nullopt;
    return command->target;
}

// Keeps the window of a WorkArea command whose transition was cut short. Say selection 7 aims at
// window W and awaits activation when Desktop navigation 8 replaces it: the record becomes 8 with
// W. If external activation 9 then replaces 8, W moves on to 9. A begin with nothing to carry,
// such as one that replaces no transition, empties the record.
void LayoutManagerFocusTransitions::rememberSupersededFocusCommand(const std::optional<FocusTransitionSnapshot>& replaced, FocusTransitionID by) {
    using Kind = FocusTransitionCause::Kind;
    // False when nothing was replaced, which is what makes the uses of replaced after each call
    // valid.
    const auto causeIs = [&](std::initializer_list<Kind> kinds) { return replaced && std::ranges::find(kinds, replaced->cause.kind()) != kinds.end(); };
    std::optional<Uuid> target;
    // From the activation request on, the system may already have moved the keyboard.
    if (causeIs({Kind::workAreaSelection, Kind::directionalWorkAreaNavigation}) && replaced->phase >= FocusTransitionPhase::awaitingApplicationActivation) {
        // The phase test relies on the order of the enumerators: a command replaced before it
        // reached the activation request leaves no target. The tracking ID may itself be empty,
        // and then nothing is carried from it either.
        target = replaced->target.trackingID;
    }
    // Reading the old record and writing the new one share one lock, so no other writer can come
    // between the comparison and the replacement.
    supersededFocusCommand_.withLock([&](std::optional<SupersededFocusCommand>& stored) {
        // A visit taken over in its turn, as the window manager's switch
        // can announce itself twice, hands the command's window on.
        if (!target && causeIs({Kind::desktopNavigation, Kind::externalActivation}) && stored && stored->by == replaced->id) target = stored->target;
        stored = target ? std::optional(SupersededFocusCommand{by, *target}) : std::nullopt;
    });
}

std::optional<FocusTransitionSnapshot> LayoutManagerFocusTransitions::currentFocusTransition() const {
    return collaborators_.focusTransitions.currentSnapshot();
}

// Compares IDs only, and the answer may be outdated as soon as it returns;
// requireCurrentFocusTransition is the form that throws instead.
bool LayoutManagerFocusTransitions::isCurrentFocusTransition(FocusTransitionID id) const {
    return collaborators_.focusTransitions.currentTransitionID() == id;
}

// Like the full-screen calls after it, this keeps no state here and takes part in no lease cleanup
// of this class; the reservation belongs to the object behind fullScreenFocusReturn().
bool LayoutManagerFocusTransitions::cancelFullScreenReturn(const std::string& reason,
                                                           const std::optional<FullScreenFocusReturnReservation>& expectedReservation,
                                                           bool revokesInFlightClaim) {
    return model_.fullScreenFocusReturn().cancel(reason, expectedReservation, revokesInFlightClaim);
}

void LayoutManagerFocusTransitions::reserveFullScreenReturnIfEligible(const std::optional<NativeSpaceInfo>& from,
                                                                      const std::optional<NativeSpaceInfo>& to) {
    model_.fullScreenFocusReturn().reserveIfEligible(from, to);
}

void LayoutManagerFocusTransitions::noteFullScreenReturnEvent(const ManagedWindowEvent& event) { model_.fullScreenFocusReturn().noteEvent(event); }

bool LayoutManagerFocusTransitions::handleFullScreenReturnFocusedWindowEvent(const std::optional<NativeWindowIdentity>& nativeIdentity,
                                                                             std::int32_t pid) {
    return model_.fullScreenFocusReturn().handleFocusedWindowEvent(nativeIdentity, pid);
}

void LayoutManagerFocusTransitions::wakeFullScreenReturnIfMatching(const std::optional<NativeWindowIdentity>& nativeIdentity) {
    model_.fullScreenFocusReturn().wakeIfMatching(nativeIdentity);
}

void LayoutManagerFocusTransitions::runFullScreenReturnAttempt(const FullScreenFocusReturnReservation& reservation, FocusTransitionID transitionID,
                                                               SpaceChangeCallback onReconciled, SpaceChangeCallback onCompleted) {
    // Both callbacks are moved on, so this class holds no copy and can't call them itself.
    model_.fullScreenFocusReturn().runAttempt(reservation, transitionID, std::move(onReconciled), std::move(onCompleted));
}

}  // namespace corvane
