/*
 * Enrolls the focused window that no Desktop tracks yet, so that an explicit focus command can
 * start from it. Candidate checks come first and write no frame; the adoption then keeps a
 * memento, the source revision and an effect lease before the frame write and the commit, because
 * undoing either needs them. The write, the checks after it and the commit report failure by
 * throwing, and one handler turns that into a withheld adoption with the old frame put back where
 * that is still allowed. Runtime interruptions are passed on instead of being swallowed. The focus
 * transition, the operation capability and the selected Space are checked again at several stages,
 * since each can change between two steps.
 */
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/focus/LayoutManagerPendingFocusedEnrollment.hpp"
#include "CorvaneCore/layout/DesktopVisitOperations.hpp"

#include <algorithm>

#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/WindowEnrollmentController.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvaneCore/layout/FocusBaselineSnapshots.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/ModelCommitArbitration.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/system/LayoutTransactionExecutor.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/WindowClosureExplicitEffectApplicationGate.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// The focused window that qualifies, with what the checks found.
struct LayoutManagerPendingFocusedEnrollment::Candidate {
    std::shared_ptr<ManagedWindow> window;
    std::int64_t windowID = 0;
    ProcessInstanceIdentity process{};
    // The frame before any write. It decides whether a write is needed at all, and it is what a
    // rollback writes back.
    Rect observedFrame{};
    NativeSpaceInfo selectedSpace{};
    // Process ID and window ID. The enrollment intent is looked up, promoted and cleared under
    // this key, and the commit hands the window over under it.
    AutomaticWindowKey key{};
    AutomaticEnrollmentIntent intent{};
    // Stays null until a window rule or the intent names a work area; a candidate is returned only
    // with it set.
    std::shared_ptr<WorkArea> destination{};
};

// What one adoption keeps for its commit and its withholding.
struct LayoutManagerPendingFocusedEnrollment::Adoption {
    std::shared_ptr<DesktopProfile> profile;
    Candidate candidate;
    Rect targetFrame{};
    // The profile's state from before the mutations, for the commit's undo step. The window's
    // frame is put back separately, from the candidate's observed frame.
    WorkspaceStateStore::Memento memento;
    WorkspaceProfileRevision sourceRevision{};
    WindowClosureExplicitEffectLease effectLease;
    // Empty until a frame write is attempted through the Desktop visit. While it is empty, a
    // rollback may not write a frame.
    std::optional<WindowClosureExplicitCompensationLease> compensation{};
    std::vector<AutomaticMutation> mutations{};
};

namespace {

// Finds the one row on layer 0 for this process and window, and gives null when there is none or
// more than one. With two layer 0 rows for pid 40 and window 7 the answer is null; if the second
// row is on layer 3, it is skipped and the first is returned. The pointer points into `snapshots`,
// so it must not outlive that vector; the callers only test it for null.
const DebugWindowSnapshot* pendingEnrollmentOnlyRow(const std::vector<DebugWindowSnapshot>& snapshots, std::int32_t pid, std::int64_t windowID) {
    const DebugWindowSnapshot* found = nullptr;
    for (const auto& row : snapshots) {
        if (row.layer != 0 || row.ownerPID != pid || row.windowID != windowID) continue;
        if (found) return nullptr;
        found = &row;
    }
    return found;
}

}  // namespace

// A layout manager that is gone ends the work with the same error as a superseded command, so
// callers need no separate case for it.
LayoutModelAccess& LayoutManagerPendingFocusedEnrollment::manager() const {
    auto layout = layoutManager_.lock();
    if (!layout) throw DesktopProfileError::focusTransitionSuperseded();
    return *layout;
}

