/*
 * Decides whether focus on a window of a back layer should bring that layer forward, and carries
 * the switch out. crossLayerActivationRequest searches the layers behind the active one and,
 * unless an exemption applies, returns a request that records the Desktop as it was.
 * scheduleCrossLayerActivation and followRulePlacedWindow both hand such a request to enqueue,
 * which runs performCrossLayerActivation later on the layer-activation queue. Since focus and
 * layers can change in between, that step reads system focus again and has the request validated
 * before anything changes. A stale request is refreshed and tried once more; one that still fails
 * is traced and dropped.
 */
#include "CorvaneCore/enrollment/LayoutManagerWindowRules.hpp"
#include "CorvaneCore/layers/LayoutManagerCrossLayerActivation.hpp"

#include "CorvaneCore/layers/CrossLayerActivationRequestChecks.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerNotices.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowController.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

namespace {

std::string crossLayerWindowText(const CrossLayerActivationRequest& request) { return std::to_string(request.nativeIdentity.windowID); }

// Never the error's description: it may carry a window's title.
std::string crossLayerFailureReason(const std::exception& error) {
    if (const auto* layerError = dynamic_cast<const DesktopLayerError*>(&error)) return std::string(caseName(layerError->code()));
    return "activationFailed";
}

}  // namespace

// The constructor is private, so instances come from here already owned by a shared_ptr. enqueue
// depends on that, because weak_from_this gives an empty pointer on an object no shared_ptr owns.
std::shared_ptr<LayoutManagerCrossLayerActivation> LayoutManagerCrossLayerActivation::make(Services services) {
    return std::shared_ptr<LayoutManagerCrossLayerActivation>(new LayoutManagerCrossLayerActivation(std::move(services)));
}

std::optional<CrossLayerActivationRequest> LayoutManagerCrossLayerActivation::crossLayerActivationRequest(const ManagedWindow& focused,
                                                                                                         const DesktopProfile& profile) const {
    const auto layout = services_.layoutManager.lock();
    if (!layout || profile.layers().size() < 2) return std::nullopt;
    // Windows are matched by native identity, not by object, so a focused window without an
    // identity cannot ask for a switch.
    const auto identity = focused.nativeWindowIdentity();
    if (!identity) return std::nullopt;

    std::shared_ptr<DesktopLayer> target;
    std::shared_ptr<ManagedWindow> window;
    const auto layers = profile.layersActiveFirst();
    // The active layer comes first and is skipped, so a window held only there finds no match.
    for (auto layer = std::next(layers.begin()); layer != layers.end() && !window; ++layer) {
        for (const auto& candidate : (*layer)->allWindows()) {
            if (candidate->nativeWindowIdentity() != identity) continue;
            target = *layer;
            window = candidate;
            break;
        }
    }
    if (!window) return std::nullopt;

    const std::map<std::string, std::string> details{{"layerID", target->id().uuidString()}, {"windowID", std::to_string(identity->windowID)}};
    const auto& runtime = *services_.runtime;
    // Focus can still sit on a window of the layer just left; without this exemption it could pull
    // that layer straight back.
    if (runtime.justLeftLayer(profile.nativeSpaceID(), target->id(), kJustLeftExemption)) {
        services_.log.trace("layer.auto-switch.just-left-exempt", {}, details, services_.log.desktop());
        return std::nullopt;
    }
    // Focus the system hands to a hidden window after another one closed.
    if (runtime.windowDestroyedRecently(profile.nativeSpaceID(), kClosureHandOffExemption) &&
        services_.accessibility.readMinimized(*window).minimized == true) {
        // Minimized state is read only after a recent closure, and only a definite true exempts;
        // an unknown reading lets the switch go on.
        services_.log.trace("layer.auto-switch.closure-handoff-exempt", {}, details, services_.log.desktop());
        return std::nullopt;
    }
    // A window a rule put in a back layer does not pull it forward through ordinary focus;
    // followRulePlacedWindow does that and does not pass through this test.
    if (layout->windowRules().isBackLayerRulePlacement(*identity)) {
        services_.log.trace("layer.auto-switch.rule-placement-exempt", {}, details, services_.log.desktop());
        return std::nullopt;
    }
    return CrossLayerActivationRequest{.nativeSpaceID = profile.nativeSpaceID(),
                                       .profileRevision = profile.revision(),
                                       .fromLayerID = profile.activeLayerID(),
                                       .toLayerID = target->id(),
                                       .trackingID = window->trackingID(),
                                       .nativeIdentity = *identity};
}

