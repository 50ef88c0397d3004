#pragma once

// Preparing a Desktop the user is being taken to so that, once shown, it
// presents the chosen window: a window of its active layer becomes the
// selected WorkArea's focused entry at once (one committed focus change);
// one of a back layer leaves an arrival pending for 3.5 s, which the Space
// change onto that Desktop consumes by switching to the layer and focusing
// the window. A check 0.2 s after the deadline hides the window again when
// the Desktop was never reached but the window, hidden by its layer, came
// out of the Dock meanwhile.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/navigation/CrossDesktopWindowTarget.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class LayoutModelAccess;
class ManagementStateController;

class LayoutManagerBackLayerArrival : public std::enable_shared_from_this<LayoutManagerBackLayerArrival> {
public:
    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<ManagementStateController> managementState;
        // Starts the layer switch on arrival (the selection's back-layer
        // switch): layer, Desktop, window to focus, failure event.
        std::function<void(const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID, const std::string& failureEvent)>
            activateBackLayer;
        const AppLog& log;
    };

    static constexpr double kArrivalLifetime = 3.5;
    static constexpr double kUnarrivedCheckDelay = kArrivalLifetime + 0.2;

    static std::shared_ptr<LayoutManagerBackLayerArrival> make(Services services);

    // Enters the model queue; not to be called on it. A Desktop that is not
    // loaded, or a window that left its WorkArea, stages nothing and keeps
    // an earlier arrival.
    void stageDesktopArrival(const CrossDesktopWindowTarget& target);
    // Any thread: an arrival for that Desktop whose deadline has not passed.
    bool hasPendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID) const;
    // Any thread: takes that Desktop's arrival (at most once) and starts its
    // layer switch; another Desktop's stays pending.
    void consumePendingBackLayerArrival(const std::optional<std::string>& nativeSpaceID);

private:
    explicit LayoutManagerBackLayerArrival(Services services) : services_(std::move(services)) {}

    void stageOnModelQueue(const CrossDesktopWindowTarget& target);
    void scheduleUnarrivedBackLayerTargetCheck(const PendingBackLayerArrival& arrival);
    // On the model queue.
    void hideUnarrivedBackLayerTarget(const PendingBackLayerArrival& arrival);
    double now() const;

    Services services_;
};

}  // namespace corvane