// True means the window was committed to the profile. False means that no window qualified or that
// its adoption was withheld, and the caller can go on in both cases. A command that is already
// stale, or that gets no effect lease, throws instead; that happens before any frame is written,
// so nothing has to be rolled back.
bool LayoutManagerPendingFocusedEnrollment::adoptPendingFocusedEnrollmentBeforeExplicitFocus(const std::shared_ptr<DesktopProfile>& profile,
                                                                                            FocusTransitionID transactionID,
                                                                                            const ExplicitWorkspaceOperationCapability& capability) {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    layout.collaborators().focusTransitions.validate(transactionID);
    if (!layout.explicitOperationIsCurrent(capability) || !arbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent)) {
        throw DesktopProfileError::focusTransitionSuperseded();
    }
    auto found = candidate(profile);
    if (!found) return false;

    layout.windowRules().noteWindowRuleNewWindow(NativeWindowIdentity{found->process, found->windowID});
    // Computed while `found` still holds the candidate; it is moved into the adoption below and
    // must not be read after that.
    const Rect targetFrame = layout.layoutApplier().accessibilityFrameForWorkArea(*found->destination, profile->displayIdentifier());
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    // Must be captured before the commit changes the profile, or the undo step would restore the
    // changed state.
    auto memento = stateStore.capture(*profile, {});
    // The commit goes through only while the profile still has this revision. If something else
    // raises it from 12 to 13 in the meantime, the adoption is withheld and does not overwrite
    // that change.
    const WorkspaceProfileRevision sourceRevision = profile->revision();
    const auto lease = arbitration.issueExplicitEffectLease(capability.closureIntent, {profile->nativeSpaceID()});
    if (!lease) throw DesktopProfileError::focusTransitionSuperseded();
    Adoption adoption{.profile = profile,
                      .candidate = std::move(*found),
                      .targetFrame = targetFrame,
                      .memento = std::move(memento),
                      .sourceRevision = sourceRevision,
                      .effectLease = *lease};
    const Candidate& c = adoption.candidate;
    // Both mutations name the same work area, so the window is placed and focused in one proposal,
    // and undoing the commit takes back both.
    adoption.mutations = {AutomaticMutation::place(c.process.pid, c.windowID, profile->nativeSpaceID(), c.destination->id()),
                          AutomaticMutation::setFocused(c.window->trackingID(), c.destination->id())};

    try {
        writeVerifyAndCommit(adoption, transactionID, capability);
    } catch (...) {
        // The rollback runs before the interruption check, so an interrupted adoption also gets
        // the chance to put the frame back. Other errors end here as false.
        withhold(adoption, std::current_exception(), transactionID, capability);
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    // Reached only after a successful commit. A withheld adoption returns above, so its intent is
    // not cleared here.
    layout.enrollmentController().clearIntent(c.key);
    const auto& log = layout.collaborators().log;
    log.trace("autotile.explicit-preflight.committed", {},
              {{"intentID", c.intent.id.uuidString()},
               {"pid", std::to_string(c.process.pid)},
               {"windowID", std::to_string(c.windowID)},
               {"destinationWorkArea", std::to_string(c.destination->id())}},
              log.autoTile());
    return true;
}

