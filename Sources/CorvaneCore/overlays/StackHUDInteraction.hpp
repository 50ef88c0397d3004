#pragma once

// Pointer input over the stack bar, as the interaction panel receives it:
// a short press selects a window, a drag along the bar reorders the stack,
// and a drag out of the bar starts a drag session whose item can be
// dropped on another WorkArea's drop target. The panel's view feeds the
// events in (global points, origin bottom-left) and shows what this model
// says: whether to begin a drag session and with which token, the drop
// targets to put up, and the resize control's tooltip. A drop counts only
// for this view's own current session, by its token, outside every
// excluded window. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/StackBarPosition.hpp"
#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/StackHUDReorderRequest.hpp"

namespace corvane {

class AppLog;
class DispatchQueue;
class WorkHandle;

// The private drag type whose data is the drag session's token.
inline constexpr const char* kStackHUDPasteboardType = "com.halvorne.stack-hud-window";

// The tooltip of the resize control (global rectangle), beside the bar's
// edge and kept 4 points inside the visible frame.
Rect stackHUDTooltipFrame(const Rect& control, double width, StackBarPosition position, const Rect& visibleFrame);

class StackHUDInteraction {
public:
    static constexpr double kDragThreshold = 5;
    static constexpr double kTooltipDelay = 0.45;
    static constexpr double kTooltipHeight = 28;

    struct Callbacks {
        std::function<std::optional<StackHUDReorderRequest>(std::optional<Point>, const std::optional<StackHUDDragContext>&)> onReorderPreview;
        std::function<void(const StackHUDReorderRequest&)> onReorder;
        std::function<void(bool)> onHover;
        std::function<void()> onPointerActivity;
        std::function<void(Point)> onClick;
        std::function<std::optional<StackHUDDragContext>(Point)> dragContext;
        std::function<void(bool)> onDragStateChanged;
        std::function<bool(const StackHUDMoveRequest&)> onMove;
        // The drop targets were put up, replaced or taken down.
        std::function<void()> onDropTargetsChanged;
        // The resize control's tooltip is to show (after its delay) or to go.
        std::function<void(bool)> onTooltipShownChanged;
    };

    // What a drag this view did not start, or started under another token,
    // looks like to the drop handlers.
    struct DragInfo {
        bool sourceIsThisView = false;
        std::optional<std::string> token;
        Point location;
        bool hasDestinationWindow = true;
    };

    struct DropTarget {
        OverlayRenderWorkArea workArea;
        // "Move Editor to WorkArea 2".
        std::string label;
        bool isTargeted = false;
        friend bool operator==(const DropTarget&, const DropTarget&) = default;
    };

    StackHUDInteraction(const AppLog& log, std::shared_ptr<DispatchQueue> mainQueue, std::function<std::string()> makeToken);
    ~StackHUDInteraction();

    Callbacks callbacks;

    // Pointer events; `hasWindow` is false while the panel is not on screen.
    void mouseEntered(Point global);
    void mouseMoved(Point global);
    void mouseExited(Point global, bool panelContainsPointer);
    void mouseDown(Point global, bool hasWindow);
    // The token of a drag session to begin now, if this move starts one.
    std::optional<std::string> mouseDragged(Point global, bool hasWindow);
    void mouseUp(Point global, bool hasWindow, bool panelContainsRelease);

    // The bar itself as the drop destination of its own session: whether a
    // drop there now would move (reorder).
    bool barDragUpdated(const DragInfo& info);
    void barDragExited();
    bool barPerformDrop(const DragInfo& info);

    // A drop target (by index into `dropTargets()`).
    bool targetDragEntered(std::size_t target, const DragInfo& info);
    bool targetDragUpdated(std::size_t target, const DragInfo& info);
    void targetDragExited(std::size_t target);
    bool targetPrepareDrop(std::size_t target, const DragInfo& info);
    bool targetPerformDrop(std::size_t target, const DragInfo& info);

    // The drag session ended; `operation` 16 when it moved, 0 otherwise.
    void dragSessionEnded(int operation, Point end, bool panelContainsEnd);
    void cancelDragTargets();

    // The destinations loaded for the current pointer (a newer list replaces the targets).
    void setDestinations(std::vector<OverlayRenderWorkArea> destinations);

    // The resize control in global coordinates, its text and the bar's edge.
    void configureResizeTooltip(std::optional<Rect> control, const std::string& text, StackBarPosition position);
    void updateTooltip(Point global, bool windowVisible);
    bool isTooltipShown() const { return tooltipShown_; }
    const std::string& tooltipText() const { return tooltipText_; }
    std::optional<Rect> tooltipControl() const { return tooltipRect_; }
    StackBarPosition tooltipPosition() const { return tooltipPosition_; }

    const std::vector<DropTarget>& dropTargets() const { return dropTargets_; }
    const std::optional<std::string>& dragToken() const { return dragToken_; }
    // What the running drag session carries; none without a session.
    const std::optional<StackHUDDragContext>& sessionContext() const { return targetContext_; }
    bool isPressed() const { return pressedPoint_.has_value(); }
    bool hasDragged() const { return hasDragged_; }

private:
    std::optional<StackHUDReorderRequest> barRequest(const DragInfo& info);
    bool acceptsDrop(const DropTarget& target, const DragInfo& info) const;
    bool ownsDrag(const DragInfo& info) const;
    void showDropTargets();
    void hideTooltip();
    void filterForPress(StackHUDDragContext& context) const;
    void trace(std::string_view event, const std::string& key, const std::string& value) const;

    const AppLog& log_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::function<std::string()> makeToken_;
    std::shared_ptr<StackHUDInteraction*> self_;
    std::optional<Point> pressedPoint_;
    std::optional<StackHUDDragContext> pressedContext_;
    // The context the drop targets were put up for, kept for the whole session.
    std::optional<StackHUDDragContext> targetContext_;
    bool hasDragged_ = false;
    std::optional<std::string> dragToken_;
    std::optional<std::vector<OverlayRenderWorkArea>> cachedDestinations_;
    std::vector<DropTarget> dropTargets_;
    std::optional<Rect> tooltipRect_;
    std::string tooltipText_;
    StackBarPosition tooltipPosition_ = StackBarPosition::bottom;
    std::shared_ptr<WorkHandle> tooltipTask_;
    bool tooltipIsHovered_ = false;
    bool tooltipShown_ = false;
};

}  // namespace corvane
