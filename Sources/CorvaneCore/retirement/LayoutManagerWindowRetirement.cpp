// The window model's side of window retirement: the notes that feed the
// retirement judge what captures cannot see (a destroyed window, the
// system going to sleep), and the retirement of every window of a quit
// application, each in its own arbitrated transaction, with one retry for
// the whole process a second later for whatever could not be committed.

#include <algorithm>
#include <map>
#include <unordered_set>

#include "CorvaneCore/events/ManagedWindowEvent.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/layout/WindowModelClosureFocus.hpp"
#include "CorvaneCore/layout/WorkspaceAutomaticCommitOperation.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/retirement/LayoutManagerWindowRetirement.hpp"
#include "CorvaneCore/retirement/WindowClosureRemovalCommitOperation.hpp"
#include "CorvaneCore/retirement/WindowRetirementCoordinator.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// The profile id under which canonical records no Desktop holds are
// observed, authorised and validated.
constexpr const char* kDetachedRetirementProfileID = "canonical:detached";
constexpr double kProcessTerminationRetryDelay = 1.0;

// Keeps the profile and window alive through shared ownership while the pass commits one window
// after another.
struct ProfileHeldWindow {
    std::shared_ptr<DesktopProfile> profile;
    std::shared_ptr<ManagedWindow> window;
    std::optional<std::int64_t> workAreaID;
};

// The first Desktop (store order) whose registries track that window.
std::optional<std::string> owningDesktopKey(const DesktopProfileStore& profiles, const NativeWindowIdentity& identity) {
    // Compares native identities, not tracking ids, because a destruction note carries nothing
    // else to find the window by. A window without an identity cannot equal the one sought.
    for (const auto& [key, profile] : profiles.profilesBySpaceID()) {
        for (const auto& window : profile->allRuntimeWindows()) {
            if (window->nativeWindowIdentity() == identity) return profile->nativeSpaceID();
        }
    }
    return std::nullopt;
}

// Answers none in three cases: no layer of the profile contains the window, its layer has no
// placement for it, or the placement is not an assigned one. Asking isAssigned first is what
// allows asAssigned to be dereferenced.
std::optional<std::int64_t> assignedWorkAreaID(const DesktopProfile& profile, const Uuid& trackingID) {
    const auto layer = profile.layerContaining(trackingID);
    if (!layer) return std::nullopt;
    const auto& placements = layer->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(trackingID);
    if (placement == placements.end() || !placement->second.isAssigned()) return std::nullopt;
    return placement->second.asAssigned()->workAreaID;
}

// A terminated process's window needs none of the capture facts.
WindowRetirementCommitValidation processTerminationValidation(const WindowRetirementAuthorization& authorization, const std::string& profileID,
                                                              const std::optional<NativeWindowIdentity>& identity) {
    return {.authorization = authorization,
            .profileID = profileID,
            .nativeIdentity = identity,
            .freshWrapperRecovered = false,
            .captureHealth = WindowRetirementCaptureHealth::empty,
            .captureSignature = std::nullopt,
            .targetProcessEvidenceIsPresent = false};
}

// A focused window no active-layer stack holds any more leaves the focus;
// the baseline of what stays focused.
std::optional<WindowClosureFocusBaselineSnapshot> normalizeFocusForRetirementPublication(DesktopProfile& profile,
                                                                                      const FocusModelLayoutOperations& focusModel) {
    // Must run after the retirement has been committed to the store: until then the window is
    // still in its stack and the focus would look valid. Window and WorkArea focus are cleared
    // together so that neither points at the retired place.
    if (const auto& focused = profile.focusedWindowTrackingID()) {
        const auto windows = profile.activeLayer()->allWindows();
        if (std::ranges::none_of(windows, [&](const auto& window) { return window->trackingID() == *focused; })) {
            profile.setFocusedWindowTrackingID(std::nullopt);
            profile.setFocusedWorkAreaID(std::nullopt);
        }
    }
    return focusModel.currentFocusBaselineSnapshot(profile);
}

}  // namespace

LayoutManagerWindowRetirement::LayoutManagerWindowRetirement(LayoutModelAccess& model) : model_(model), collaborators_(model.collaborators()) {}

