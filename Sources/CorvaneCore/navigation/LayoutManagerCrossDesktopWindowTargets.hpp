#pragma once

// The workspace model's side of taking the user to another Desktop's
// window: resolving the search result against the Space list and the
// Desktop's layers, preparing its window to come forward when its
// application is activated, and handing staging and layer switches to the
// arrival and the selection.

#include <memory>

#include "CorvaneCore/navigation/CrossDesktopWindowTargets.hpp"

namespace corvane {

class AccessibilityWindowController;
class LayoutManagerBackLayerArrival;
class LayoutManagerWindowSearchSelection;
class WorkspaceModelRuntime;

class LayoutManagerCrossDesktopWindowTargets final : public CrossDesktopWindowTargets {
public:
    struct Services {
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<LayoutManagerBackLayerArrival> arrival;
        std::shared_ptr<LayoutManagerWindowSearchSelection> selection;
    };

    explicit LayoutManagerCrossDesktopWindowTargets(Services services) : services_(std::move(services)) {}

    CrossDesktopWindowTarget crossDesktopWindowTarget(const DesktopWindowSearchItem& item) override;
    void stageDesktopArrival(const CrossDesktopWindowTarget& target) override;
    // The window becomes its application's main window and is raised, so
    // the application comes forward with it; failures are ignored.
    void prepareActivation(const CrossDesktopWindowTarget& target) override;
    std::string focusBackLayerWindowOnVisibleDesktop(const CrossDesktopWindowTarget& target) override;

private:
    CrossDesktopWindowTarget resolveOnModelQueue(const DesktopWindowSearchItem& item) const;

    Services services_;
};

}  // namespace corvane
