#pragma once

// Everything the palette's content view shows for one state of the model,
// decided without a display: which parts are visible at the level, the
// window-count badge, the placeholder, the rows with the headers that start
// their sections (or the empty-state text), the selection and the context
// pane, and the panel's size and frame. The panel keeps the height of the
// unfiltered root list while the user types, so the view remembers that
// measure between renders and hands it back in. Frames are screen
// coordinates, origin bottom-left.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/palette/CommandPaletteDescriptor.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvanePlatform/Geometry.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane {

inline constexpr double kCommandPaletteWidth = 750;
inline constexpr double kCommandPaletteMinimumHeight = 475;
inline constexpr double kCommandPaletteContextWidth = 260;
inline constexpr double kCommandPaletteHeaderHeight = 54;
// Rows measured for the root list's height.
inline constexpr std::size_t kCommandPaletteMeasuredRootRows = 12;

struct CommandPaletteRenderEnvironment {
    // The window the view sits in; none when it is in no window.
    std::optional<Rect> windowFrame{};
    // The visible frame of the window's screen, else of the main screen.
    std::optional<Rect> visibleFrame{};
    std::int64_t maximumVisibleWindowResults = 0;
    // The root list's height remembered from an earlier render.
    std::optional<double> commandRowsHeight{};
};

struct CommandPaletteRenderRow {
    CommandPaletteDescriptor descriptor;
    // The section title when a header goes just above this row.
    std::optional<std::string> sectionHeader{};
    std::optional<LayoutDefinition> layout{};
    bool isSelected = false;
};

struct CommandPaletteRenderPlan {
    bool showsSearchField = true;
    bool showsWindowCountBadge = false;
    bool showsContext = false;
    bool showsDiagram = true;
    bool showsWindowMap = false;
    std::string windowCountText;
    std::string windowCountAccessibilityLabel;
    std::string placeholder;

    double windowListHeight = 0;
    std::optional<double> commandRowsHeight{};
    Size size{};
    double resultsWidth = 0;
    // Where the window goes; none when the view is in no window.
    std::optional<Rect> windowFrame{};

    std::vector<CommandPaletteRenderRow> rows;
    // Shown in place of rows when there are none.
    std::optional<std::string> emptyStateText{};
    // The row to scroll into view, when the selection is in range.
    std::optional<std::size_t> selectedRow{};

    std::optional<CommandPaletteAction> diagramAction{};
    std::optional<LayoutDefinition> diagramLayout{};
    std::string contextTitle;
    std::string contextDescription;
};

CommandPaletteRenderPlan commandPaletteRenderPlan(const CommandPaletteModel& model, const CommandPaletteRenderEnvironment& environment);

// The screen a window is on: the one it overlaps most; when it overlaps
// none (or there is no window), the main screen.
std::optional<ScreenDescription> commandPaletteWindowScreen(const std::optional<Rect>& windowFrame, const std::vector<ScreenDescription>& screens,
                                                            const std::optional<ScreenDescription>& mainScreen);

}  // namespace corvane
