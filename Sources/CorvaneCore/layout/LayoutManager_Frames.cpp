/*
 * Applies the layout of each WorkArea of a Desktop to its windows and gathers the refusals into
 * one report. A lease validator runs before each WorkArea and is also handed to the applier, so a
 * Desktop change ends the pass with an exception, while a single window's refusal does not.
 * Refusals feed the rejection memory, which in turn makes later automatic passes skip those
 * windows. A transactional wrapper puts the window stacks back when the pass throws, and the
 * remaining methods restore captured frames and put failures into words.
 */
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvaneCore/workspace/WorkspaceStateStore.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// The validator returns nothing, so returning normally means that the check passed and a failed
// check can only show itself as an exception.
LayoutManager::LeaseValidator LayoutManager::defaultLeaseValidator(const std::shared_ptr<DesktopProfile>& profile,
                                                                  const std::optional<FocusTransitionID>& transactionID) {
    // Held weakly: a validator that outlives the manager or the Desktop
    // reports the Desktop as changed instead of keeping either alive.
    return [manager = weak_from_this(), weakProfile = std::weak_ptr<DesktopProfile>(profile), transactionID] {
        // Both strong pointers live until the check returns, so neither object can disappear in
        // the middle of it.
        const auto strongManager = manager.lock();
        const auto strongProfile = weakProfile.lock();
        if (!strongManager || !strongProfile) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        strongManager->collaborators_.desktopTracking.validateActiveSpaceLease(*strongProfile, transactionID);
    };
}

// When the validator throws between two WorkAreas, the earlier ones have already been applied and
// their failures recorded; the total report is lost with the exception.
LayoutApplicationReport LayoutManager::applyAllWorkAreas(const std::shared_ptr<DesktopProfile>& profile,
                                                         const std::optional<FocusTransitionID>& transactionID, LayoutApplicationIntent intent,
                                                         const LayoutApplier::EffectRunner& executeEffect, const LeaseValidator& profileLeaseValidator) {
    // A caller's validator replaces the default entirely, so it must do its own checking of the
    // Desktop.
    const LeaseValidator validateLease = profileLeaseValidator ? profileLeaseValidator : defaultLeaseValidator(profile, transactionID);
    // Covers the windows of the whole profile and not just of one WorkArea. It is taken once, so
    // every WorkArea is applied against the same list.
    const Windows visibilityCandidates = profile->allWindows();
    const std::string& display = profile->displayIdentifier();
    LayoutApplicationReport total;
    // A copy, ordered by WorkArea id: a caller's validator may change the model.
    const WorkAreaMap workAreas = profile->workAreas();
    for (const auto& [id, workArea] : workAreas) {
        // Repeated for each WorkArea because the active Desktop can change while the windows of an
        // earlier one are being moved.
        validateLease();
        const Rect frame = layoutApplier().accessibilityFrameForWorkArea(*workArea, display);
        const LayoutApplicationReport report = layoutApplier().applyBestEffort(
            *workArea, {
                           .forcingCurrentWindow = nullptr,
                           .visibilityCandidates = visibilityCandidates,
                           .displayIdentifier = display,
                           .transactionID = transactionID,
                           .shouldSkipWindow =
                               [&](const std::shared_ptr<ManagedWindow>& window) {
                                   // Only automatic passes honour the rejection memory. With
                                   // another intent even a confirmed constraint is tried again,
                                   // and a successful move then clears the entry for this same
                                   // frame.
                                   return intent == LayoutApplicationIntent::automatic && isAutomaticFrameRejected(*window, frame);
                               },
                           .onMoveSuccess = [&](const std::shared_ptr<ManagedWindow>& window) { clearAutomaticFrameRejection(*window, frame); },
                           .executeEffect = executeEffect,
                           .validateSpaceLease = validateLease,
                       });
        // Stays empty when the caller gave no runner. Otherwise it adapts the runner, which takes
        // just the write, to the executor's signature, so that these writes go through the
        // caller's runner as well.
        FrameEffectExecutor preservationEffect;
        if (executeEffect) {
            preservationEffect = [&](const std::shared_ptr<ManagedWindow>&, const Rect&, const std::function<void()>& write) { executeEffect(write); };
        }
        for (const auto& failure : report.failures) {
            // Passing false means that one verified refusal is not enough here; a second matching
            // one has to follow before the constraint is confirmed. Failures that are not refused
            // moves leave the memory unchanged.
            recordAutomaticFrameRejection(failure.window, failure.error, false);
            preserveConfirmedConstrainedFrame(failure.window, failure.error, transactionID, std::nullopt, preservationEffect);
        }
        total.append(report);
    }
    logLayoutFailures(total);
    return total;
}

