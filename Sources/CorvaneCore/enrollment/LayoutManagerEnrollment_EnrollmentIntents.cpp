// Where a process's next window should be enrolled: enrollment intents are
// captured from the best evidence at hand (a proven launch destination, the
// verified focused window, the selected WorkArea), retained or promoted when
// the window is seen, and turned into the WorkArea a new window goes to.
// A just-created focused window whose intent went stale with the Space
// generation gets it captured again. The intents themselves live in the
// enrollment controller. A new window whose place restart restore or a back
// layer decides is left to them.

#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/ModelAutomaticTransactions.hpp"
#include "CorvaneCore/enrollment/ModelSpaceOwnership.hpp"
#include "CorvaneCore/enrollment/RestartRestoreLayoutOperations.hpp"
#include "CorvaneCore/enrollment/WindowCandidateHint.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/shell/DisplayIdentifier.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

namespace {

// Seconds. Both the capture and the lookup of a retained intent prune with this limit, but the
// capture measures from the event's own uptime and the lookup from the ownership clock.
constexpr double kMaximumIntentAge = 20.0;
// Seconds. Handed to the launch arbiter with the current uptime on both paths that turn a launch
// context into a destination, so the two agree on when a launch session is too old.
constexpr double kMaximumLaunchSessionAge = 3.0;
// A window-creation event older than this is not rebased.
constexpr double kIntentRebaseFreshness = 1.5;

// The one current Space with the Desktop key on that display, or none.
std::optional<NativeSpaceInfo> launchDestinationSpace(const NativeSpaceSnapshot& snapshot, const WorkAreaLaunchDestination& destination) {
    // The scan goes on after the first match so that a second one can be noticed. Two current
    // Spaces with the same key and display give no answer instead of an arbitrary one.
    std::optional<NativeSpaceInfo> found;
    for (const auto& space : snapshot.currentSpaces) {
        if (space.key() != destination.nativeSpaceID || !sameDisplayIdentifier(space.displayIdentifier, destination.displayIdentifier)) continue;
        if (found) return std::nullopt;
        found = space;
    }
    return found;
}

// Used only for the capture trace. The last label is the fallback, so a new kind of evidence would
// be logged as a launch destination until it gets a branch here.
std::string intentEvidenceText(const AutomaticEnrollmentIntentEvidence& evidence) {
    if (const auto* focus = std::get_if<AutomaticEnrollmentIntentEvidence::VerifiedTrackedFocus>(&evidence.value)) {
        return "verifiedTrackedFocus(" + focus->trackingID.uuidString() + ")";
    }
    return std::holds_alternative<AutomaticEnrollmentIntentEvidence::SelectedWorkArea>(evidence.value) ? "selectedWorkArea"
                                                                                                       : "logicalLaunchDestination";
}

// The fields shared by the dropped, reused and promoted traces, so one intent can be followed by
// the same names. A window without a number is written as 0.
TraceDetails intentWindowDetails(const AutomaticEnrollmentIntent& intent, const AutomaticWindowKey& key) {
    return {{"intentID", intent.id.uuidString()},
            {"pid", std::to_string(key.pid)},
            {"windowID", std::to_string(key.windowID.value_or(0))},
            {"destinationWorkArea", std::to_string(intent.destinationWorkAreaID)}};
}

}  // namespace

LayoutManagerEnrollment::LayoutManagerEnrollment(LayoutModelAccess& model)
    : model_(model),
      collaborators_(model.collaborators()),
      enrollmentServices_(model.enrollmentServices()),
      initializationRecoveryWindows_(model.initializationRecoveryWindows()) {}

// Intents and hints are compared with this number for equality, not order: any change of
// generation makes them stale, whichever way the Desktop changed.
std::uint64_t LayoutManagerEnrollment::currentSpaceGeneration() const {
    return collaborators_.spaceOwnership->currentGeneration();
}

// The capture runs later on the runtime queue, and so does the completion. The caller passes the
// generation it saw, and the completion gets nothing if that has changed by the time the block
// runs.
void LayoutManagerEnrollment::captureAutomaticEnrollmentIntentAsync(const ManagedWindowEvent& event, std::uint64_t expectedSpaceGeneration,
                                                          std::function<void(std::optional<AutomaticEnrollmentIntent>)> completion) {
    // The engine owns this facet: while it lives, so does the facet.
    collaborators_.runtime->queue()->async(
        [this, weakModel = model_.weakModelAccess(), event, expectedSpaceGeneration, completion = std::move(completion)] {
            // The lock has to come before any use of the facet, and the short circuit in the next
            // test keeps that order. The local also holds the model for the rest of the block, the
            // completion included.
            const auto model = weakModel.lock();
            if (!model || currentSpaceGeneration() != expectedSpaceGeneration) {
                completion(std::nullopt);
                return;
            }
            completion(captureAutomaticEnrollmentIntentUnlocked(event));
        });
}