void LayoutManagerCrossLayerActivation::scheduleCrossLayerActivation(const CrossLayerActivationRequest& request) {
    services_.log.trace("layer.auto-switch.requested", {},
                        {{"fromLayerID", request.fromLayerID.uuidString()},
                         {"toLayerID", request.toLayerID.uuidString()},
                         {"profileID", request.nativeSpaceID},
                         {"windowID", crossLayerWindowText(request)}},
                        services_.log.desktop());
    enqueue(request, false);
}

void LayoutManagerCrossLayerActivation::followRulePlacedWindow(const CrossLayerActivationRequest& request) {
    services_.log.trace("window-rule.placement.follow-to-layer", {},
                        {{"toLayerID", request.toLayerID.uuidString()}, {"windowID", crossLayerWindowText(request)}}, services_.log.desktop());
    enqueue(request, true);
}

void LayoutManagerCrossLayerActivation::enqueue(const CrossLayerActivationRequest& request, bool followsRule) {
    const auto layout = services_.layoutManager.lock();
    if (!layout) return;
    // Each request runs on its own, in the order asked; none is merged.
    layout->layerActivationQueue()->async([weak = weak_from_this(), manager = services_.layoutManager, request, followsRule] {
        // The block holds weak pointers and its own copy of the request, so waiting in the queue
        // keeps neither object alive.
        const auto self = weak.lock();
        const auto live = manager.lock();
        if (!self || !live || self->services_.runtime->isShuttingDown()) return;
        // The switch is attempted for both kinds of request, with one stale retry allowed; only a
        // failed rule follow asks for the reconciliation.
        if (!self->performCrossLayerActivation(request, true) && followsRule) live->layers().scheduleLayerHidingReconciliation(kFailedFollowReconciliationDelay);
    });
}

bool LayoutManagerCrossLayerActivation::dropped(const CrossLayerActivationRequest& request, const std::string& reason) const {
    services_.log.trace("layer.auto-switch.dropped", {},
                        {{"reason", reason}, {"toLayerID", request.toLayerID.uuidString()}, {"windowID", crossLayerWindowText(request)}},
                        services_.log.desktop());
    return false;
}

bool LayoutManagerCrossLayerActivation::performCrossLayerActivation(const CrossLayerActivationRequest& request, bool retryingStale) {
    const auto staleOrRetried = [&]() -> bool {
        // The retry calls this method with retryingStale false, so a second stale result ends
        // here: two attempts at most.
        if (!retryingStale || !services_.requestChecks) return dropped(request, "staleActivationRequest");
        const auto refreshed = services_.runtime->queue()->syncResult([&] { return services_.requestChecks->refreshedCrossLayerRequest(request); });
        if (!refreshed) return dropped(request, "staleActivationRequest");
        services_.log.trace("layer.auto-switch.retried", {},
                            {{"toLayerID", refreshed->toLayerID.uuidString()}, {"windowID", crossLayerWindowText(*refreshed)}}, services_.log.desktop());
        return performCrossLayerActivation(*refreshed, false);
    };

    std::optional<NativeWindowIdentity> focusedIdentity;
    try {
        if (const auto focused = services_.accessibility.focusedWindow()) focusedIdentity = focused->nativeWindowIdentity();
    } catch (const std::exception&) {
        // An unreadable focus counts as none, which makes the request stale.
    }
    // An empty optional never equals the request's identity, and a refreshed request goes through
    // the same test, so a window that has lost focus by now gets no switch.
    if (focusedIdentity != request.nativeIdentity) return staleOrRetried();

    try {
        services_.layerCommands->activateLayer(request, [checks = services_.requestChecks, &request](const DesktopProfile& profile) {
            if (checks) checks->validateCrossLayerRequest(request, profile);
        });
    } catch (const DesktopLayerError& error) {
        if (error.code() == DesktopLayerError::Code::staleActivationRequest) return staleOrRetried();
        return dropped(request, crossLayerFailureReason(error));
    } catch (const std::exception& error) {
        return dropped(request, crossLayerFailureReason(error));
    }
    // Any return without an exception counts as a switch; the message is not read, so a layer
    // found already active flashes too.
    services_.notices->publishLayerFlash(request.nativeSpaceID);
    return true;
}

}  // namespace corvane