// What a termination pass carries from its preparation: the generations its
// commits must still match.
struct LayoutManagerWindowRetirement::ApplicationTerminationPass {
    ProcessInstanceIdentity process;
    std::int32_t pid = 0;
    // Compared again inside each Desktop commit; if the operations have moved on since the pass
    // was prepared, the commit is refused.
    std::uint64_t operationGeneration = 0;
    // Handed on with each commit request, so that intent recorded after the preparation can be
    // told from what was known then.
    std::uint64_t expectedKnownIntentRevision = 0;
};

// --- Notes -------------------------------------------------------------------

void LayoutManagerWindowRetirement::noteAutomaticWindowDestroyed(const NativeWindowIdentity& nativeIdentity, double observedAtUptime,
                                                                 std::optional<double> retainInitialCGPresenceUntilUptime, WindowDestructionEvidence evidence) {
    // The Desktop attribution needs the model; the evidence does not wait for it.
    // The engine owns this facet: while it lives, so does the facet.
    collaborators_.runtime->queue()->async([this, weakModel = model_.weakModelAccess(), nativeIdentity, observedAtUptime] {
        const auto model = weakModel.lock();
        if (!model) return;
        WorkspaceModelRuntime& runtime = *collaborators_.runtime;
        const DesktopProfileStore& profiles = *runtime.components().profileStore;
        std::optional<std::string> key = owningDesktopKey(profiles, nativeIdentity);
        if (!key) {
            // A window no Desktop tracks, perhaps because it was already removed, is put down to
            // the Desktop now active. With no active Desktop either, the note goes out without a
            // key.
            if (const auto selected = profiles.spaceProvider().activeSpaceInfo()) key = selected->key();
        }
        runtime.noteWindowDestroyed(observedAtUptime, key);
    });
    // Runs on the calling thread right after the block above is queued, so the coordinator can
    // have the evidence before the runtime has its note.
    if (const auto& retirement = collaborators_.runtime->components().windowRetirementCoordinator) {
        retirement->recordAXDestruction(nativeIdentity, "windowDestroyed", observedAtUptime, retainInitialCGPresenceUntilUptime, evidence);
    }
}

void LayoutManagerWindowRetirement::noteAutomaticSystemWillSleep() {
    const auto retirement = collaborators_.runtime->components().windowRetirementCoordinator;
    if (!retirement) return;
    // The quarantine begins before the windows are collected, because collecting waits for the
    // model queue and could take a while. The generation returned here ties the cohort to this
    // particular sleep.
    const std::uint64_t generation = retirement->enterSleepingQuarantine();
    struct Cohort {
        std::optional<std::string> profileID;
        std::unordered_set<Uuid> trackingIDs;
    };
    // Blocks the caller until the model queue has gathered the active Desktop's windows. Without
    // an active Desktop an empty cohort comes back, and it is recorded like any other.
    const Cohort cohort = collaborators_.runtime->queue()->syncResult([this] {
        DesktopProfileStore& profiles = *collaborators_.runtime->components().profileStore;
        const auto selected = profiles.spaceProvider().activeSpaceInfo();
        if (!selected) return Cohort{};
        const auto profile = profiles.profile(*selected);
        Cohort shown{profile->nativeSpaceID(), {}};
        for (const auto& window : profile->allRuntimeWindows()) shown.trackingIDs.insert(window->trackingID());
        return shown;
    });
    // Dropped when a wake or another transition came in meanwhile.
    retirement->recordPreSleepCohort(generation, cohort.profileID, cohort.trackingIDs);
}

// --- Quit applications -------------------------------------------------------