// Runs the tests in order and gives up at the first that fails. An unreadable snapshot list or
// focused window counts as no candidate, not as an error of the command.
std::optional<LayoutManagerPendingFocusedEnrollment::Candidate> LayoutManagerPendingFocusedEnrollment::candidate(
    const std::shared_ptr<DesktopProfile>& profile) const {
    LayoutModelAccess& layout = manager();
    AccessibilityWindowController& accessibility = layout.collaborators().accessibility;
    Candidate c;
    std::vector<DebugWindowSnapshot> snapshots;
    try {
        snapshots = layout.currentSnapshots();
        c.window = accessibility.focusedWindow();
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return std::nullopt;
    }
    if (!c.window || c.window->cgIdentityMismatch()) return std::nullopt;
    const auto binding = c.window->cgBinding();
    if (!binding) return std::nullopt;
    c.windowID = binding->windowID;
    const auto process = c.window->processInstanceIdentity();
    if (!process) return std::nullopt;
    c.process = *process;
    const auto observedFrame = accessibility.frameAccessor().frame(c.window->element());
    if (!observedFrame) return std::nullopt;
    c.observedFrame = *observedFrame;
    // The window can only be adopted into the Desktop that is selected now; a profile for another
    // Space ends the search.
    const auto selected = layout.selectedSpace();
    if (!selected || selected->key() != profile->nativeSpaceID()) return std::nullopt;
    c.selectedSpace = *selected;
    if (!pendingEnrollmentOnlyRow(snapshots, c.process.pid, c.windowID)) return std::nullopt;
    const auto membership = layout.windowSpaceMembershipProvider();
    // Without a membership provider it cannot be shown that the window is on this Space alone, so
    // the answer is no.
    if (!membership || !reportsWindowOnlyOnSpace(*membership, c.windowID, c.selectedSpace)) return std::nullopt;
    if (!layout.managementEligibility(*c.window, *profile, snapshots, observedFrame, accessibility.manageability(*c.window)).isManageable) {
        return std::nullopt;
    }

    // Not tracked by any Desktop yet.
    const bool canonical = layout.collaborators().configuration.canonicalIdentityEnabled;
    const NativeWindowIdentity identity{c.process, c.windowID};
    // Looks through the profiles of all Spaces, not just the given one: a window tracked on
    // another Desktop must not be enrolled a second time.
    for (const auto& [key, desktop] : layout.collaborators().runtime->components().profileStore->profilesBySpaceID()) {
        if (!desktop) continue;
        const auto windows = desktop->allWindows();
        const bool tracks = std::ranges::any_of(windows, [&](const std::shared_ptr<ManagedWindow>& tracked) {
            // With canonical identity the process instance and the window ID must both match.
            // Otherwise pid and window ID decide, and a tracked window without a binding does not
            // match.
            if (canonical) return tracked->nativeWindowIdentity() == identity;
            const auto trackedBinding = tracked->cgBinding();
            return tracked->pid() == c.process.pid && trackedBinding && trackedBinding->windowID == c.windowID;
        });
        if (tracks) return std::nullopt;
    }

    // The enrollment intent still pending for it, promoted when none is kept.
    c.key = AutomaticWindowKey{c.process.pid, c.windowID};
    std::optional<AutomaticEnrollmentIntent> intent;
    const auto intentProfile = layout.collaborators().runtime->components().profileStore->profile(c.selectedSpace);
    // The selected Space is read again, since the checks above took time. A kept intent is used
    // only if this reading still belongs to the profile found for the earlier one.
    const auto fresh = layout.selectedSpace();
    if (intentProfile && fresh && fresh->key() == intentProfile->nativeSpaceID()) {
        intent = layout.enrollment().retainedEnrollmentIntent(c.key, *c.window, *intentProfile, *fresh);
    }
    if (!intent) intent = layout.enrollment().promoteEnrollmentIntent(c.key, *c.window, true, std::nullopt, std::nullopt);
    if (!intent) return std::nullopt;
    // An intent holds only for the profile, Space and Space generation it was made for. One made
    // in generation 4 is dropped once the current generation is 5, even if the same Space is
    // selected again.
    if (intent->profileID != profile->nativeSpaceID() || intent->spaceGeneration != layout.enrollment().currentSpaceGeneration() ||
        intent->activeSpaceID != c.selectedSpace.id64) {
        return std::nullopt;
    }
    c.intent = *intent;
    // Each of these three cases is decided elsewhere; adopting the window here would get ahead of
    // that decision.
    if (layout.enrollment().enrollmentRoutesToBackLayer(*c.window, *profile) || layout.enrollment().restartRestoreDecides(*c.window) ||
        layout.enrollment().readmissionIsLeftToBroadPass(*c.window, *profile)) {
        return std::nullopt;
    }

    const auto layer = profile->activeLayer();
    // Before window rules start no rule places anything.
    const auto& rules = layout.windowRules().windowRulePlacementResolver();
    const auto ruleTarget = rules ? rules->windowRulePlacementTarget(*c.window, *profile) : std::nullopt;
    // The rule's target wins only if it names both a layer and a work area, and that layer is the
    // active one. A rule for layer 2 while layer 1 is active is passed over, and the intent's work
    // area is looked up in layer 1.
    if (ruleTarget && ruleTarget->layer && ruleTarget->workArea && ruleTarget->layer->id() == layer->id()) {
        c.destination = ruleTarget->workArea;
    } else {
        const auto& workAreas = layer->workAreas();
        const auto destination = workAreas.find(c.intent.destinationWorkAreaID);
        // The intent may name a work area that the active layer does not have; the destination
        // then stays null and the window does not qualify.
        if (destination != workAreas.end()) c.destination = destination->second;
    }
    if (!c.destination) return std::nullopt;
    const auto& placements = layer->runtimeWindowRegistry()->placementsByID();
    const auto placement = placements.find(c.window->trackingID());
    // A registry entry alone does not rule the window out, only one that is already assigned.
    if (placement != placements.end() && placement->second.isAssigned()) return std::nullopt;
    return c;
}