// Waits for the queue and returns the result. The Unlocked form does the work and is for code
// already on that queue, such as the asynchronous capture and the rebase.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::captureAutomaticEnrollmentIntent(const ManagedWindowEvent& event) {
    return collaborators_.runtime->queue()->syncResult([&] { return captureAutomaticEnrollmentIntentUnlocked(event); });
}

// Picks the WorkArea from the strongest evidence: a proven launch destination, then the verified
// focused window, then the selected WorkArea. A successful call has already registered its intent
// with the controller, so a caller that rejects the result must remove it again, as the rebase
// does.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::captureAutomaticEnrollmentIntentUnlocked(const ManagedWindowEvent& event) {
    // Pruning comes before the test of the event kind, so an event that captures nothing still
    // clears expired intents.
    model_.enrollmentController().pruneExpiredIntents(event.observedAtUptime, kMaximumIntentAge);
    if (event.kind != ManagedWindowEventKind::applicationLaunched && event.kind != ManagedWindowEventKind::windowCreated &&
        event.kind != ManagedWindowEventKind::focusedWindowChanged) {
        return std::nullopt;
    }
    std::optional<WorkAreaLaunchDestination> destination;
    if (event.launchContext) {
        // No process is given here, so the arbiter is asked about the launch context alone.
        // validatedLogicalLaunchDestination is the path that can insist on a bound process.
        destination = collaborators_.launchArbiter->provenDestination(*event.launchContext, std::nullopt,
                                                                           collaborators_.automaticOwnershipUptimeProvider(), kMaximumLaunchSessionAge);
        // An outdated destination is dropped without ending the capture. The event is then treated
        // like one without a launch context and falls back to the selected Space.
        if (destination && !validatedLaunchDestinationIsCurrent(*destination)) destination.reset();
    }

    auto& profileStore = *collaborators_.runtime->components().profileStore;
    std::shared_ptr<DesktopProfile> profile;
    std::optional<NativeSpaceInfo> space;
    if (destination) {
        const auto found = profileStore.profilesBySpaceID().find(destination->nativeSpaceID);
        // A destination that is still current but whose Desktop has no initialised profile ends
        // the capture. Falling back to the selected Space here would aim the window at a Desktop
        // other than the proven one.
        if (found == profileStore.profilesBySpaceID().end() || !found->second->isInitialized()) return std::nullopt;
        profile = found->second;
        space = launchDestinationSpace(model_.spaceSnapshot(), *destination);
    } else {
        const auto selected = model_.selectedSpace();
        if (!selected) return std::nullopt;
        profile = profileStore.profile(*selected);
        if (!profile->isInitialized()) return std::nullopt;
        // The selected Space is read again after the profile was fetched. If the selection moved
        // in between, the keys differ and the capture ends, so an intent does not join one
        // Desktop's profile to another's Space id.
        space = model_.selectedSpace();
        if (space && space->key() != profile->nativeSpaceID()) space.reset();
    }
    if (!space) return std::nullopt;

    const auto layer = profile->activeLayer();
    AutomaticEnrollmentIntentEvidence evidence;
    // The selected WorkArea is the starting value, and the evidence stays as constructed unless a
    // stronger source replaces both together.
    std::int64_t workAreaID = layer->selectedWorkAreaID();
    // The proven WorkArea counts only if the active layer contains it. If it does not, the focused
    // window is tried next, still on the destination's Desktop.
    if (destination && layer->workAreas().contains(destination->workAreaID)) {
        evidence.value = AutomaticEnrollmentIntentEvidence::LogicalLaunchDestination{};
        workAreaID = destination->workAreaID;
    } else if (const auto focused = verifiedTrackedFocus(*profile)) {
        // The dereference holds because verifiedTrackedFocus returns a value only after it has
        // found a focused tracking ID in this same profile.
        evidence.value = AutomaticEnrollmentIntentEvidence::VerifiedTrackedFocus{*profile->focusedWindowTrackingID()};
        workAreaID = *focused;
    }
    // Checks whichever source won. A focused or selected WorkArea that the active layer does not
    // contain yields no intent at all, and nothing has been registered at this point.
    if (!layer->workAreas().contains(workAreaID)) return std::nullopt;

    AutomaticEnrollmentIntent intent;
    intent.id = enrollmentServices_.uuids ? enrollmentServices_.uuids->makeUuid() : Uuid{};
    intent.profileID = profile->nativeSpaceID();
    intent.activeSpaceID = space->id64;
    intent.displayIdentifier = space->displayIdentifier;
    // This stamp decides how long the intent is usable: retainedEnrollmentIntent drops it once the
    // current generation is a different number.
    intent.spaceGeneration = currentSpaceGeneration();
    intent.pid = event.pid;
    intent.destinationWorkAreaID = workAreaID;
    intent.evidence = evidence;
    intent.triggerKind = event.kind;
    // Taken from the event, not from the clock, so capturing the same event again during a rebase
    // does not make the intent look younger.
    intent.firstObservedAtUptime = event.observedAtUptime;
    // A destination is filled only from the event's launch context, so the context is present
    // whenever this branch is entered.
    if (destination) {
        intent.launchSessionID = event.launchContext->sessionID;
        intent.launchDestinationRevision = destination->revision;
    }
    // At this stage the intent knows a process but no window. promoteEnrollmentIntent later
    // supplies the window key, under which retainedEnrollmentIntent can find it.
    model_.enrollmentController().addProvisionalIntent(intent);
    collaborators_.log.trace("autotile.intent.captured", {},
                             {{"intentID", intent.id.uuidString()},
                              {"pid", std::to_string(intent.pid)},
                              {"profileID", intent.profileID},
                              {"spaceID", std::to_string(intent.activeSpaceID)},
                              {"spaceGeneration", std::to_string(intent.spaceGeneration)},
                              {"destinationWorkArea", std::to_string(intent.destinationWorkAreaID)},
                              {"evidence", intentEvidenceText(intent.evidence)},
                              {"triggerKind", std::string(caseName(intent.triggerKind))}},
                             collaborators_.log.autoTile());
    return intent;
}

