// Raising the claimed window: a focus transition of cause external
// activation, the window looked up and focused on the model queue under the
// transition's lease, and the focus confirmed within 0.5 s. A claim is
// removed before its raise, so a raise that fails is not retried.

#include "CorvaneCore/launch/LayoutManagerExternalActivationClaim.hpp"

#include <exception>

#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

// Looked up and focused, not there (the user is elsewhere, the window is
// gone), or failed on the way.
enum class ClaimRaiseStep { raised, notRaised, failed };

}  // namespace

bool LayoutManagerExternalActivationClaim::raiseExternalActivationClaimWindow(const ExternalActivationWindowClaim& claim, std::int64_t windowID) {
    const auto layout = services_.layoutManager.lock();
    if (!layout) return false;
    const std::string descriptor = claim.space.key();
    const FocusTransitionID transition = layout->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::externalActivation, descriptor, descriptor, claim.pid).id;
    const auto step = [&]() -> ClaimRaiseStep {
        const auto selected = services_.spaces->spaceSnapshot().selectedSpace;
        if (!selected) return ClaimRaiseStep::failed;
        const auto profile = services_.runtime->components().profileStore->profile(*selected);
        if (profile->nativeSpaceID() != descriptor) return ClaimRaiseStep::notRaised;
        std::vector<DebugWindowSnapshot> rows;
        for (const auto& row : services_.snapshotsProvider()) {
            if (row.ownerPID == claim.pid && row.windowID == windowID) rows.push_back(row);
        }
        const auto windows = services_.accessibility.visibleWindows(rows, /*includingUnmanaged=*/false);
        std::shared_ptr<ManagedWindow> window;
        for (const auto& candidate : windows) {
            const auto bound = candidate->windowID();
            if (candidate->pid() == claim.pid && (!bound || *bound == windowID) &&
                (claim.bundleIdentifier.empty() || candidate->bundleIdentifier() == claim.bundleIdentifier)) {
                window = candidate;
                break;
            }
        }
        if (!window) return ClaimRaiseStep::notRaised;
        layout->modelFocusTransitions().updateFocusTransitionTarget(transition, *window);
        if (services_.focusTransitions.currentTransitionID() != transition) return ClaimRaiseStep::failed;
        layout->modelFocusTransitions().withFocusTransitionLease(transition, FocusTransitionOwnerMode::ordinaryObservation(), {profile->nativeSpaceID()},
                                                                 [&] { static_cast<void>(services_.accessibility.focusUnmanagedSearchWindow(window, transition)); });
        return ClaimRaiseStep::raised;
    };
    ClaimRaiseStep result = ClaimRaiseStep::failed;
    try {
        result = services_.runtime->queue()->syncResult(step);
    } catch (const std::exception&) {
        // A lookup or lease that gave way: reported as not raised below.
        result = ClaimRaiseStep::failed;
    }
    const bool raised = result == ClaimRaiseStep::raised;
    const bool confirmed = raised && services_.accessibility.waitForFocusTransition(transition, kRaiseConfirmationTimeout);
    services_.log.trace(raised ? "external-activation.claim.raised" : "external-activation.claim.raise-unavailable", TraceTransactionID(transition.rawValue),
                        {{"targetPID", std::to_string(claim.pid)}, {"windowID", std::to_string(windowID)}, {"confirmed", confirmed ? "true" : "false"}},
                        services_.log.desktop());
    layout->modelFocusTransitions().finishFocusTransition(transition);
    return confirmed;
}

}  // namespace corvane