// Returns normally only when the commit went through; every other outcome is an exception, which
// the caller hands to the rollback. The adoption is not const because the frame write may fill in
// its compensation lease.
void LayoutManagerPendingFocusedEnrollment::writeVerifyAndCommit(Adoption& adoption, FocusTransitionID transactionID,
                                                                  const ExplicitWorkspaceOperationCapability& capability) const {
    LayoutModelAccess& layout = manager();
    ModelCommitArbitration& arbitration = layout.collaborators().commitArbitration;
    DesktopTrackingLayoutOperations& desktopTracking = layout.collaborators().desktopTracking;
    const WorkspaceStateStore& stateStore = *layout.collaborators().runtime->components().workspaceStateStore;
    DesktopProfile& profile = *adoption.profile;
    const Candidate& c = adoption.candidate;
    // Run both before and after the frame write: the first call keeps a stale transition from
    // moving the window, the second keeps it from committing after the move.
    const auto validateTransition = [&] {
        layout.collaborators().focusTransitions.validate(transactionID);
        desktopTracking.validateActiveSpaceLease(profile, transactionID);
    };

    validateTransition();
    // A window already within tolerance of its target is not written. The rollback repeats this
    // same test on the same frames, so it then has nothing to put back.
    if (!layout.frameSatisfies(c.observedFrame, adoption.targetFrame, *c.window, kFrameTolerance)) {
        layout.desktopVisits().writeWhileVisitIsCurrent(transactionID, capability, adoption.effectLease, adoption.compensation, [&] {
            layout.collaborators().frameEffects.execute(c.window, adoption.targetFrame, WindowFrameEffectContext::focusTransition(transactionID));
        });
        validateTransition();
    }
    // The Space, the focus or the window's row may have changed while the frame was being written.
    if (!stillInPlace(adoption)) throw DesktopProfileError::activeSpaceChangedDuringObservation();

    const NativeWindowIdentity identity{c.process, c.windowID};
    const AutomaticUpdateProposal proposal{
        .eventID = 0, .spaceDescriptor = profile.nativeSpaceID(), .mutations = adoption.mutations, .withholdingReason = std::nullopt};
    // Reports a lost condition as false, so that one result covers them all; only a runtime
    // interruption leaves it as an exception. It captures locals by reference and must not be kept
    // beyond this call.
    const auto preflight = [&] {
        const auto current = layout.collaborators().focusTransitions.currentSnapshot();
        if (!layout.explicitOperationIsCurrent(capability) || !current || current->id != transactionID) return false;
        try {
            desktopTracking.validateActiveSpaceLease(profile, transactionID);
            const auto focused = layout.collaborators().accessibility.focusedWindow();
            // Compares process and window ID, so another window of the same process that took the
            // focus stops the commit.
            if (!focused || focused->nativeWindowIdentity() != identity) return false;
        } catch (...) {
            rethrowIfRuntimeInterruption(std::current_exception());
            return false;
        }
        const auto membership = layout.windowSpaceMembershipProvider();
        return membership && reportsWindowOnlyOnSpace(*membership, c.windowID, c.selectedSpace);
    };
    const auto request = ModelCommitRequest::explicitOperation(profile.nativeSpaceID(), {profile.nativeSpaceID()}, adoption.sourceRevision,
                                                              capability.workspaceOperation.generation, capability.closureIntent);
    // Checked here as well as being handed to the commit, so a condition that is already lost ends
    // the adoption before the commit is requested.
    if (!preflight()) throw DesktopProfileError::focusTransitionSuperseded();
    // The callbacks are, in order, the preflight, the test of revision and capability, the
    // mutation itself and its undo.
    const auto committed = arbitration.commitMutationIfAuthorized<std::monostate>(
        request, WorkspaceAutomaticCommitOperation<std::monostate>(
                     preflight, [&] { return profile.revision() == adoption.sourceRevision && layout.explicitOperationIsCurrent(capability); },
                     [&] {
                         stateStore.commit(proposal, adoption.profile, {{c.key, c.window}}, {}, {}, true, false);
                         // Taken after the state commit, so that it describes the profile with the
                         // window already in it. Without a baseline the mutation throws, although
                         // the state has been changed by then; the undo callback is there for
                         // that.
                         auto baseline = layout.focusBaselines().focusBaselineSnapshot(*c.window, profile, std::nullopt);
                         if (!baseline) throw DesktopProfileError::activeSpaceChangedDuringObservation();
                         return WorkspaceAutomaticCommitResult<std::monostate>{std::monostate{}, profile.revision(), std::move(baseline), false};
                     },
                     [&] {
                         stateStore.restore(adoption.memento, profile);
                         // The state goes back first, then the revision number, so the profile
                         // does not keep a new revision for a change that was undone.
                         profile.restoreUnpublishedRevision(adoption.sourceRevision);
                     }));
    // An empty result means the commit was not authorized; it is treated like a superseded
    // command.
    if (!committed) throw DesktopProfileError::focusTransitionSuperseded();
}