std::optional<ManagedWindowEvent> LayoutManagerWindowRetirement::closureEventForApplicationTermination(const ManagedWindowEvent& event) {
    if (event.kind != ManagedWindowEventKind::applicationTerminated) return std::nullopt;
    if (!event.routingHint || !event.routingHint->process) return std::nullopt;
    const ProcessInstanceIdentity process = *event.routingHint->process;
    // The event's own pid and the process in its hint must agree; otherwise the closure could be
    // built for a different process than the one that quit.
    if (process.pid != event.pid) return std::nullopt;
    // No closure event is made when the process did not hold the focus; its windows are then left
    // to the termination pass.
    const auto focused = collaborators_.closureFocus->focusedIdentityForTerminatedProcess(process);
    if (!focused) return std::nullopt;
    // Makes every processTerminated authorisation of the process current
    // before the closure event is handled.
    if (const auto& retirement = collaborators_.runtime->components().windowRetirementCoordinator) {
        // Passes no observations, because this step concerns authorisations the coordinator
        // already holds. The termination pass later calls the same method with the windows it has
        // found.
        retirement->authorizeProcessTermination(process, {}, collaborators_.automaticOwnershipUptimeProvider());
        wakeClosureClaimsOfTerminatedProcess(process);
    }
    // Recasts the termination as the destruction of the focused window, so it can be handled like
    // any other closure. The time of the original event is kept, and the evidence field still
    // tells that the application quit.
    ManagedWindowEvent closure;
    closure.kind = ManagedWindowEventKind::windowDestroyed;
    closure.pid = process.pid;
    closure.observedAtUptime = event.observedAtUptime;
    closure.routingHint = WindowCandidateRoutingHint{.pid = process.pid,
                                                     .process = process,
                                                     .address = WindowServerAddress{process.pid, focused->windowID},
                                                     .evidence = WindowCandidateRoutingEvidence::pidOnly,
                                                     .layerID = std::nullopt};
    closure.destructionEvidence = WindowDestructionEvidence::applicationTermination;
    return closure;
}

void LayoutManagerWindowRetirement::enqueueAutomaticApplicationTermination(const std::optional<ProcessInstanceIdentity>& processIdentity,
                                                                           std::int32_t pid, std::function<void(int retired)> onCompleted) {
    // Prepared on the calling thread, so the pass carries the generations as they were when the
    // quit was reported and not when the queue gets to it. If preparation fails, nothing is queued
    // and onCompleted is not called.
    auto pass = prepareApplicationTermination(processIdentity, pid);
    if (!pass) return;
    // The queued pass holds the engine, and so this facet, until it has run.
    collaborators_.runtime->queue()->async([this, model = model_.weakModelAccess().lock(), pass = *pass, onCompleted = std::move(onCompleted)] {
        const int retired = runApplicationTerminationPass(pass);
        if (onCompleted) onCompleted(retired);
    });
}

std::optional<LayoutManagerWindowRetirement::ApplicationTerminationPass> LayoutManagerWindowRetirement::prepareApplicationTermination(
    const std::optional<ProcessInstanceIdentity>& processIdentity, std::int32_t pid) {
    // The pid alone is not enough. The full process identity is needed here and is what the pass
    // later compares each window against, so windows of another instance with the same pid are
    // left alone.
    if (!processIdentity || processIdentity->pid != pid) {
        // Without the launch date the instance cannot be told from a
        // relaunch that reuses the pid, so nothing is retired.
        collaborators_.log.trace("window.retirement.withheld", {},
                                 {{"eventKind", "applicationTerminated"}, {"pid", std::to_string(pid)}, {"withholdingReason", "process-epoch-unavailable"}},
                                 collaborators_.log.desktop());
        return std::nullopt;
    }
    WindowModelClosureFocus& closure = *collaborators_.closureFocus;
    ApplicationTerminationPass pass{*processIdentity, pid, collaborators_.operations.currentGeneration(), 0};
    pass.expectedKnownIntentRevision = closure.knownIntentRevision();
    closure.noteFallbackProcessTerminated(*processIdentity);
    return pass;
}

// Called after the process has been authorised, so that a claim waiting for corroboration finds
// the new authorisation when it tries again. With no claim woken, nothing is traced.
void LayoutManagerWindowRetirement::wakeClosureClaimsOfTerminatedProcess(const ProcessInstanceIdentity& process) {
    const std::size_t woken = collaborators_.closureFocus->wakeReservationRetries(process);
    if (woken == 0) return;
    collaborators_.log.trace("workspace.window-closure.corroboration-retry-woken", {},
                             {{"pid", std::to_string(process.pid)}, {"claims", std::to_string(woken)}, {"wakeSource", "process-terminated"}},
                             collaborators_.log.desktop());
}