// Returns the profile's focused WorkArea only if the model and the system name the same window.
// The model's tracking ID is looked up in that WorkArea's stack, and the window found there is
// compared with what accessibility reports as focused.
std::optional<std::int64_t> LayoutManagerEnrollment::verifiedTrackedFocus(const DesktopProfile& profile) {
    const auto& trackingID = profile.focusedWindowTrackingID();
    const auto& focusedWorkArea = profile.focusedWorkAreaID();
    if (!trackingID || !focusedWorkArea) return std::nullopt;
    // The callback is optional, and without it the system focus is taken as a choice of the user.
    // Asking it first also avoids an accessibility read whose answer would not be used.
    if (enrollmentServices_.systemFocusIsNoUserChoice && enrollmentServices_.systemFocusIsNoUserChoice()) return std::nullopt;
    const auto stack = profile.runtimeWindowRegistry()->windows(*focusedWorkArea);
    const auto tracked = std::ranges::find_if(stack, [&](const auto& window) { return window->trackingID() == *trackingID; });
    // The model can name a focused window that the registry does not list in that WorkArea. There
    // is then nothing to compare with the system, so the focus is not verified.
    if (tracked == stack.end()) return std::nullopt;
    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        // An interruption of the runtime has to reach the caller. Other errors from the read only
        // mean that the evidence is not there, and the capture goes on with the selected WorkArea.
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;  // no verified focus, nothing to report
    }
    // The process epoch is compared along with the element, so a window object from an
    // incompatible run of the process does not pass as the tracked one.
    if (!focused || !(*tracked)->hasCompatibleProcessEpoch(*focused) || (*tracked)->element() != focused->element()) return std::nullopt;
    const auto trackedNumber = (*tracked)->windowID();
    // The first test matters because two empty optionals compare equal: without it, two windows
    // that both lack a number would count as a match.
    if (!trackedNumber || trackedNumber != focused->windowID()) return std::nullopt;
    return focusedWorkArea;
}

std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::rebaseFocusedWindowCreationIntent(const WindowCandidateHint& hint) {
    return collaborators_.runtime->queue()->syncResult([&] { return rebaseFocusedWindowCreationIntentUnlocked(hint); });
}

