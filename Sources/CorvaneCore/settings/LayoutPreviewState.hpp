#pragma once

// What the WorkArea preview shows and how it follows the mouse and the
// arrow keys, without its widget: the rectangles of one layout inside a
// drawing area inset from the view's bounds, the selected WorkArea, and the
// move and resize gestures (snapped to whole percents, never onto another
// WorkArea). The widget draws from it and forwards its events in view
// coordinates (y grows downward). Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class LayoutPreviewState {
public:
    static constexpr double kDrawingInset = 12;
    static constexpr double kWorkAreaInset = 3;
    static constexpr double kHandleSize = 8;
    static constexpr double kHandleOffset = 10;
    static constexpr double kHandleZoneGrowth = 5;
    static constexpr double kMinimumRatio = 0.05;
    static constexpr std::uint32_t kLeftArrow = 123;
    static constexpr std::uint32_t kRightArrow = 124;
    static constexpr std::uint32_t kDownArrow = 125;
    static constexpr std::uint32_t kUpArrow = 126;

    enum class DragMode { move, resize };

    const std::vector<WorkAreaDefinition>& workAreas() const { return workAreas_; }
    void setWorkAreas(std::vector<WorkAreaDefinition> workAreas);
    std::optional<std::int64_t> selectedWorkAreaID() const { return selectedWorkAreaID_; }
    void setSelectedWorkAreaID(std::optional<std::int64_t> id);
    // Shown in place of the WorkAreas; setting it asks for no redraw.
    std::optional<std::string> message;
    bool isEditable = true;

    // Called when an edit gesture or an arrow step ends, with the whole list.
    std::function<void(const std::vector<WorkAreaDefinition>&)> onWorkAreasChanged;
    // Called when the selection or the selected WorkArea's rectangle changes.
    std::function<void(std::optional<std::int64_t>)> onSelectionChanged;
    // The widget redraws.
    std::function<void()> onNeedsDisplay;

    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    Rect bounds() const { return bounds_; }
    Rect drawingArea() const;
    Rect frameFor(const WorkAreaDefinition& workArea) const;
    // The drawn handle of the selected WorkArea of an editable view.
    Rect handleRect(const WorkAreaDefinition& workArea) const;
    // What the view draws centred in the drawing area instead of WorkAreas:
    // the message, "No WorkAreas" for an empty list, else none.
    std::optional<std::string> centredText() const;
    // "WorkArea <number>\n<w>% × <h>%", numbered in reading order.
    std::string label(const WorkAreaDefinition& workArea) const;

    void mouseDown(Point point);
    void mouseDragged(Point point);
    void mouseUp();
    // True when the key was taken (an arrow key of an editable view with a
    // selected WorkArea); anything else goes on to the default handling.
    bool keyDown(std::uint32_t keyCode, bool shift);

    std::optional<DragMode> dragMode() const { return dragMode_; }

private:
    void needsDisplay() const;
    void reportSelection() const;
    void replace(const WorkAreaDefinition& candidate);

    std::vector<WorkAreaDefinition> workAreas_;
    std::optional<std::int64_t> selectedWorkAreaID_;
    Rect bounds_;
    std::optional<DragMode> dragMode_;
    std::optional<Point> dragStart_;
    std::optional<WorkAreaDefinition> originalArea_;
};

// A ratio as a whole percentage (halves away from zero), clamped to what an
// integer holds, so that any double typed into the JSON text can be shown.
std::string layoutPreviewPercent(double ratio);
// The ratio snapped to a whole percent.
double layoutPreviewSnap(double ratio);

}  // namespace corvane
