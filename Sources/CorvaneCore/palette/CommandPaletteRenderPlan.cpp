/*
 * Turns the model's state and the window's surroundings into one plan of values, keeping no state
 * between calls. The level decides which panes show, the list heights and the visible frame's
 * limits give the size and window frame, and the visible commands become rows. Order matters:
 * counts and heights are taken before the commands are moved into the rows, and the context pane
 * is filled last because it reads the finished rows and the selection.
 */
#include "CorvaneCore/palette/CommandPaletteRenderPlan.hpp"

#include <algorithm>

#include "CorvaneCore/model/UserText.hpp"
#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"

namespace corvane {

namespace {

using PaletteLevel = CommandPaletteModel::Level;

// Room the panel keeps to its screen's visible edges.
constexpr double kPaletteScreenMargin = 20;
// Caps the height when no visible frame is known.
constexpr double kPaletteUnboundedHeightLimit = 860;
// The search header and the list's insets around the rows.
constexpr double kPaletteListChrome = 70;
// Bounds on how many window rows count towards the panel's height, whatever limit the caller
// passes.
constexpr std::int64_t kPaletteMeasuredWindowResultsMin = 8;
constexpr std::int64_t kPaletteMeasuredWindowResultsMax = 18;

// The defaults are also what a level outside the switch below gets.
struct PaletteLevelLook {
    bool showsContext = false;
    bool showsDiagram = true;
    bool showsWindowMap = false;
    bool narrowsResults = false;
    const char* placeholder = "";
};

// The braces fill the fields by position, so a new or moved field in PaletteLevelLook means
// revisiting every row here.
PaletteLevelLook paletteLevelLook(PaletteLevel level) {
    switch (level) {
    case PaletteLevel::root: return {false, true, false, false, "Search commands\u2026"};
    case PaletteLevel::layouts: return {true, true, false, true, "Layout\u2026"};
    case PaletteLevel::windows: return {true, false, true, true, "Search windows on all desktops\u2026"};
    case PaletteLevel::layers:
    case PaletteLevel::moveToLayer: return {false, true, false, false, "Layer\u2026"};
    }
    return {};
}

// A pending request takes precedence over any count. Otherwise an empty query gives the total,
// such as "1 window", and a typed one gives "3 of 12".
void paletteFillWindowCount(CommandPaletteRenderPlan& plan, const CommandPaletteModel& model, std::size_t visibleCount, bool queryIsEmpty) {
    const std::size_t total = model.windowResults.size();
    if (model.windowSearchRequestID) {
        plan.windowCountText = "Searching\u2026";
        plan.windowCountAccessibilityLabel = "Searching windows on all desktops";
    } else if (queryIsEmpty) {
        plan.windowCountText = std::to_string(total) + (total == 1 ? " window" : " windows");
        plan.windowCountAccessibilityLabel = plan.windowCountText;
    } else {
        plan.windowCountText = std::to_string(visibleCount) + " of " + std::to_string(total);
        plan.windowCountAccessibilityLabel = plan.windowCountText + " windows match your search";
    }
}

double paletteWindowListHeight(const CommandPaletteModel& model, std::int64_t maximumVisibleResults) {
    // A limit of 5 measures up to 8 rows and one of 30 up to 18. The lower bound also keeps a
    // negative limit from wrapping in the cast to size_t.
    const auto measured = std::max(std::min(maximumVisibleResults, kPaletteMeasuredWindowResultsMax), kPaletteMeasuredWindowResultsMin);
    // Counts the unfiltered results, so typing a query does not change the height.
    const auto count = std::min<std::size_t>(model.windowResults.size(), static_cast<std::size_t>(measured));
    double height = kPaletteListChrome;
    for (std::size_t index = 0; index < count; ++index) {
        height += model.windowSubtitle(model.windowResults[index]) ? kCommandPaletteTwoLineRowHeight : kCommandPaletteSingleLineRowHeight;
    }
    return height;
}

// Root and windows grow with their lists and the other levels stay at the minimum. Root rows of
// 500 give 570 with the chrome, while rows of 300 give 370 and are raised to 475.
double paletteDesiredHeight(PaletteLevel level, const std::optional<double>& commandRowsHeight, double windowListHeight) {
    switch (level) {
    case PaletteLevel::root:
        return commandRowsHeight ? std::max(*commandRowsHeight + kPaletteListChrome, kCommandPaletteMinimumHeight) : kCommandPaletteMinimumHeight;
    case PaletteLevel::windows: return std::max(windowListHeight, kCommandPaletteMinimumHeight);
    default: return kCommandPaletteMinimumHeight;
    }
}

// Keeps the old frame's horizontal centre and top edge; inside the visible
// frame's margins when there is one, the lower bounds winning.
Rect paletteWindowFrame(const Rect& old, Size size, const std::optional<Rect>& visibleFrame) {
    // Half the width difference goes to each side: from 750 to 710 wide, x moves right by 20. With
    // the top edge at 800 and a height of 475, y is 325.
    double x = old.minX() + (old.width() - size.width) / 2;
    double y = old.maxY() - size.height;
    if (visibleFrame) {
        x = std::max(std::min(x, visibleFrame->maxX() - size.width - kPaletteScreenMargin), visibleFrame->minX() + kPaletteScreenMargin);
        y = std::max(std::min(y, visibleFrame->maxY() - size.height - kPaletteScreenMargin), visibleFrame->minY() + kPaletteScreenMargin);
    }
    return Rect(x, y, size.width, size.height);
}

void paletteFillRows(CommandPaletteRenderPlan& plan, std::vector<CommandPaletteDescriptor> visible, const CommandPaletteModel& model) {
    const bool headed = model.level() != PaletteLevel::windows;
    for (std::size_t index = 0; index < visible.size(); ++index) {
        CommandPaletteRenderRow row;
        // A header starts wherever the section differs from the row before, so a section that
        // comes back later gets a second header. The windows level has none.
        if (headed && (index == 0 || visible[index].section != visible[index - 1].section)) {
            row.sectionHeader = command_palette_view::sectionTitle(visible[index].section);
        }
        // Reads the descriptor, so it must come before the move below.
        row.layout = command_palette_view::layoutDefinition(visible[index], model.snapshot());
        // Compared as signed numbers, so a negative selection marks no row.
        row.isSelected = static_cast<std::int64_t>(index) == model.selectedIndex;
        row.descriptor = std::move(visible[index]);
        plan.rows.push_back(std::move(row));
    }
}

std::string paletteEmptyStateText(const CommandPaletteModel& model) {
    // The pending search is tested first, so its text wins even while the snapshot is loading.
    if (model.windowSearchRequestID) return "Searching windows on all desktops\u2026";
    if (model.snapshot().isLoading) return "Loading\u2026";
    return model.level() == PaletteLevel::windows ? "No matching windows on any desktop" : "No matching commands";
}

// Where a window result sits: "Main · WorkArea 2", "Unmanaged window".
std::string paletteWindowPlace(const DesktopWindowSearchItem& item, bool showsLayerNames) {
    // The display number is preferred to the ID, but without a WorkArea ID the window is unmanaged
    // even if it has a display number.
    std::string place = item.workAreaID ? "WorkArea " + std::to_string(item.displayNumber.value_or(*item.workAreaID)) : "Unmanaged window";
    if (showsLayerNames && item.layerName) place = *item.layerName + " \u00B7 " + place;
    return place;
}

void paletteFillContext(CommandPaletteRenderPlan& plan, const CommandPaletteModel& model) {
    // Points into the plan's rows, so nothing may add or remove rows while it is in use.
    const CommandPaletteDescriptor* selected = plan.selectedRow ? &plan.rows[*plan.selectedRow].descriptor : nullptr;
    if (selected) {
        plan.diagramAction = selected->action;
        plan.diagramLayout = command_palette_view::layoutDefinition(*selected, model.snapshot());
    }
    plan.contextTitle = selected ? selected->title : "No commands";
    plan.contextDescription = command_palette_view::contextText(selected, model.snapshot());
    // On the windows level the title becomes the active layout's and the description the selected
    // window's place, or empty when no window is selected.
    if (model.level() != PaletteLevel::windows) return;
    plan.contextTitle = model.snapshot().activeLayoutTitle;
    const auto* window = selected ? std::get_if<command_palette_action::SelectWindow>(&selected->action) : nullptr;
    plan.contextDescription = window ? paletteWindowPlace(window->item, model.showsWindowLayerNames()) : "";
}

}  // namespace

CommandPaletteRenderPlan commandPaletteRenderPlan(const CommandPaletteModel& model, const CommandPaletteRenderEnvironment& environment) {
    CommandPaletteRenderPlan plan;
    auto visible = model.visibleCommands();
    const PaletteLevel level = model.level();
    // A query of only spaces or newlines counts as empty.
    const bool queryIsEmpty = trimmingWhitespaceAndNewlines(model.query).empty();

    const auto look = paletteLevelLook(level);
    plan.showsWindowCountBadge = level == PaletteLevel::windows;
    if (plan.showsWindowCountBadge) paletteFillWindowCount(plan, model, visible.size(), queryIsEmpty);
    plan.showsContext = look.showsContext;
    plan.showsDiagram = look.showsDiagram;
    plan.showsWindowMap = look.showsWindowMap;
    plan.placeholder = look.placeholder;

    plan.windowListHeight = paletteWindowListHeight(model, environment.maximumVisibleWindowResults);
    plan.commandRowsHeight = environment.commandRowsHeight;
    // Measured afresh only for a loaded, unfiltered root list; in other states the remembered
    // height passes through unchanged.
    if (level == PaletteLevel::root && !model.snapshot().isLoading && queryIsEmpty) {
        // The smaller count keeps the span inside the vector when there are fewer rows than the
        // measured maximum.
        const std::size_t measured = std::min(visible.size(), kCommandPaletteMeasuredRootRows);
        plan.commandRowsHeight = command_palette_view::rowsHeight(std::span<const CommandPaletteDescriptor>(visible.data(), measured));
    }
    const auto& visibleFrame = environment.visibleFrame;
    // A visible height of 900 allows 860 after both margins. The floor of 1 keeps the size
    // positive on a frame smaller than its margins.
    const double heightLimit = visibleFrame ? std::max(visibleFrame->height() - 2 * kPaletteScreenMargin, 1.0) : kPaletteUnboundedHeightLimit;
    const double widthLimit = visibleFrame ? std::max(visibleFrame->width() - 2 * kPaletteScreenMargin, 1.0) : kCommandPaletteWidth;
    plan.size = Size{std::min(widthLimit, kCommandPaletteWidth),
                     std::min(paletteDesiredHeight(level, plan.commandRowsHeight, plan.windowListHeight), heightLimit)};
    // At the full width of 750 the context pane leaves 490 for the results.
    plan.resultsWidth = look.narrowsResults ? std::max(plan.size.width - kCommandPaletteContextWidth, 1.0) : plan.size.width;
    if (environment.windowFrame) plan.windowFrame = paletteWindowFrame(*environment.windowFrame, plan.size, visibleFrame);

    paletteFillRows(plan, std::move(visible), model);
    if (plan.rows.empty()) plan.emptyStateText = paletteEmptyStateText(model);
    // An out-of-range selection leaves selectedRow empty, and the context pane then shows no
    // command.
    if (model.selectedIndex >= 0 && model.selectedIndex < static_cast<std::int64_t>(plan.rows.size())) {
        plan.selectedRow = static_cast<std::size_t>(model.selectedIndex);
    }
    paletteFillContext(plan, model);
    return plan;
}

std::optional<ScreenDescription> commandPaletteWindowScreen(const std::optional<Rect>& windowFrame, const std::vector<ScreenDescription>& screens,
                                                            const std::optional<ScreenDescription>& mainScreen) {
    const ScreenDescription* best = nullptr;
    double bestArea = 0;
    if (windowFrame) {
        for (const auto& screen : screens) {
            const double area = overlay_geometry::area(overlay_geometry::intersection(*windowFrame, screen.frame));
            // The strict comparison ignores screens with no overlap and lets the earlier screen
            // win a tie.
            if (area > bestArea) {
                bestArea = area;
                best = &screen;
            }
        }
    }
    if (best) return *best;
    return mainScreen;
}

}  // namespace corvane