// Replaces a stale intent with a fresh one for the same creation event. The gates run first, then
// the focus is read, then the old intent is compared with the present selection. The old intent
// stays registered until the new one is accepted, so a failed rebase loses nothing. Must run on
// the runtime queue.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::rebaseFocusedWindowCreationIntentUnlocked(const WindowCandidateHint& hint) {
    const auto& event = hint.event;
    // Events with a launch context are left out because their WorkArea comes from the launch
    // destination, not from the selection this method compares with.
    if (event.kind != ManagedWindowEventKind::windowCreated || event.launchContext || !hint.enrollmentIntentID) return std::nullopt;
    // No lease while an explicit operation is active (or the workspace shuts down).
    const auto lease = collaborators_.operationControllers.automatic->operations().automaticOperationLease();
    // The hint carries the operation generation it was made under. Another generation means a
    // different operation has come between, and the hint no longer describes the present state.
    if (!lease || lease->generation != hint.operationGeneration) return std::nullopt;
    if (hint.spaceGeneration == currentSpaceGeneration()) return std::nullopt;  // still current: nothing to rebase
    // An event observed at uptime 100.0 is still rebased at 101.5, since exactly 1.5 passes, but
    // not at 101.6.
    if (collaborators_.automaticOwnershipUptimeProvider() - event.observedAtUptime > kIntentRebaseFreshness) return std::nullopt;
    const auto identity = event.routingHint ? event.routingHint->nativeIdentity() : std::nullopt;
    // The created window is recognised by this identity alone. Leaving here also ensures that the
    // comparison with the focused window below does not match two empty values.
    if (!identity) return std::nullopt;

    std::shared_ptr<ManagedWindow> focused;
    try {
        focused = collaborators_.accessibility.focusedWindow();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;  // an unreadable focus only ends the rebase
    }
    if (!focused || focused->nativeWindowIdentity() != identity) return std::nullopt;
    const auto frontmost = collaborators_.accessibility.frontmostApplicationProvider()();
    // Focus alone is not enough: the focused window's process must also be the frontmost
    // application.
    if (!frontmost || *frontmost != focused->pid()) return std::nullopt;

    // The lookup uses the focused window's pid and launch date besides the id, so a hint cannot
    // pick up an intent under a process other than the one now in front.
    const auto old = model_.enrollmentController().provisionalIntent(*hint.enrollmentIntentID, focused->pid(), focused->processLaunchDate(), std::nullopt);
    if (!old) return std::nullopt;
    const auto selected = model_.selectedSpace();
    // The generation may have moved on while the same Desktop is still selected, and that is the
    // case this method serves. Both the key and the numeric id must agree with the old intent.
    if (!selected || selected->key() != old->profileID || selected->id64 != old->activeSpaceID) return std::nullopt;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto profile = profiles.find(old->profileID);
    if (profile == profiles.end()) return std::nullopt;
    const auto selectedWorkArea = profile->second->activeLayer()->selectedWorkAreaID();
    // If the old intent aimed at WorkArea 2 and 3 is selected now, the selection has changed since
    // the creation, and no rebase is made.
    if (selectedWorkArea != old->destinationWorkAreaID) return std::nullopt;
    // A tracked window needs no intent.
    const auto windows = profile->second->allWindows();
    if (std::ranges::any_of(windows, [&](const auto& window) { return window->nativeWindowIdentity() == identity; })) return std::nullopt;

    const auto fresh = captureAutomaticEnrollmentIntentUnlocked(event);
    if (!fresh) return std::nullopt;
    // The new capture may have followed the verified focus to a WorkArea other than the selected
    // one. It is already registered by then, so it must be taken out before giving up.
    if (fresh->destinationWorkAreaID != selectedWorkArea) {
        model_.enrollmentController().removeProvisionalIntent(fresh->id);
        return std::nullopt;
    }
    // Removed only now that the replacement stands, so one creation event does not leave two
    // provisional intents behind.
    model_.enrollmentController().removeProvisionalIntent(old->id);
    return fresh;
}

