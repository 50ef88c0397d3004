#pragma once

// The persistent overlay windows, one record per display: the overlay of
// the presented Desktop (outlines, focus indicator, stack bar), the
// background behind application windows that marks empty WorkAreas, and
// the panel over the stack bar that takes its clicks and drags. Other
// visible Desktops show their empty-WorkArea backgrounds on their own
// displays. Pointer hover over an integrated stack bar is tracked with
// pointer-moved monitors that exist only while such a bar is presented.
// Main thread only; delayed work and monitor events hold the host weakly.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/overlays/OverlayPersistentHosting.hpp"
#include "CorvaneCore/overlays/OverlayWindow.hpp"
#include "CorvanePlatform/Input.hpp"

namespace corvane {

class AccessibilityDisplayPreferences;
class AppLog;
class DispatchQueue;
class PlaceholderOverlayModel;
class StackBarHosting;
class StackHUDInteraction;
class WorkHandle;

// What every overlay host is made with.
struct OverlayHostEnvironment {
    std::shared_ptr<DispatchQueue> mainQueue;
    std::shared_ptr<OverlayWindowFactory> windows;
    // The pointer-moved monitors of an integrated stack bar.
    std::shared_ptr<InputServices> input;
    // The pointer in screen coordinates (origin bottom-left); none when unknown.
    std::function<std::optional<Point>()> pointerLocation;
    // Traces of the stack bar's gestures; must outlive the hosts.
    const AppLog* log = nullptr;
    // A fresh token for each stack bar drag session.
    std::function<std::string()> makeDragToken;
    // The visible frame (without menu bar and dock) of the screen holding a
    // point, which the resize control's tooltip stays inside; none when unknown.
    std::function<std::optional<Rect>(Point)> visibleFrameAt;
    // Reduce motion: the overlays then take every change at once. Absent:
    // motion is not reduced.
    std::shared_ptr<const AccessibilityDisplayPreferences> displayPreferences{};
};

class OverlayPersistentHost final : public OverlayPersistentHosting, public std::enable_shared_from_this<OverlayPersistentHost> {
public:
    // The three windows of one display and their views.
    struct Record {
        std::shared_ptr<OverlayWindow> window;
        std::shared_ptr<PlaceholderOverlayModel> view;
        std::shared_ptr<OverlayWindow> interactionPanel;
        std::shared_ptr<StackHUDInteraction> interaction;
        std::shared_ptr<OverlayWindow> backgroundWindow;
        std::shared_ptr<PlaceholderOverlayModel> backgroundView;
        // A drag session's drop targets, in the interaction's order.
        std::vector<std::shared_ptr<OverlayWindow>> dropTargetWindows;
        // The resize control's tooltip, made on first use and then reused.
        std::shared_ptr<OverlayWindow> tooltipWindow;
        std::shared_ptr<OverlayTooltipViewState> tooltipView;

        // Mirrors the overlay's snapshot into the background window, shown
        // only while some WorkArea is empty.
        void updateBackground();
    };

    explicit OverlayPersistentHost(OverlayHostEnvironment environment);
    ~OverlayPersistentHost() override;

    void apply(const OverlayRenderSnapshot& renderSnapshot, const OverlayScreenResolution& resolution,
               OverlayWindowCollectionBehavior collectionBehavior, const AppearanceSettings& appearance, bool revealsStackBar,
               double duration) override;
    void hidePersistent() override;
    void replaceBackgrounds(const std::vector<OverlayPersistentHostBackground>& backgrounds, const AppearanceSettings& appearance) override;
    void validateBackgrounds() override;
    void updateCutoutFrames(const std::vector<Rect>& frames) override;

    std::optional<OverlayScreenResolution> currentResolution() const override;
    std::optional<OverlayWindowCollectionBehavior> currentCollectionBehavior() const override;
    bool hasVisiblePresentation() const override;

    void setResizing(bool isResizing) override;
    void setOnResizeControl(ResizeControlHandler handler) override { onResizeControl_ = std::move(handler); }
    void setOnStackBarSelection(StackBarSelectionHandler handler) override { onStackBarSelection_ = std::move(handler); }
    void setOnStackBarReorder(StackBarReorderHandler handler) override { onStackBarReorder_ = std::move(handler); }
    void setOnStackBarMove(StackBarMoveHandler handler) override { onStackBarMove_ = std::move(handler); }
    void setLoadDragDestinations(DragDestinationsLoader loader) override { loadDragDestinations_ = std::move(loader); }

    // Read by tests and the windows' owner.
    const std::map<std::uint32_t, std::shared_ptr<Record>>& records() const { return records_; }
    std::optional<std::uint32_t> visibleDisplayID() const { return visibleDisplayID_; }
    bool hasHoverMonitors() const { return globalHoverMonitor_.has_value() || localHoverMonitor_.has_value(); }
    // The pointer moved (a monitor's event).
    void updatePointerHover();

private:
    std::shared_ptr<Record> record(const OverlayScreenResolution& resolution);
    std::shared_ptr<Record> makeRecord(const OverlayScreenResolution& resolution);
    void connectInteraction(const std::shared_ptr<Record>& record);
    void connectStackBarRegion(const std::shared_ptr<Record>& record);
    void loadDestinations(const std::shared_ptr<Record>& record);
    void updateDropTargetWindows(Record& record);
    void updateTooltipWindow(Record& record, bool shown);
    void applyBackgrounds(const AppearanceSettings& appearance);
    bool backgroundIsShownAsIs(const Record& record, const OverlayPersistentHostBackground& background, const AppearanceSettings& appearance) const;
    // Answers whether the monitors were installed just now.
    bool updateHoverMonitors(bool enabled);
    void cancelHideWorkItem();
    void orderOutWindows(std::uint32_t displayID);

    OverlayHostEnvironment environment_;
    ResizeControlHandler onResizeControl_;
    bool isResizing_ = false;
    StackBarSelectionHandler onStackBarSelection_;
    StackBarReorderHandler onStackBarReorder_;
    StackBarMoveHandler onStackBarMove_;
    DragDestinationsLoader loadDragDestinations_;
    std::optional<EventMonitorToken> globalHoverMonitor_;
    std::optional<EventMonitorToken> localHoverMonitor_;
    std::map<std::uint32_t, std::shared_ptr<Record>> records_;
    std::optional<std::uint32_t> visibleDisplayID_;
    std::shared_ptr<WorkHandle> hideWorkItem_;
    std::vector<Rect> cutoutFrames_;
    std::map<std::uint32_t, OverlayPersistentHostBackground> backgrounds_;
};

}  // namespace corvane