// Collects the windows of the process, has them authorised in one call, and then commits them one
// at a time, so a refusal costs one window and not the pass. Must run on the model queue, as it
// reads and changes the profiles directly. Returns how many windows were retired in this pass;
// those left for a retry are not in the number.
int LayoutManagerWindowRetirement::runApplicationTerminationPass(const ApplicationTerminationPass& pass) {
    const WorkspaceModelRuntime::Components& model = collaborators_.runtime->components();
    if (!model.windowRetirementCoordinator || !model.workspaceStateStore) return 0;
    WindowRetirementCoordinator& retirement = *model.windowRetirementCoordinator;
    const WorkspaceStateStore& store = *model.workspaceStateStore;
    const CanonicalWindowRegistry* registry = model.canonicalWindowRegistry.get();
    WindowModelClosureFocus& closure = *collaborators_.closureFocus;
    const auto canonicalIdentity = [&](const Uuid& trackingID, const ManagedWindow& window) {
        // The registry's identity goes first, and the window's own is used when the registry is
        // absent or has none. Observation and commit both use this, so they name the same
        // identity.
        std::optional<NativeWindowIdentity> identity = registry ? registry->nativeIdentity(trackingID) : std::nullopt;
        return identity ? identity : window.nativeWindowIdentity();
    };
    // The presence flags are all false because the process itself has ended; the liveness is still
    // asked of the accessibility side for each window.
    const auto observationOf = [&](const Uuid& trackingID, const ManagedWindow& window, std::optional<NativeWindowIdentity> identity,
                                   std::string profileID, std::optional<std::int64_t> workAreaID) {
        return WindowRetirementObservation{.trackingID = trackingID,
                                           .nativeIdentity = identity,
                                           .processIdentity = window.processInstanceIdentity(),
                                           .profileID = std::move(profileID),
                                           .workAreaID = workAreaID,
                                           .liveness = collaborators_.accessibility.liveness(window),
                                           .exactCGWindowIsPresent = false,
                                           .freshWrapperIsPresent = false,
                                           .targetProcessEvidenceIsPresent = false};
    };

    // Every window of the process instance, Desktop-held first, then the
    // canonical records no Desktop holds.
    std::map<Uuid, ProfileHeldWindow> held;
    std::map<Uuid, CanonicalWindowRecord> detached;
    std::vector<WindowRetirementObservation> observations;
    for (const auto& [key, profile] : model.profileStore->profilesBySpaceID()) {
        for (const auto& layer : profile->layersActiveFirst()) {
            for (const auto& [trackingID, window] : layer->runtimeWindowRegistry()->windowsByID()) {
                // Compares the whole process identity. Windows on inactive layers are included, as
                // layersActiveFirst changes the order and the loop does not stop at the active
                // one.
                if (window->processInstanceIdentity() != pass.process) continue;
                const auto workAreaID = assignedWorkAreaID(*profile, trackingID);
                held.insert_or_assign(trackingID, ProfileHeldWindow{profile, window, workAreaID});
                observations.push_back(observationOf(trackingID, *window, canonicalIdentity(trackingID, *window), profile->nativeSpaceID(), workAreaID));
            }
        }
    }
    if (registry) {
        for (const auto& [trackingID, record] : registry->recordsByTrackingID()) {
            // Skips records already collected from a Desktop, so one window is not retired by both
            // routes. A record without a runtime window has no process to compare and is passed
            // over.
            if (held.contains(trackingID) || !record.runtimeWindow || record.runtimeWindow->processInstanceIdentity() != pass.process) continue;
            detached.insert_or_assign(trackingID, record);
            observations.push_back(observationOf(trackingID, *record.runtimeWindow,
                                                 record.nativeIdentity ? record.nativeIdentity : record.runtimeWindow->nativeWindowIdentity(),
                                                 kDetachedRetirementProfileID, std::nullopt));
        }
    }

    // Done after both collections, since the authorisations come from the complete list of
    // observations. The loop below follows the authorisations, not the windows, so a window
    // without one is left as it is.
    const auto authorizations = retirement.authorizeProcessTermination(pass.process, observations, collaborators_.automaticOwnershipUptimeProvider());
    wakeClosureClaimsOfTerminatedProcess(pass.process);
    if (authorizations.empty()) return 0;

    int retired = 0;
    // One flag for the whole pass: however many windows were refused, a single retry follows, and
    // it collects the remaining windows anew.
    bool deferred = false;
    const auto reportRejected = [&](const WindowRetirementAuthorization& authorization) {
        collaborators_.log.trace("window.retirement.withheld", {},
                                 {{"eventKind", "applicationTerminated"},
                                  {"trackingID", authorization.trackingID.uuidString()},
                                  {"pid", std::to_string(pass.pid)},
                                  {"transitionGeneration", std::to_string(authorization.transitionGeneration)},
                                  {"withholdingReason", "commit-rejected"}},
                                 collaborators_.log.desktop());
        deferred = true;
    };

    for (const auto& authorization : authorizations) {
        const auto heldWindow = held.find(authorization.trackingID);
        // The Desktop must also match the one the authorisation names; an authorisation for
        // another profile does not retire the window here.
        if (heldWindow != held.end() && heldWindow->second.profile->nativeSpaceID() == authorization.profileID) {
            const auto& [profile, window, workAreaID] = heldWindow->second;
            // A window without a native identity is retired all the same (its
            // authorisation names no identity either), but a refusal of it is
            // not retried: nothing will ever give it one.
            const auto identity = canonicalIdentity(authorization.trackingID, *window);
            const std::string profileID = profile->nativeSpaceID();
            // An authorisation that is no longer current is dropped without a retry.
            if (!retirement.isCurrent(authorization, profileID, identity, false)) continue;
            const auto validation = processTerminationValidation(authorization, profileID, identity);
            const AutomaticUpdateProposal proposal{
                .eventID = 0, .spaceDescriptor = profileID, .mutations = {AutomaticMutation::retireTracked(authorization)}, .withholdingReason = {}};
            // Read before the snapshot and used three times: to detect a change before the commit,
            // to fill the request, and to put the revision back on a rollback.
            const WorkspaceProfileRevision sourceRevision = profile->revision();
            const auto snapshot = store.capture(*profile, {});
            // Bundles a first check that always passes, a check that revision and generation have
            // not moved, the commit itself, and the rollback. The profile is captured by value, so
            // it stays alive for each of them.
            const WorkspaceAutomaticCommitOperation<std::monostate> operation(
                [] { return true; },
                [this, profile = profile, sourceRevision, generation = pass.operationGeneration] {
                    return profile->revision() == sourceRevision && collaborators_.operations.currentGeneration() == generation;
                },
                [&, profile = profile, window = window] {
                    // The store is changed inside the coordinator's own check, so the
                    // authorisation cannot be judged current and then used later. If it has lapsed
                    // since isCurrent above, the throw keeps a result from being returned for a
                    // window that was not retired.
                    const auto committed = retirement.commitIfCurrent({validation}, collaborators_.automaticOwnershipUptimeProvider(), [&] {
                        return store.commit(proposal, profile, {}, {{authorization.trackingID, window}}, {}, true, false);
                    });
                    if (!committed) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                    // Comes after the store commit, so that the stacks no longer hold the retired
                    // window when the focus is compared with them.
                    const auto baseline = normalizeFocusForRetirementPublication(*profile, collaborators_.focusModel);
                    return WorkspaceAutomaticCommitResult<std::monostate>{{}, profile->revision(), baseline, !baseline.has_value()};
                },
                [&store, &snapshot, profile = profile, sourceRevision] {
                    // The contents go back first and the revision after them, so the profile ends
                    // with the number that belongs to the restored state.
                    store.restore(snapshot, *profile);
                    profile->restoreUnpublishedRevision(sourceRevision);
                });
            // The revision is the one read for this window, while generation and intent revision
            // come from the pass. With three windows on one Desktop, each commit thus starts from
            // the revision the previous one left.
            const ModelCommitRequest request{.profileID = profileID,
                                             .affectedProfileIDs = {profileID},
                                             .sourceProfileRevision = sourceRevision,
                                             .operationGeneration = pass.operationGeneration,
                                             .expectedKnownIntentRevision = pass.expectedKnownIntentRevision,
                                             .explicitIntentAuthority = std::nullopt,
                                             .retirementNativeIdentities = identity ? std::vector{*identity} : std::vector<NativeWindowIdentity>{}};
            try {
                // False means the arbitration refused the commit without an error. The next window
                // is still tried, and a retry is asked for only when this one has an identity.
                if (!collaborators_.commitArbitration.commitMutationIfAuthorized(request, operation)) {
                    deferred = deferred || identity.has_value();
                    continue;
                }
            } catch (...) {
                if (identity) reportRejected(authorization);
                // An interruption of the runtime ends the whole pass here; another error gives up
                // this window alone. The trace is written first so that it appears in both cases.
                rethrowIfRuntimeInterruption(std::current_exception());
                continue;
            }
            // Reached only after a successful commit, so a refused window keeps whatever the
            // completion would clear away.
            completeWindowRetirement(*window, profileID);
            ++retired;
            continue;
        }

        const auto record = detached.find(authorization.trackingID);
        // Both conditions are needed: the window must have been collected as detached, and the
        // authorisation must have been given under the detached profile id.
        if (record == detached.end() || authorization.profileID != kDetachedRetirementProfileID) continue;
        const auto& profiles = model.profileStore->profilesBySpaceID();
        // Looks at the active layers as they are now and not at the map built at the start. A
        // window found there belongs to a Desktop, so removing its canonical record alone would
        // leave that Desktop with a window the registry does not know.
        if (std::ranges::any_of(profiles, [&](const auto& entry) {
                return entry.second->activeLayer()->runtimeWindowRegistry()->runtimeWindow(authorization.trackingID) != nullptr;
            })) {
            continue;
        }
        const auto& runtimeWindow = record->second.runtimeWindow;
        const auto identity = record->second.nativeIdentity ? record->second.nativeIdentity : runtimeWindow->nativeWindowIdentity();
        // The removal below is checked against reservations by native identity, so a record
        // without one cannot take this route.
        if (!identity) continue;
        const auto validation = processTerminationValidation(authorization, kDetachedRetirementProfileID, identity);
        // No profile is involved, so there is no revision to check and no snapshot to restore. The
        // coordinator's answer is passed through as the result of the removal.
        const WindowClosureRemovalCommitOperation<bool> removal([&] {
            return retirement.commitIfCurrent({validation}, collaborators_.automaticOwnershipUptimeProvider(),
                                              [&] { store.commitDetachedCanonicalRetirement(authorization); });
        });
        try {
            const auto removed = closure.commitIfNoActiveReservations({*identity}, closure.clock().uptime(), removal);
            // The answer has two levels: empty when the removal gave no result, false when the
            // coordinator refused the authorisation. Either way the record stays and a retry is
            // asked for.
            if (!removed || !*removed) {
                deferred = true;
                continue;
            }
        } catch (...) {
            reportRejected(authorization);
            rethrowIfRuntimeInterruption(std::current_exception());
            continue;
        }
        // Passes no profile, as no Desktop held the window.
        completeWindowRetirement(*runtimeWindow, std::nullopt);
        ++retired;
    }
    // After the loop, so the windows that could be retired are gone and the retry has just the
    // rest to deal with.
    if (deferred) deferApplicationTermination(pass);
    return retired;
}

