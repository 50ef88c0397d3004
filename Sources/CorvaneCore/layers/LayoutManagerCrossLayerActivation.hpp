#pragma once

// Switching layers by itself: focus that lands on a window of a back layer
// (or a window a rule opened there) brings that layer forward. The decision
// is made on the model queue; the switch runs later on
// "corvane.layer-activation" as one explicit layer activation, checked
// against the live model first and retried once when only the Desktop's
// revision moved on.

#include <memory>
#include <optional>

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class CrossLayerActivationRequestChecks;
class DesktopProfile;
class LayoutManagerLayerCommands;
class LayoutManagerLayerNotices;
class LayoutModelAccess;
class ManagedWindow;
class WorkspaceModelRuntime;

class LayoutManagerCrossLayerActivation : public std::enable_shared_from_this<LayoutManagerCrossLayerActivation> {
public:
    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<LayoutManagerLayerCommands> layerCommands;
        std::shared_ptr<LayoutManagerLayerNotices> notices;
        std::shared_ptr<CrossLayerActivationRequestChecks> requestChecks;
        const AppLog& log;
    };

    static constexpr double kJustLeftExemption = 0.8;
    static constexpr double kClosureHandOffExemption = 1.5;
    static constexpr double kFailedFollowReconciliationDelay = 0.05;

    static std::shared_ptr<LayoutManagerCrossLayerActivation> make(Services services);

    // Model queue: the switch focus on this window asks for, if any.
    std::optional<CrossLayerActivationRequest> crossLayerActivationRequest(const ManagedWindow& focused, const DesktopProfile& profile) const;
    // Any thread: queues the switch and returns at once.
    void scheduleCrossLayerActivation(const CrossLayerActivationRequest& request);
    // On the layer-activation queue, never the model queue: whether the
    // switch was made.
    bool performCrossLayerActivation(const CrossLayerActivationRequest& request, bool retryingStale);
    // A window a rule opened in a back layer brings that layer forward; when
    // it cannot, a layer-hiding pass follows shortly.
    void followRulePlacedWindow(const CrossLayerActivationRequest& request);

private:
    explicit LayoutManagerCrossLayerActivation(Services services) : services_(std::move(services)) {}
    // Runs the switch on the layer-activation queue unless the manager is
    // gone or the model shutting down.
    void enqueue(const CrossLayerActivationRequest& request, bool followsRule);
    bool dropped(const CrossLayerActivationRequest& request, const std::string& reason) const;

    Services services_;
};

}  // namespace corvane
