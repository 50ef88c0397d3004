/*
 * Turns layouts, palette actions and the system appearance into lists of draw items and colours,
 * without painting anything or keeping state between calls. The diagram and the swatch both start
 * with a background card and append to it, so later items land on top. Both place work areas
 * through the same ratio conversion, which turns top-measured ratios into bottom-origin
 * rectangles. Without a layout the diagram falls back on a guide figure chosen by the action's
 * type. Tint and ink both follow the dark flag, which keeps text and material in contrast.
 */
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"

#include "CorvaneCore/overlays/OverlayGeometry.hpp"

namespace corvane {

namespace {

namespace paletteDrawingGeo = overlay_geometry;
namespace act = command_palette_action;

// The card's fill, a calibrated dark slate.
constexpr OverlayColor kPaletteDiagramCardFill{0.1, 0.12, 0.15, 1};

// Appends one rounded area and, when highlighted, a glow bar after it so that the bar paints over
// the fill. The accent has no effect on a plain area.
void paletteDrawingAddArea(std::vector<CommandPaletteDrawItem>& items, const Rect& rect, bool highlighted, const OverlayColor& accent) {
    items.push_back(CommandPaletteRoundedRect{rect, 7, highlighted ? accent.withAlpha(0.2) : OverlayColor::white(0.07),
                                              highlighted ? accent.withAlpha(0.48) : OverlayColor::white(0.14), 0.75});
    if (!highlighted) return;
    // The bar takes half the width, centred on the bottom edge, which is minY here. For an area
    // starting at x 10 and 60 wide, it is 30 wide and runs from 25 to 55. Its radius of 1.5 is
    // half its height of 3, which rounds the ends fully.
    const double barWidth = rect.width() / 2;
    items.push_back(CommandPaletteGlowBar{Rect(rect.minX() + (rect.width() - barWidth) / 2, rect.minY(), barWidth, 3), 1.5, lightBarGradient(accent),
                                          accent.withAlpha(0.22), 9});
}

// The symbol is appended after its card, otherwise the card would cover it. The card stays plain,
// so the accent colours the symbol alone.
void paletteDrawingAddSymbolCard(std::vector<CommandPaletteDrawItem>& items, const Rect& rect, const std::string& symbol, const OverlayColor& accent) {
    const Rect card = paletteDrawingGeo::inset(rect, 18, 8);
    paletteDrawingAddArea(items, card, false, accent);
    items.push_back(CommandPaletteSymbol{symbol, paletteDrawingGeo::midPoint(card), 22, accent});
}

// The symbol each command's guide shows; none for commands drawn otherwise.
std::optional<std::string> paletteGuideSymbol(const CommandPaletteAction& action) {
    return std::visit(
        [](const auto& a) -> std::optional<std::string> {
            using A = std::decay_t<decltype(a)>;
            // The chain is resolved at compile time for each action type. A type added without a
            // branch still compiles and falls to the last one, which leaves its diagram a bare
            // card.
            if constexpr (std::is_same_v<A, act::SelectWindow> || std::is_same_v<A, act::FindWindow>) return "magnifyingglass";
            else if constexpr (std::is_same_v<A, act::SetGlobalPaused>) return a.paused ? "pause.fill" : "play.fill";
            else if constexpr (std::is_same_v<A, act::SetDesktopManagement>) return a.mode == DesktopManagementMode::managed ? "checkmark" : "minus";
            else if constexpr (std::is_same_v<A, act::CreateWindowRule> || std::is_same_v<A, act::ShowWindowRules>) return "rectangle.badge.minus";
            else if constexpr (std::is_same_v<A, act::CreatePlacementRule>) return "rectangle.badge.plus";
            else if constexpr (std::is_same_v<A, act::ExcludeApplication>) return "xmark.app";
            else if constexpr (std::is_same_v<A, act::NewLayer>) return "plus";
            else if constexpr (std::is_same_v<A, act::ActivateLayer> || std::is_same_v<A, act::ChooseLayer>) return "square.stack.3d.up";
            else if constexpr (std::is_same_v<A, act::RenameLayer>) return "pencil";
            else if constexpr (std::is_same_v<A, act::DeleteLayer>) return "trash";
            else if constexpr (std::is_same_v<A, act::MoveWindowToLayer> || std::is_same_v<A, act::ChooseMoveToLayer>)
                return "square.stack.3d.forward.dottedline";
            else if constexpr (std::is_same_v<A, act::SaveLayoutPreset>) return "square.and.arrow.down";
            else if constexpr (std::is_same_v<A, act::ChooseResize>) return "square.and.pencil";
            else if constexpr (std::is_same_v<A, act::ShowSettings>) return "gearshape.fill";
            else if constexpr (std::is_same_v<A, act::ShowCorvaneMenu>) return "square.grid.2x2";
            else return std::nullopt;  // applyLayout rows show their layout; chooseLayout has its own figure
        },
        action);
}

void paletteDrawingAddGuide(std::vector<CommandPaletteDrawItem>& items, const CommandPaletteAction& action, const Rect& rect, const OverlayColor& accent) {
    // Handled before the symbol lookup, which has no symbol for this action and would draw
    // nothing.
    if (std::holds_alternative<act::ChooseLayout>(action)) {
        // Three columns, the middle one chosen.
        const double gap = 6, width = (rect.width() - 12) / 3;
        // The 12 taken off the width is the two gaps of 6, so the two numbers must change
        // together. A width of 132 gives columns of 40 starting at 0, 46 and 92, the last ending
        // exactly at 132.
        for (int column = 0; column < 3; ++column) {
            paletteDrawingAddArea(items, Rect(rect.minX() + column * (width + gap), rect.minY(), width, rect.height()), column == 1, accent);
        }
        return;
    }
    if (const auto symbol = paletteGuideSymbol(action)) paletteDrawingAddSymbolCard(items, rect, *symbol, accent);
}

}  // namespace

// The area's bottom edge is its top ratio plus its height ratio, measured down from maxY. With
// yRatio 0.25 and heightRatio 0.5 in a rectangle 200 high starting at 0, the result starts at 200
// - 150 = 50 and is 100 high. Ratios are not clamped, so values beyond 0 to 1 fall outside the
// rectangle.
Rect commandPaletteAreaRect(const WorkAreaDefinition& area, const Rect& rect) {
    return Rect(rect.minX() + area.xRatio * rect.width(), rect.maxY() - (area.yRatio + area.heightRatio) * rect.height(), area.widthRatio * rect.width(),
                area.heightRatio * rect.height());
}

std::vector<CommandPaletteDrawItem> commandPaletteDiagramDrawing(const Rect& bounds, const std::optional<CommandPaletteAction>& action,
                                                                 const std::optional<LayoutDefinition>& layout, const OverlayColor& accent) {
    const Rect card = paletteDrawingGeo::inset(bounds, 1, 1);
    std::vector<CommandPaletteDrawItem> items{CommandPaletteRoundedRect{card, 9, kPaletteDiagramCardFill, OverlayColor::white(0.12), 0.5}};
    // A layout wins over the action even when it has no work areas; the card then stays bare.
    if (layout) {
        const Rect inner = paletteDrawingGeo::inset(card, 7, 7);
        // Each area shrinks by 3 on every side, so two that share an edge show a gap of 6.
        for (const auto& area : layout->workAreas) {
            items.push_back(CommandPaletteRoundedRect{paletteDrawingGeo::inset(commandPaletteAreaRect(area, inner), 3, 3), 6, OverlayColor::white(0.08),
                                                      OverlayColor::white(0.1), 0.5});
        }
    } else if (action) {
        paletteDrawingAddGuide(items, *action, paletteDrawingGeo::inset(card, 14, 14), accent);
    }
    return items;
}

std::vector<CommandPaletteDrawItem> commandPaletteSwatchDrawing(const Rect& bounds, const LayoutDefinition& definition, const CommandPaletteInk& ink) {
    const Rect frame = paletteDrawingGeo::inset(bounds, 1, 1);
    std::vector<CommandPaletteDrawItem> items{CommandPaletteRoundedRect{frame, 4, ink.withAlpha(0.06), ink.withAlpha(0.18), 0.5}};
    const Rect inner = paletteDrawingGeo::inset(frame, 2, 2);
    for (const auto& area : definition.workAreas) {
        // No stroke is given, so these areas are filled without an outline, unlike the frame
        // around them.
        items.push_back(CommandPaletteRoundedRect{paletteDrawingGeo::inset(commandPaletteAreaRect(area, inner), 1, 1), 1.5, ink.withAlpha(0.18)});
    }
    return items;
}

OverlayColor commandPaletteMaterialTint(const CommandPaletteAppearance& appearance) {
    // Reduced transparency makes the tint opaque in both appearances. Otherwise dark over a white
    // background blends to 0.1 × 0.8 + 0.2 = 0.28, and light over black to about 0.80; raising the
    // see-through share would weaken the contrast that the ink's alphas count on.
    const double alpha = appearance.reducesTransparency ? 1.0 : (appearance.isDark ? 0.8 : 0.82);
    const double level = appearance.isDark ? 0.1 : 0.98;
    return {level, level, level, alpha};
}

// Must branch on the same flag as the tint, or the text would come out in nearly the material's
// own shade.
CommandPaletteInk commandPaletteInk(const CommandPaletteAppearance& appearance) {
    return {appearance.isDark ? OverlayColor::white() : OverlayColor::black()};
}

}  // namespace corvane