// Refused frames come back in the report and cause no rollback; only an exception does. The caller
// then receives that exception after the stacks have been put back.
LayoutApplicationReport LayoutManager::applyAllWorkAreasTransactionally(const std::shared_ptr<DesktopProfile>& profile,
                                                                        const std::optional<CapturedWindowFrames>&,
                                                                        LayoutApplicationIntent intent,
                                                                        const LayoutApplier::EffectRunner& executeEffect) {
    const auto& components = collaborators_.runtime->components();
    // Captured before the first check, so every exception from the block below finds a state to
    // return to.
    const auto stacks = components.profileStore->snapshotStacks();
    try {
        if (!collaborators_.desktopTracking.activeSpaceMatches(*profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        LayoutApplicationReport report = applyAllWorkAreas(profile, std::nullopt, intent, executeEffect);
        // The check before the pass stops it before any window is moved. This one catches a
        // Desktop change that came after the last lease check, which would otherwise be reported
        // as a success.
        if (!collaborators_.desktopTracking.activeSpaceMatches(*profile)) throw DesktopProfileError::activeSpaceChangedDuringObservation();
        return report;
    } catch (...) {
        // The stacks go back first, because the synchronisation below reads the loaded profiles
        // and has to see the restored state.
        components.profileStore->restoreStacks(stacks);
        const WorkspaceStateStore& store = *components.workspaceStateStore;
        if (store.enforceCanonicalIdentity() && components.canonicalWindowRegistry) {
            // An ordinary failure in here is swallowed so that it does not hide the error that
            // caused the rollback. A runtime interruption is let through and takes that error's
            // place.
            try {
                store.synchronizeCanonicalRecords(components.profileStore->loadedProfiles(), *components.canonicalWindowRegistry, 0);
            } catch (...) {
                // The stacks are back; the next commit synchronises again.
                rethrowIfRuntimeInterruption(std::current_exception());
            }
        }
        // The inner handler has finished by now, so this rethrows the exception that started the
        // rollback.
        throw;
    }
}

// Windows that could not be restored are only logged, so a caller cannot tell from this call
// whether every frame is back.
void LayoutManager::restoreFrames(const CapturedWindowFrames& frames, const std::string& context, const std::set<Uuid>& excluding) const {
    const auto failures = collaborators_.transactionExecutor.restoreFrames(frames, WindowFrameEffectContext::rollback(context), excluding);
    for (const auto& failure : failures) {
        const std::string shown = collaborators_.accessibility.shownDisplayName(*failure.window);
        collaborators_.log.layout().error("[rollback] Could not restore " + shown + " during " + context + ": " + failure.errorDescription());
    }
}

void LayoutManager::logLayoutFailures(const LayoutApplicationReport& report) const {
    for (const auto& failure : report.failures) {
        collaborators_.log.layout().error("[layout] Window " + failure.trackingID.uuidString() + " (" + failure.displayName +
                                          ") did not accept its requested frame: " + failure.errorDescription);
    }
}

// The text starts with a space so that it can be appended to another message. One failure gives "
// 1 window did not accept...", three give " 3 windows did not accept...", and none gives nullopt.
std::optional<std::string> LayoutModelAccess::layoutWarning(const LayoutApplicationReport& report) {
    const std::size_t count = report.failures.size();
    if (count == 0) return std::nullopt;
    return " " + std::to_string(count) + (count == 1 ? " window" : " windows") +
           " did not accept the requested frame; successful windows were kept and constrained windows were left unchanged.";
}

}  // namespace corvane
