#pragma once

// The windows of resize mode as the palette controller drives them: the
// outline around the edited WorkArea, the edit guide, one handle and one
// divider strip per edge, the backdrop over the display and one tile per
// WorkArea. Each is a frameless tool window that never activates the
// application; the controller decides every frame, state and order, the Qt
// windows in palette/ui only carry it out. Stacking, bottom to top: outline,
// backdrop and tiles (level 3); guide and handles (level 4); dividers (5).
// Handles and the outline let the mouse through. Frames are screen
// coordinates, origin bottom left. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaEditPlanner.hpp"
#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class ResizeModeWindow {
public:
    virtual ~ResizeModeWindow() = default;

    virtual Rect frame() const = 0;
    // Animated: moves there with an ease-out over the system's short default.
    virtual void setFrame(const Rect& frame, bool animated) = 0;
    // In front within its level, whichever application is active.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    virtual double alpha() const = 0;
    virtual void setAlpha(double alpha) = 0;
    virtual void animateAlpha(double target, double seconds) = 0;
};

struct ResizeModeGuideCallbacks {
    std::function<void(const WorkAreaEditAction& action)> onEdit;
    std::function<void()> onConfirm;
    std::function<void()> onCancel;
};

// The edit guide: title, dimensions, hint, and the split, merge, Remove,
// Cancel and Done buttons. It takes the keyboard when made key.
class ResizeModeGuideWindow : public ResizeModeWindow {
public:
    virtual void setCallbacks(ResizeModeGuideCallbacks callbacks) = 0;
    // Also puts "Preview" back into the hint (its tool tip stays).
    virtual void configure(const ResizeModeGuideContent& content) = 0;
    virtual void setDimensionsText(const std::string& text) = 0;
    // A refused step or edit explains itself here: the hint's text and tool tip.
    virtual void showHint(const std::string& text) = 0;
    virtual void makeKey() = 0;
};

class ResizeModeHandleWindow : public ResizeModeWindow {
public:
    virtual bool isContracting() const = 0;
    // Shows the key letter and arrow of the mode; the arrow fades over
    // when `animated` (and the system does not reduce motion).
    virtual void setContracting(bool contracting, bool animated) = 0;
};

class ResizeModeTileWindow : public ResizeModeWindow {
public:
    virtual void setTile(bool selected, std::optional<std::int64_t> displayNumber, const std::string& accessibilityLabel) = 0;
};

// Answers true when the mouse-down at the screen point was taken and must
// reach no window.
using ResizeModeMouseDownFilter = std::function<bool(const Point& point)>;

struct ResizeModeWindowFactory {
    std::function<std::unique_ptr<ResizeModeWindow>(const OverlayColor& accent)> makeOutline;
    std::function<std::unique_ptr<ResizeModeGuideWindow>(const OverlayColor& accent)> makeGuide;
    std::function<std::unique_ptr<ResizeModeHandleWindow>(WorkAreaFocusDirection direction, const OverlayColor& accent)> makeHandle;
    // `onDrag` gets the screen point the divider's centre line is dragged to.
    std::function<std::unique_ptr<ResizeModeWindow>(WorkAreaFocusDirection direction, std::function<void(Point)> onDrag)> makeDivider;
    std::function<std::unique_ptr<ResizeModeWindow>()> makeBackdrop;
    std::function<std::unique_ptr<ResizeModeTileWindow>(std::int64_t workAreaID, std::function<void()> onSelect)> makeTile;
    // Mouse-downs anywhere in this application's windows; at most one filter.
    std::function<void(ResizeModeMouseDownFilter filter)> installLocalMouseDownFilter;
    std::function<void()> removeLocalMouseDownFilter;
};

}  // namespace corvane
