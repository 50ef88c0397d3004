/*
 * Turns already accepted focus, or its clearing, into one overlay delivery. Both public paths take
 * a receipt, choose an authorization for it and hand the two on, returning false at the first step
 * that fails. The order matters: once a receipt is issued, a refusal here must abandon it before
 * returning. The publisher changes no state of its own; it reads the profile and works through its
 * collaborators.
 */
#include "CorvaneCore/presentation/AcceptedFocusPresentationPublisher.hpp"

#include <algorithm>

#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/layout/ClosureFocusPresentationAuthority.hpp"
#include "CorvaneCore/presentation/WorkspacePresentationController.hpp"

namespace corvane {

bool AcceptedFocusPresentationPublisher::publishAcceptedAutomaticFocusPresentation(const Uuid& trackingID, const NativeWindowIdentity& nativeIdentity,
                                                                                   std::int64_t workAreaID, const Snapshots& rows,
                                                                                   const DesktopProfile& profile, std::uint64_t transactionID,
                                                                                   std::uint64_t operationGeneration, const std::string& cause) const {
    // The window and the content are settled before a receipt is requested, so a refusal up to
    // that point has nothing to withdraw.
    const auto window = acceptedAutomaticFocusWindow(trackingID, workAreaID, profile);
    if (!window) return false;
    const auto& deliveries = *collaborators_.deliveries;
    const auto content = deliveries.focusContent(profile, rows, workAreaID, std::nullopt);
    if (!content) return false;
    auto& closure = *collaborators_.closureFocus;
    // The receipt is bound to the profile's Space and revision as they are now, and to the
    // caller's operation generation; abandoning it needs that same generation.
    const auto receipt = closure.acceptedFocusPresentationReceipt(profile.nativeSpaceID(), profile.revision(), nativeIdentity, operationGeneration);
    if (!receipt) return false;
    const auto authorization = automaticFocusAuthorization(*window, workAreaID, profile, *receipt);
    if (!authorization) {
        closure.abandonUnconsumedFocusPresentationReceipt(*receipt, operationGeneration, nullptr);
        return false;
    }
    // Consumption and hand-off happen inside this call, so its answer is passed on and the receipt
    // is not abandoned here.
    return deliveries.deliverIssuedFocusReceipt(*receipt, nullptr, *content, *authorization, operationGeneration, transactionID, cause, {});
}

// Gives null unless the profile, its active layer and the layer's registry name the same window
// and WorkArea. Automatic work can be overtaken by another focus change, and this keeps a late
// call from highlighting a window that has lost focus.
std::shared_ptr<ManagedWindow> AcceptedFocusPresentationPublisher::acceptedAutomaticFocusWindow(const Uuid& trackingID, std::int64_t workAreaID,
                                                                                              const DesktopProfile& profile) const {
    if (profile.focusedWindowTrackingID() != trackingID) return nullptr;
    const auto layer = profile.activeLayer();
    const auto& registry = layer->runtimeWindowRegistry();
    if (layer->focusedWorkAreaID() != workAreaID || !registry || registry->focusedTrackingID(workAreaID) != trackingID) return nullptr;
    const auto workArea = layer->workAreas().find(workAreaID);
    if (workArea == layer->workAreas().end()) return nullptr;
    // The registry's order while the WorkArea is attached, else its own stack.
    const auto stack = workArea->second->windows();
    // Being recorded as focused is not enough: the window must also be in the WorkArea's current
    // stack, so one that has left it is refused.
    if (std::ranges::none_of(stack, [&](const auto& member) { return member->trackingID() == trackingID; })) return nullptr;
    return registry->runtimeWindow(trackingID);
}

// Prefers the authorization tied to the accepted baseline and falls back to the active Desktop's.
std::optional<DesktopPresentationAuthorization> AcceptedFocusPresentationPublisher::automaticFocusAuthorization(
    const ManagedWindow& window, std::int64_t workAreaID, const DesktopProfile& profile, const FocusPresentationReceipt& receipt) const {
    auto authorization = collaborators_.acceptedFocus->acceptedBaselinePresentationAuthorization(window, workAreaID, profile, receipt);
    // The overlay re-checks the active Desktop's authorization when it
    // applies the highlight.
    if (!authorization) authorization = collaborators_.activeDesktopPresentationAuthorization();
    // The Space test covers both sources. If the profile is for Space 5 and the fallback is for
    // Space 7, the result is none and the caller abandons the receipt, so the highlight is not
    // drawn on another Desktop.
    if (!authorization || authorization->nativeSpaceID != profile.nativeSpaceID()) return std::nullopt;
    return authorization;
}

bool AcceptedFocusPresentationPublisher::publishAcceptedFocusClearPresentation(const DesktopProfile& profile, std::uint64_t operationGeneration,
                                                                               const AcceptedFocusClearTarget& target,
                                                                               std::function<void()> onAcknowledged, Completion onCompletion) const {
    auto& closure = *collaborators_.closureFocus;
    // No window identity is passed, which leaves the clear untied to a particular window.
    const auto receipt = closure.clearFocusPresentationReceipt(profile.nativeSpaceID(), profile.revision(), std::nullopt, operationGeneration);
    if (!receipt) return false;
    const auto authorization = clearAuthorization(profile, target, *receipt);
    if (!authorization) {
        closure.abandonUnconsumedFocusPresentationReceipt(*receipt, operationGeneration, nullptr);
        return false;
    }
    const auto& deliveries = *collaborators_.deliveries;
    // Built before consumption because the callbacks are moved into it; if consumption is then
    // refused, this method drops it without calling it and reports only false.
    auto completion = deliveries.focusPresentationCompletion(*receipt, *authorization, 0, kAcceptedFocusClearCause, std::move(onAcknowledged),
                                                             std::move(onCompletion));
    // Consumption can still refuse a receipt that was issued and authorized a moment ago, so its
    // result decides whether the controller is called at all.
    const auto consumed = deliveries.consumeForApplication(*receipt, operationGeneration, nullptr, *authorization);
    const auto* applicationAuthorization = consumed.authorized();
    if (!applicationAuthorization) {
        closure.abandonUnconsumedFocusPresentationReceipt(*receipt, operationGeneration, nullptr);
        return false;
    }
    return collaborators_.controller->publishClear(*applicationAuthorization, *authorization, std::move(completion));
}

// Tries the active Desktop first and the given visible target second, so a clear can still reach a
// Desktop that is shown but not active.
std::optional<DesktopPresentationAuthorization> AcceptedFocusPresentationPublisher::clearAuthorization(const DesktopProfile& profile,
                                                                                                       const AcceptedFocusClearTarget& target,
                                                                                                       const FocusPresentationReceipt& receipt) const {
    const auto& isCurrent = collaborators_.isCurrent;
    auto active = collaborators_.activeDesktopPresentationAuthorization();
    // An active authorization for another Space, or one no longer current, is no refusal; it only
    // moves the choice on to the visible target.
    if (active && active->nativeSpaceID == profile.nativeSpaceID() && isCurrent(*active)) return active;
    if (!target.visibleTarget || !target.owner || !target.workAreaID) return std::nullopt;
    auto visible = collaborators_.acceptedFocus->visibleTargetPresentationAuthorization(
        *target.visibleTarget, profile.revision(), VisibleTargetPresentationClaim::AcceptedFocusClear{*target.workAreaID}, *target.owner, receipt);
    // The visible authorization has just been made, yet it must pass the same currency test as the
    // active one.
    if (!isCurrent(visible)) return std::nullopt;
    return visible;
}

}  // namespace corvane
