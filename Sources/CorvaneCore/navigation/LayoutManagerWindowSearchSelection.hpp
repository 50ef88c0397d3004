#pragma once

// Bringing forward a window-search result of the current Desktop: a window
// of the active layer is selected as a click on its stack chip selects it;
// one of a back layer switches the Desktop to that layer first, which then
// focuses it; an unmanaged one is focused directly and the focus verified.
// Also the back-layer switch that the other Desktop's navigation and its
// arrival use. Main thread (or any thread but the model queue, which the
// selection waits on).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class AccessibilityWindowController;
class AppLog;
class DesktopProfile;
class DesktopTrackingLayoutOperations;
class ExplicitLayoutController;
class LayoutManagerLayerCommands;
class LayoutManagerLayerNotices;
class LayoutModelAccess;
class ManagedWindow;
class ModelLaunchArbitration;
class WorkspaceModelRuntime;

class LayoutManagerWindowSearchSelection : public std::enable_shared_from_this<LayoutManagerWindowSearchSelection> {
public:
    using SelectStackHUDItem = std::function<std::string(const StackHUDItem& item, std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID)>;
    // The current Desktop's unmanaged standard windows, on the model queue.
    using UnmanagedSearchWindows = std::function<std::vector<std::shared_ptr<ManagedWindow>>(const DesktopProfile& profile)>;

    struct Services {
        std::weak_ptr<LayoutModelAccess> layoutManager;
        std::shared_ptr<WorkspaceModelRuntime> runtime;
        AccessibilityWindowController& accessibility;
        std::shared_ptr<ExplicitLayoutController> explicitController;
        // The stack bar's chip selection, one explicit operation of its own.
        SelectStackHUDItem selectStackHUDItem;
        std::shared_ptr<LayoutManagerLayerCommands> layerCommands;
        std::shared_ptr<LayoutManagerLayerNotices> notices;
        std::shared_ptr<ModelLaunchArbitration> launchArbiter;
        DesktopTrackingLayoutOperations& desktopTracking;
        // Absent: unmanaged results cannot be selected.
        UnmanagedSearchWindows unmanagedSearchWindows;
        const AppLog& log;
    };

    static constexpr double kUnmanagedFocusTimeout = 0.5;
    static constexpr double kFailedSwitchReconciliationDelay = 0.5;

    static std::shared_ptr<LayoutManagerWindowSearchSelection> make(Services services);

    // The message, or throws: CommandPaletteSessionError desktopChanged when
    // the Desktop changed since the search, DesktopProfileError without a
    // selected Space, and what the selection itself throws.
    std::string selectDesktopWindowSearchItem(const DesktopWindowSearchItem& item);
    // "Focused <application>." once the system reports the window focused.
    std::string selectUnmanagedSearchWindow(const DesktopWindowSearchItem& item);
    // Any thread: queues the switch on the layer-activation queue and
    // returns at once. A switch that fails is traced under the event name
    // and followed by a layer-hiding pass; nothing is shown.
    void activateFindWindowsBackLayer(const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID, const std::string& failureEvent);

private:
    explicit LayoutManagerWindowSearchSelection(Services services) : services_(std::move(services)) {}

    // On the model queue: the current profile, checked against the item's Desktop.
    std::shared_ptr<DesktopProfile> currentProfile(const std::string& expectedNativeSpaceID) const;
    std::string focusUnmanagedWindow(const DesktopWindowSearchItem& item, FocusTransitionID transition, const ExplicitWorkspaceOperationCapability& capability);
    void runBackLayerSwitch(const Uuid& layerID, const std::string& nativeSpaceID, const Uuid& trackingID, const std::string& failureEvent);

    Services services_;
};

}  // namespace corvane