// Checks after the frame write that the same Space is selected, that the window still has its
// single row and is on that Space alone, and that the focus is still in its process. The focused
// window's own ID is compared later, in the preflight. A failed read counts as no.
bool LayoutManagerPendingFocusedEnrollment::stillInPlace(const Adoption& adoption) const {
    LayoutModelAccess& layout = manager();
    const Candidate& c = adoption.candidate;
    const auto selected = layout.selectedSpace();
    if (!selected || selected->key() != c.selectedSpace.key()) return false;
    try {
        if (!pendingEnrollmentOnlyRow(layout.currentSnapshots(), c.process.pid, c.windowID)) return false;
        const auto focused = layout.collaborators().accessibility.focusedWindow();
        if (!focused || focused->processInstanceIdentity() != c.process) return false;
    } catch (...) {
        rethrowIfRuntimeInterruption(std::current_exception());
        return false;
    }
    const auto membership = layout.windowSpaceMembershipProvider();
    return membership && reportsWindowOnlyOnSpace(*membership, c.windowID, c.selectedSpace);
}

// The error is not passed on: the command goes on without the window. A
// frame written for it goes back while the operation, the transition and
// the Space still hold; otherwise an automatic update repairs it.
void LayoutManagerPendingFocusedEnrollment::withhold(const Adoption& adoption, const std::exception_ptr& cause, FocusTransitionID transactionID,
                                                     const ExplicitWorkspaceOperationCapability& capability) const {
    LayoutModelAccess& layout = manager();
    const auto& log = layout.collaborators().log;
    const Candidate& c = adoption.candidate;
    const auto withheld = [&](const std::string& reason) {
        log.trace("autotile.explicit-preflight.withheld", {}, {{"intentID", c.intent.id.uuidString()}, {"reason", reason}}, log.autoTile());
    };
    // The same test that decided on the write. True means a write was due, not that it took place:
    // the adoption may have failed before it.
    const bool frameMayHaveChanged = !layout.frameSatisfies(c.observedFrame, adoption.targetFrame, *c.window, kFrameTolerance);
    if (frameMayHaveChanged) {
        // Putting the frame back is itself a write for the command, so it needs the same
        // authority. A stale operation, transition or Space lease, or a window that has moved to
        // another Space, forbids it.
        bool permitted = layout.explicitOperationIsCurrent(capability) &&
                         layout.collaborators().commitArbitration.explicitIntentIsCurrent(capability.workspaceOperation, capability.closureIntent);
        try {
            if (permitted) {
                layout.collaborators().focusTransitions.validate(transactionID);
                const auto selected = layout.selectedSpace();
                layout.collaborators().desktopTracking.validateActiveSpaceLease(*adoption.profile, transactionID);
                const auto membership = layout.windowSpaceMembershipProvider();
                permitted = selected && selected->key() == c.selectedSpace.key() && membership &&
                            reportsWindowOnlyOnSpace(*membership, c.windowID, c.selectedSpace);
            }
        } catch (...) {
            permitted = false;
            rethrowIfRuntimeInterruption(std::current_exception());
        }
        // Without a compensation lease the frame is left alone even if all checks passed, and the
        // automatic update takes over.
        if (permitted && adoption.compensation) {
            // Stays empty both when the compensation is refused and when the write throws. Both
            // are logged under the same reason and lead to an automatic update.
            std::optional<bool> restored;
            try {
                // The authorization and the frame write run inside one critical section of the
                // gate, not as two separate steps.
                restored = layout.collaborators().commitArbitration.effectApplicationGate().withCriticalSection([&] {
                    return layout.collaborators().commitArbitration.performExplicitCompensationIfAuthorized<bool>(
                        *adoption.compensation, WindowClosureExplicitEffectOperation<bool>([&] {
                            layout.collaborators().frameEffects.execute(c.window, c.observedFrame, WindowFrameEffectContext::rollback(kRollbackReason));
                            return true;
                        }));
                });
            } catch (...) {
                restored.reset();
                rethrowIfRuntimeInterruption(std::current_exception());
            }
            if (!restored) {
                withheld("rollback-frame-write-failed");
                layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
            }
        } else {
            withheld("rollback-lease-or-space-changed");
            layout.requestAutomaticUpdateFromModelQueue(WorkspaceEventKind::windowServer);
        }
    }
    // Rethrown only to read its message. A failed rollback therefore logs two entries for the same
    // intent: first the rollback's reason, then the cause of the withholding.
    try {
        std::rethrow_exception(cause);
    } catch (const std::exception& error) {
        withheld(error.what());
    } catch (...) {
        withheld("unknown error");
    }
}

}  // namespace corvane