// Finds the intent already tied to exactly this window. An intent for another Desktop is left in
// place and merely not returned, while one for this Desktop that fails a check is cleared.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::retainedEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                                 const DesktopProfile& profile, const NativeSpaceInfo& space) {
    model_.enrollmentController().pruneExpiredIntents(collaborators_.automaticOwnershipUptimeProvider(), kMaximumIntentAge);
    if (space.key() != profile.nativeSpaceID()) return std::nullopt;
    const auto intent = model_.enrollmentController().exactIntent(key);
    if (!intent || intent->profileID != profile.nativeSpaceID()) return std::nullopt;
    // An intent captured in generation 7 fails once the generation is 8, even with the same Space
    // and WorkArea. The launch date is compared only if the intent has one, and guards against a
    // reused pid.
    const bool valid = intent->spaceGeneration == currentSpaceGeneration() && intent->activeSpaceID == space.id64 &&
                       profile.workAreas().contains(intent->destinationWorkAreaID) &&
                       (!intent->processLaunchDate || window.processLaunchDate() == intent->processLaunchDate);
    if (!valid) {
        model_.enrollmentController().clearIntent(key);
        // The window's next candidate names another intent or none, so its
        // signature changes: this says why a sighting did not confirm.
        TraceDetails details = intentWindowDetails(*intent, key);
        details["intentSpaceGeneration"] = std::to_string(intent->spaceGeneration);
        details["spaceGeneration"] = std::to_string(currentSpaceGeneration());
        collaborators_.log.trace("autotile.intent.dropped", {}, std::move(details), collaborators_.log.autoTile());
        return std::nullopt;
    }
    collaborators_.log.trace("autotile.intent.reused", {}, intentWindowDetails(*intent, key), collaborators_.log.autoTile());
    return intent;
}

// Works out the Desktop from the current selection. The focus flag and the hinted id are ignored,
// because a retained intent is found by its window key alone.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::retainedEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                                 bool /*wasFocused*/, const std::optional<Uuid>& /*hintedIntentID*/) {
    const auto selected = model_.selectedSpace();
    if (!selected) return std::nullopt;
    const auto profile = collaborators_.runtime->components().profileStore->profile(*selected);
    // A second reading confirms that the selection did not move while the profile was fetched. The
    // Space passed on is therefore the one that belongs to the profile.
    const auto again = model_.selectedSpace();
    if (!again || again->key() != profile->nativeSpaceID()) return std::nullopt;
    return retainedEnrollmentIntent(key, window, *profile, *again);
}

// The matching is left entirely to the controller. An empty result is returned without a trace, so
// a missing promotion entry in the log means that no intent matched.
std::optional<AutomaticEnrollmentIntent> LayoutManagerEnrollment::promoteEnrollmentIntent(const AutomaticWindowKey& key, const ManagedWindow& window,
                                                                                bool wasFocused, const std::optional<Uuid>& hintedIntentID,
                                                                                const std::optional<std::string>& profileID) {
    const auto intent = model_.enrollmentController().promoteIntent(key, window.processLaunchDate(), wasFocused, hintedIntentID, profileID);
    if (intent) collaborators_.log.trace("autotile.intent.promoted", {}, intentWindowDetails(*intent, key), collaborators_.log.autoTile());
    return intent;
}

// With a bound process required, the proven identity is preferred and the routing hint's is
// second, each only if its pid equals the event's. Without that requirement the process stays
// empty and a proven identity passed in has no effect.
std::optional<WorkAreaLaunchDestination> LayoutManagerEnrollment::validatedLogicalLaunchDestination(
    const ManagedWindowEvent& event, bool requiresBoundProcess, const std::optional<ProcessInstanceIdentity>& provenProcessIdentity) {
    std::optional<ProcessInstanceIdentity> process;
    if (requiresBoundProcess) {
        if (provenProcessIdentity && provenProcessIdentity->pid == event.pid) {
            process = provenProcessIdentity;
        } else if (event.routingHint && event.routingHint->isValid() && event.routingHint->pid == event.pid) {
            process = event.routingHint->process;
        }
        if (!process) return std::nullopt;
    }
    if (!event.launchContext) return std::nullopt;
    const auto destination = collaborators_.launchArbiter->provenDestination(*event.launchContext, process,
                                                                                  collaborators_.automaticOwnershipUptimeProvider(), kMaximumLaunchSessionAge);
    if (!destination || !validatedLaunchDestinationIsCurrent(*destination)) return std::nullopt;
    return destination;
}

// Two things must hold: exactly one current Space matches the key and display, and the arbiter
// accepts the destination against the profile found there. An ambiguous Space or an absent profile
// counts as not current.
bool LayoutManagerEnrollment::validatedLaunchDestinationIsCurrent(const WorkAreaLaunchDestination& destination) const {
    const auto space = launchDestinationSpace(model_.spaceSnapshot(), destination);
    if (!space) return false;
    const auto& profiles = collaborators_.runtime->components().profileStore->profilesBySpaceID();
    const auto profile = profiles.find(destination.nativeSpaceID);
    return profile != profiles.end() && collaborators_.launchArbiter->workAreaLaunchDestinationIsCurrent(destination, *profile->second, *space);
}