// The set of pending processes works as a gate: inserting and testing happen under one lock, so
// two passes for the same process cannot both schedule a retry.
void LayoutManagerWindowRetirement::deferApplicationTermination(const ApplicationTerminationPass& pass) {
    const bool inserted = pendingProcessTerminationRetries_.withLock(
        [&](std::unordered_set<ProcessInstanceIdentity>& pending) { return pending.insert(pass.process).second; });
    // A retry is already scheduled for the process.
    if (!inserted) return;
    collaborators_.log.trace("window.retirement.process-cleanup-deferred", {}, {{"pid", std::to_string(pass.pid)}}, collaborators_.log.desktop());
    WindowModelClosureFocus& closure = *collaborators_.closureFocus;
    // During shutdown the deferral is traced, but no retry is scheduled.
    if (closure.isShuttingDown()) return;
    // Holds the model weakly while waiting, so the delay does not keep it alive. Process and pid
    // are copied, because the pass itself ends before the retry runs.
    closure.schedule(kProcessTerminationRetryDelay, [this, weakModel = model_.weakModelAccess(), process = pass.process, pid = pass.pid] {
        const auto model = weakModel.lock();
        if (!model) return;
        // Removed before the pass runs, so that a retry which is refused again can insert the
        // process and schedule the next one a second later. Left in the set, the process would
        // block its own further retries.
        pendingProcessTerminationRetries_.withLock([&](std::unordered_set<ProcessInstanceIdentity>& pending) { pending.erase(process); });
        // The generations are read afresh.
        const auto retry = prepareApplicationTermination(process, pid);
        if (!retry) return;
        // Waits for the pass to finish, which is why the block may use the local `retry` by
        // reference. The number retired is not reported: onCompleted belonged to the first pass.
        collaborators_.runtime->queue()->sync([&] { runApplicationTerminationPass(*retry); });
    });
}

}  // namespace corvane
