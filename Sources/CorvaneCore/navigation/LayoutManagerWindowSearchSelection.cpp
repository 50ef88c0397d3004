/*
 * Takes a chosen search result and brings its window forward by one of three routes, picked from
 * the item's workAreaID and layerID. A window of the active layer goes to the stack bar's
 * selection, one of a back layer to an asynchronous layer switch, and an unmanaged one through a
 * focus transition whose outcome is read back. The item may be older than the current state, so
 * the Desktop is checked again on the model queue before the active layer is compared or an
 * unmanaged window is focused. The first and third routes report their result to the caller, while
 * a failed layer switch is only traced.
 */
#include "CorvaneCore/navigation/LayoutManagerWindowSearchSelection.hpp"

#include "CorvaneCore/commands/ExplicitLayoutController.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/DesktopTrackingLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionCause.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/FocusTransitionSnapshot.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/ModelFocusTransitions.hpp"
#include "CorvaneCore/layout/ModelLaunchArbitration.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeSpaceProviding.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/ClientText.hpp"

#include <stdexcept>

namespace corvane {
namespace {

constexpr const char* kNoLongerAvailable = "selected window is no longer available";
constexpr const char* kBackLayerSwitchFailed = "find-windows.back-layer-switch-failed";

}  // namespace

std::shared_ptr<LayoutManagerWindowSearchSelection> LayoutManagerWindowSearchSelection::make(Services services) {
    // The constructor is private, which rules out make_shared. The object must be owned by a
    // shared_ptr, because the queued layer switch takes a weak reference from it.
    return std::shared_ptr<LayoutManagerWindowSearchSelection>(new LayoutManagerWindowSearchSelection(std::move(services)));
}

std::shared_ptr<DesktopProfile> LayoutManagerWindowSearchSelection::currentProfile(const std::string& expectedNativeSpaceID) const {
    auto& store = *services_.runtime->components().profileStore;
    const auto selected = store.spaceProvider().activeSpaceInfo();
    if (!selected) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    auto profile = store.profile(*selected);
    // The profile is that of the Space active now; a result found on another Desktop ends here,
    // before anything is focused.
    if (profile->nativeSpaceID() != expectedNativeSpaceID) throw CommandPaletteSessionError::desktopChanged();
    return profile;
}

std::string LayoutManagerWindowSearchSelection::selectDesktopWindowSearchItem(const DesktopWindowSearchItem& item) {
    if (!item.workAreaID) return selectUnmanagedSearchWindow(item);
    if (item.layerID) {
        // The active layer is read now and not taken from the search: a layer that was in the back
        // then may be active by now, and its window needs no switch.
        const bool isActiveLayer = services_.runtime->queue()->syncResult([&] { return currentProfile(item.nativeSpaceID)->activeLayerID() == *item.layerID; });
        if (!isActiveLayer) {
            // The switch is only queued at this point, so the message says that it was requested,
            // not that it succeeded.
            activateFindWindowsBackLayer(*item.layerID, item.nativeSpaceID, item.window.trackingID, kBackLayerSwitchFailed);
            return "Switching to the window's layer.";
        }
    }
    return services_.selectStackHUDItem(item.window, *item.workAreaID, item.nativeSpaceID);
}

std::string LayoutManagerWindowSearchSelection::selectUnmanagedSearchWindow(const DesktopWindowSearchItem& item) {
    const auto layout = services_.layoutManager.lock();
    if (!layout) throw std::runtime_error("Window search is not available in this build.");
    return services_.explicitController->performReturning<std::string>([&](const ExplicitWorkspaceOperationCapability& capability) {
        // A launch still pending must not take over the focus the user chose.
        services_.launchArbiter->beginUserAuthoredFocus();
        // The transition is opened before the hop to the model queue and finished on both paths
        // below, so a throw does not leave it open.
        const auto transition = layout->modelFocusTransitions().beginFocusTransition(FocusTransitionCause::workAreaSelection, std::nullopt, std::nullopt, std::nullopt).id;
        try {
            // This blocks the calling thread through the focus, the wait and the verification.
            auto message = services_.runtime->queue()->syncResult([&] { return focusUnmanagedWindow(item, transition, capability); });
            layout->modelFocusTransitions().finishFocusTransition(transition);
            return message;
        } catch (...) {
            layout->modelFocusTransitions().finishFocusTransition(transition);
            throw;
        }
    });
}

std::string LayoutManagerWindowSearchSelection::focusUnmanagedWindow(const DesktopWindowSearchItem& item, FocusTransitionID transition,
                                                                     const ExplicitWorkspaceOperationCapability& capability) {
    // The Desktop may have changed between the user's choice and this block's turn on the queue.
    const auto profile = currentProfile(item.nativeSpaceID);
    if (!item.unmanagedIdentity || !services_.unmanagedSearchWindows) throw WindowError::ambiguousFocusedWindow(kNoLongerAvailable);
    std::shared_ptr<ManagedWindow> window;
    // The windows are collected afresh, as new records, so the match is by native identity; the
    // item's tracking id belongs to a record from the earlier search.
    for (const auto& candidate : services_.unmanagedSearchWindows(*profile)) {
        if (candidate->nativeWindowIdentity() == item.unmanagedIdentity) {
            window = candidate;
            break;
        }
    }
    if (!window) throw WindowError::ambiguousFocusedWindow(kNoLongerAvailable);

    const auto layout = services_.layoutManager.lock();
    if (!layout) throw WindowError::ambiguousFocusedWindow(kNoLongerAvailable);
    // The lease covers the focus call alone and names only this Desktop's Space; waiting and
    // verifying happen after it.
    layout->modelFocusTransitions().withFocusTransitionLease(transition, FocusTransitionOwnerMode::explicitOperation(capability), {profile->nativeSpaceID()},
                                                             [&] { static_cast<void>(services_.accessibility.focusUnmanagedSearchWindow(window, transition)); });
    // The model queue stays occupied during this wait, so the timeout also bounds how long it
    // holds up other model work.
    if (!services_.accessibility.waitForFocusTransition(transition, kUnmanagedFocusTimeout)) {
        throw WindowError::focusNotConfirmed(services_.accessibility.shownDisplayName(*window));
    }
    // The wait gives the user time to switch Desktops, so the Space is validated again before the
    // focus is read.
    services_.desktopTracking.validateActiveSpaceLease(*profile, transition);

    std::optional<NativeWindowIdentity> focusedIdentity;
    try {
        // The finished transition is not taken as proof: the focused window is read back, and a
        // read that fails counts as unconfirmed focus.
        if (const auto focused = services_.accessibility.focusedWindow()) focusedIdentity = focused->nativeWindowIdentity();
    } catch (const std::exception&) {
        throw WindowError::focusNotConfirmed(services_.accessibility.shownDisplayName(*window));
    }
    // A focused window without an identity cannot be told apart from another one.
    if (!focusedIdentity || focusedIdentity != item.unmanagedIdentity) {
        throw WindowError::focusNotConfirmed(services_.accessibility.shownDisplayName(*window));
    }
    return "Focused " + clientTextForLog(window->appName()) + ".";
}

void LayoutManagerWindowSearchSelection::activateFindWindowsBackLayer(const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID,
                                                                      const std::string& failureEvent) {
    const auto layout = services_.layoutManager.lock();
    if (!layout) return;
    // The block holds weak references and copies of its arguments, so a queued switch keeps
    // neither this object nor the layout manager alive. If either is gone, or the runtime is
    // shutting down, it does nothing.
    layout->layerActivationQueue()->async([weak = weak_from_this(), manager = services_.layoutManager, layerID, nativeSpaceID, trackingID, failureEvent] {
        const auto self = weak.lock();
        if (!self || !manager.lock() || self->services_.runtime->isShuttingDown()) return;
        self->runBackLayerSwitch(layerID, nativeSpaceID, trackingID, failureEvent);
    });
}

void LayoutManagerWindowSearchSelection::runBackLayerSwitch(const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID,
                                                            const std::string& failureEvent) {
    try {
        // One explicit operation that posts "corvane.layers-did-change" when it succeeds.
        static_cast<void>(services_.layerCommands->activateLayer(layerID, nativeSpaceID, trackingID, true));
    } catch (const std::exception& error) {
        // The error ends here, since the caller has long returned and nobody is left to catch it.
        services_.log.trace(failureEvent, {}, {{"reason", error.what()}}, services_.log.desktop());
        if (const auto layout = services_.layoutManager.lock()) layout->layers().scheduleLayerHidingReconciliation(kFailedSwitchReconciliationDelay);
        return;
    }
    // Reached only after a successful switch, as the failure path returns above.
    services_.notices->publishLayerFlash(nativeSpaceID);
}

}  // namespace corvane