// Follows the intent if it belongs to this Desktop and its WorkArea still exists, and otherwise
// uses the active WorkArea. The result is null if that one is not found either, so callers must
// check it.
std::shared_ptr<WorkArea> LayoutManagerEnrollment::newWindowDestinationWorkArea(const std::optional<AutomaticEnrollmentIntent>& intent,
                                                                      const DesktopProfile& profile) const {
    const auto& workAreas = profile.workAreas();
    if (intent && intent->profileID == profile.nativeSpaceID()) {
        if (const auto found = workAreas.find(intent->destinationWorkAreaID); found != workAreas.end()) return found->second;
    }
    const auto selected = workAreas.find(profile.activeWorkAreaID());
    if (selected == workAreas.end()) return nullptr;
    // Written only on the fallback, so this entry in the log tells that the window was placed
    // without a usable intent.
    collaborators_.log.trace("autotile.destination.selected", {},
                             {{"profileID", profile.nativeSpaceID()}, {"destinationWorkArea", std::to_string(selected->first)}},
                             collaborators_.log.autoTile());
    return selected->second;
}

// Returns the one row with this pid and window number on layer 0 and with a positive size. Two
// such rows are ambiguous and give none, as in launchDestinationSpace.
std::optional<DebugWindowSnapshot> LayoutManagerEnrollment::visibleSnapshot(const CGWindowBinding& binding, std::int32_t pid, const Snapshots& snapshots) {
    std::optional<DebugWindowSnapshot> found;
    for (const auto& row : snapshots) {
        if (row.ownerPID != pid || row.layer != 0 || row.windowID != binding.windowID || row.bounds.width <= 0 || row.bounds.height <= 0) continue;
        if (found) return std::nullopt;
        found = row;
    }
    return found;
}

bool LayoutManagerEnrollment::exactBindingIsEligibleForAutomaticEnrollment(const ManagedWindow& window, const Snapshots& snapshots) {
    const auto binding = window.cgBinding();
    // Without a binding, or with one made by unique frame, the rows are not consulted and the
    // window is eligible.
    if (!binding || binding->evidence == CGWindowBindingEvidence::uniqueFrame) return true;
    std::vector<DebugWindowSnapshot> rows;
    for (const auto& row : snapshots) {
        if (row.ownerPID == window.pid() && row.windowID == binding->windowID) rows.push_back(row);
    }
    // This evidence needs support from the rows: at least one on layer 0 measuring 1 by 1 or more.
    // No rows at all therefore means not eligible, unlike the case below.
    if (binding->evidence == CGWindowBindingEvidence::axPrivateDirect) {
        return std::ranges::any_of(rows, [](const auto& row) { return row.layer == 0 && row.bounds.width >= 1 && row.bounds.height >= 1; });
    }
    // For the remaining evidence, missing rows do not count against the window. Rows found only on
    // other layers do: layers 3 and 0 pass, 3 alone does not.
    return rows.empty() || std::ranges::any_of(rows, [](const auto& row) { return row.layer == 0; });
}

bool LayoutManagerEnrollment::restartRestoreDecides(const ManagedWindow& window) const {
    return enrollmentServices_.restartRestore && enrollmentServices_.restartRestore->restartRestoreDecides(window);
}

// The remembered layer is asked first and settles the matter either way. A window remembered on
// the active layer returns false without a look at the rules, even if a rule names another layer.
bool LayoutManagerEnrollment::enrollmentRoutesToBackLayer(const ManagedWindow& window, const DesktopProfile& profile) {
    if (const auto remembered = profile.rememberedLayer(window.nativeWindowIdentity())) return remembered->id() != profile.activeLayerID();
    if (!model_.windowRules().windowRulePlacementResolver()) return false;
    const auto target = model_.windowRules().windowRulePlacementResolver()->windowRulePlacementTarget(window, profile);
    // A rule target that names no layer does not route the window away, so the normal enrollment
    // goes on.
    return target && target->layer && target->layer->id() != profile.activeLayerID();
}

bool LayoutManagerEnrollment::readmissionIsLeftToBroadPass(const ManagedWindow& window, const DesktopProfile& profile) const {
    return model_.windowRules().windowRuleRecoveryDestination(window, profile) != nullptr;
}

}  // namespace corvane
