/*
 * Checks the palette's drawing functions by the lists of draw items they return, so nothing has to
 * be painted. The diagram and swatch tests compare exact rectangles, colours and item order, all
 * worked out by insets from the bounds. The last tests take the material tint and the inks, lay
 * them over different backdrops with the small colour helpers here, and measure whether text keeps
 * enough contrast. Rectangles have their origin at the bottom left, while WorkAreas measure their
 * top from the top.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"

#include <algorithm>
#include <cmath>

namespace corvane {
namespace {

namespace action = command_palette_action;

const OverlayColor kDrawingAccent{0.2, 0.4, 1.0, 1.0};

// Each WorkArea is its number, then left, top, width and height as fractions. The second starts at
// 0.5 across and fills the full height.
LayoutDefinition halvesLayout() {
    return LayoutDefinition{.id = "halves", .title = "Halves", .workAreas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};
}

// Keeps the items of one type in drawing order. Positions in the result can differ from those in
// the full list, so checks on how types are interleaved must index the full list.
template <class T>
std::vector<T> drawnOf(const std::vector<CommandPaletteDrawItem>& items) {
    std::vector<T> found;
    for (const auto& item : items) {
        if (const auto* typed = std::get_if<T>(&item)) found.push_back(*typed);
    }
    return found;
}

TEST(CommandPaletteDrawing, AWorkAreaIsPlacedWithItsTopMeasuredFromTheTop) {
    const Rect rect(10, 20, 200, 100);
    // The vertical position is flipped: 20 + (1 - 0 - 0.25) * 100 = 95. For the bottom half below
    // it is 20 + (1 - 0.5 - 0.5) * 100 = 20.
    EXPECT_EQ(commandPaletteAreaRect({1, 0, 0, 0.5, 0.25}, rect), Rect(10, 95, 100, 25)) << "the top quarter sits at the top";
    EXPECT_EQ(commandPaletteAreaRect({2, 0.5, 0.5, 0.5, 0.5}, rect), Rect(110, 20, 100, 50)) << "the bottom half sits at the bottom";
}

TEST(CommandPaletteDrawing, TheDiagramShowsTheLayoutFirstThenTheGuideElseOnlyTheCard) {
    const Rect bounds(0, 0, 228, 144);
    // The bounds inset by 1 on each side, 228 by 144 becoming 226 by 142. It is the first item of
    // each diagram checked here.
    const CommandPaletteRoundedRect card{Rect(1, 1, 226, 142), 9, {0.1, 0.12, 0.15, 1}, OverlayColor::white(0.12), 0.5};

    // The guide for ShowSettings would also come to three items with its card, so the rectangles
    // below, not the count, tell the layout from the guide.
    const auto layout = commandPaletteDiagramDrawing(bounds, CommandPaletteAction(action::ShowSettings{}), halvesLayout(), kDrawingAccent);
    const auto shapes = drawnOf<CommandPaletteRoundedRect>(layout);
    ASSERT_EQ(layout.size(), 3U) << "the card and two WorkAreas; the action's guide is not drawn";
    EXPECT_EQ(shapes[0], card);
    // Card inset 7, the half mapped, then inset 3.
    EXPECT_EQ(shapes[1].rect, Rect(11, 11, 100, 122));
    EXPECT_EQ(shapes[1].radius, 6);
    // The card's inner area is 212 wide from x 8, so the second half starts at 8 + 106 = 114 and
    // the inset of 3 moves it to 117.
    EXPECT_EQ(shapes[2].rect, Rect(117, 11, 100, 122));

    struct Case {
        const char* name;
        std::optional<CommandPaletteAction> action;
    };
    // An ApplyLayout action has no guide of its own, so without the resolved layout it falls back
    // to the bare card.
    const Case bare[] = {{"neither", std::nullopt}, {"an apply-layout row without its layout", CommandPaletteAction(action::ApplyLayout{"gone"})}};
    for (const auto& c : bare) {
        const auto items = commandPaletteDiagramDrawing(bounds, c.action, std::nullopt, kDrawingAccent);
        ASSERT_EQ(items.size(), 1U) << c.name;
        EXPECT_EQ(std::get<CommandPaletteRoundedRect>(items[0]), card) << c.name;
    }
}

TEST(CommandPaletteDrawing, EachCommandsGuideIsItsSymbolOnACard) {
    struct Case {
        CommandPaletteAction action;
        const char* symbol;
    };
    // Most payloads stay at their defaults because the kind of action picks the symbol. Pausing
    // and Desktop management are the exceptions: their values choose between two symbols, so each
    // appears twice.
    const Case cases[] = {
        {action::FindWindow{}, "magnifyingglass"},
        {action::SelectWindow{}, "magnifyingglass"},
        {action::SetGlobalPaused{true}, "pause.fill"},
        {action::SetGlobalPaused{false}, "play.fill"},
        {action::SetDesktopManagement{DesktopManagementMode::managed, ""}, "checkmark"},
        {action::SetDesktopManagement{DesktopManagementMode::unmanaged, ""}, "minus"},
        {action::CreateWindowRule{}, "rectangle.badge.minus"},
        {action::ShowWindowRules{}, "rectangle.badge.minus"},
        {action::CreatePlacementRule{}, "rectangle.badge.plus"},
        {action::ExcludeApplication{}, "xmark.app"},
        {action::NewLayer{}, "plus"},
        {action::ChooseLayer{}, "square.stack.3d.up"},
        {action::ActivateLayer{}, "square.stack.3d.up"},
        {action::RenameLayer{}, "pencil"},
        {action::DeleteLayer{}, "trash"},
        {action::ChooseMoveToLayer{}, "square.stack.3d.forward.dottedline"},
        {action::MoveWindowToLayer{}, "square.stack.3d.forward.dottedline"},
        {action::SaveLayoutPreset{}, "square.and.arrow.down"},
        {action::ChooseResize{}, "square.and.pencil"},
        {action::ShowSettings{}, "gearshape.fill"},
    };
    for (const auto& c : cases) {
        const auto items = commandPaletteDiagramDrawing(Rect(0, 0, 228, 144), c.action, std::nullopt, kDrawingAccent);
        ASSERT_EQ(items.size(), 3U) << c.symbol << ": card, symbol card, symbol";
        // Card (1...227) inset 14, then 18 across and 8 down.
        const auto symbolCard = std::get<CommandPaletteRoundedRect>(items[1]);
        EXPECT_EQ(symbolCard, (CommandPaletteRoundedRect{Rect(33, 23, 162, 98), 7, OverlayColor::white(0.07), OverlayColor::white(0.14), 0.75}));
        // The symbol sits at the centre of its card, 33 + 162 / 2 = 114 and 23 + 98 / 2 = 72,
        // which is also the centre of the bounds.
        EXPECT_EQ(std::get<CommandPaletteSymbol>(items[2]), (CommandPaletteSymbol{c.symbol, Point{114, 72}, 22, kDrawingAccent}));
    }
}

TEST(CommandPaletteDrawing, ChoosingALayoutShowsThreeColumnsWithTheMiddleOneHighlighted) {
    const auto items = commandPaletteDiagramDrawing(Rect(0, 0, 228, 144), CommandPaletteAction(action::ChooseLayout{}), std::nullopt, kDrawingAccent);
    const auto areas = drawnOf<CommandPaletteRoundedRect>(items);
    const auto bars = drawnOf<CommandPaletteGlowBar>(items);
    // The card counts as a rounded rectangle too, so the columns are at indices 1 to 3.
    ASSERT_EQ(areas.size(), 4U);
    // Inside the card inset 14: 198 wide, so columns of 62 with 6 between.
    EXPECT_EQ(areas[1].rect, Rect(15, 15, 62, 114));
    // Two gaps of 6 leave (198 - 12) / 3 = 62 for a column, and each starts 62 + 6 = 68 after the
    // one before: 15, 83, 151.
    EXPECT_EQ(areas[2].rect, Rect(83, 15, 62, 114));
    EXPECT_EQ(areas[3].rect, Rect(151, 15, 62, 114));
    EXPECT_EQ(areas[1].fill, OverlayColor::white(0.07));
    EXPECT_EQ(areas[2].fill, kDrawingAccent.withAlpha(0.2));
    EXPECT_EQ(areas[2].stroke, kDrawingAccent.withAlpha(0.48));
    ASSERT_EQ(bars.size(), 1U) << "only the highlighted column glows";
    // Half of 62 is 31, and centring adds 15.5 to the column's left edge at 83. The y of 15 is the
    // column's lower edge.
    EXPECT_EQ(bars[0].rect, Rect(98.5, 15, 31, 3)) << "half as wide, centred on its bottom edge";
    EXPECT_EQ(bars[0].shadowColor, kDrawingAccent.withAlpha(0.22));
    EXPECT_EQ(bars[0].gradient.front().color, kDrawingAccent.withAlpha(0));
    EXPECT_EQ(bars[0].gradient[1].location, 0.14);
    // In the full list the order is card, first column, middle column, bar, last column, so the
    // bar is at index 3 and the last column at 4.
    EXPECT_EQ(std::get<CommandPaletteGlowBar>(items[3]), bars[0]) << "the bar follows its area";
}

TEST(CommandPaletteDrawing, ASwatchIsAFrameWithOneFilledTilePerWorkAreaInTheInkOfItsMaterial) {
    const auto items = commandPaletteSwatchDrawing(Rect(0, 0, 30, 20), halvesLayout(), commandPaletteInk({.isDark = true}));
    const auto shapes = drawnOf<CommandPaletteRoundedRect>(items);
    ASSERT_EQ(shapes.size(), 3U);
    EXPECT_EQ(shapes[0], (CommandPaletteRoundedRect{Rect(1, 1, 28, 18), 4, OverlayColor::white(0.06), OverlayColor::white(0.18), 0.5}));
    // The frame inset by 2 is 24 by 14 from (3, 3). Each half is 12 wide, and a further inset of 1
    // gives 10 by 12 from (4, 4), leaving a gap of 2 between the tiles.
    EXPECT_EQ(shapes[1], (CommandPaletteRoundedRect{Rect(4, 4, 10, 12), 1.5, OverlayColor::white(0.18)}));
    EXPECT_EQ(shapes[2].rect, Rect(16, 4, 10, 12));
    EXPECT_FALSE(shapes[2].stroke);

    // On a light material the ink turns from white to black while the alphas stay the same.
    const auto light = drawnOf<CommandPaletteRoundedRect>(commandPaletteSwatchDrawing(Rect(0, 0, 30, 20), halvesLayout(), commandPaletteInk({.isDark = false})));
    ASSERT_EQ(light.size(), 3U);
    EXPECT_EQ(light[0].fill, OverlayColor::black(0.06));
    EXPECT_EQ(light[0].stroke, OverlayColor::black(0.18));
    EXPECT_EQ(light[1].fill, OverlayColor::black(0.18));
}

TEST(CommandPaletteDrawing, TheMaterialTintFollowsTheAppearance) {
    struct Case {
        CommandPaletteAppearance appearance;
        OverlayColor tint;
    };
    // Reducing transparency changes the alpha alone, raising it to 1; the tint's colour still
    // depends on isDark.
    const Case cases[] = {
        {{.isDark = true}, {0.1, 0.1, 0.1, 0.8}},
        {{.isDark = false}, {0.98, 0.98, 0.98, 0.82}},
        {{.isDark = true, .reducesTransparency = true}, {0.1, 0.1, 0.1, 1}},
        {{.isDark = false, .reducesTransparency = true}, {0.98, 0.98, 0.98, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(commandPaletteMaterialTint(c.appearance), c.tint) << c.appearance.isDark << c.appearance.reducesTransparency;
}

// WCAG's relative luminance and contrast ratio of opaque sRGB colours.
double paletteLuminance(const OverlayColor& color) {
    // Undoes the sRGB curve: near black it is a straight line, above that a power. A channel of
    // 0.5 comes out at about 0.214. Alpha is ignored, so translucent colours must be flattened
    // first.
    const auto linear = [](double channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

// Sorting the two luminances makes the argument order irrelevant and the ratio at least 1. Black
// against white gives 1.05 / 0.05 = 21.
double paletteContrast(const OverlayColor& first, const OverlayColor& second) {
    const double a = paletteLuminance(first), b = paletteLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// `top` laid over an opaque `bottom`.
OverlayColor paletteOver(const OverlayColor& top, const OverlayColor& bottom) {
    // Only the upper colour's alpha is used, which is right just for an opaque lower one. A tint
    // of 0.1 at alpha 0.8 over white gives 0.08 + 0.2 = 0.28.
    const auto mix = [&](double t, double b) { return top.alpha * t + (1 - top.alpha) * b; };
    return {mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 1};
}

TEST(CommandPaletteDrawing, TheInkReadsOnItsMaterialWhateverLiesBehindThePanel) {
    // Behind the panel: white and black windows, grey, and saturated colours.
    const OverlayColor backdrops[] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.5, 0.5, 0.5, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
                                      {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (const bool isDark : {true, false}) {
        for (const bool reducesTransparency : {false, true}) {
            const CommandPaletteAppearance appearance{.isDark = isDark, .reducesTransparency = reducesTransparency};
            const CommandPaletteInk ink = commandPaletteInk(appearance);
            for (const auto& backdrop : backdrops) {
                // The result is opaque, so it can serve as the lower colour for the accent fill
                // and the text. With transparency reduced the tint has alpha 1 and the backdrop no
                // longer matters.
                const OverlayColor material = paletteOver(commandPaletteMaterialTint(appearance), backdrop);
                // A plain row, and a selected one under its accent fill.
                for (const auto& row : {material, paletteOver(appearance.controlAccentColor.withAlpha(0.26), material)}) {
                    SCOPED_TRACE(::testing::Message() << (isDark ? "dark" : "light") << (reducesTransparency ? ", opaque" : "") << " over " << backdrop.red
                                                      << "," << backdrop.green << "," << backdrop.blue);
                    // The ink may be translucent, so it is flattened onto the row before
                    // measuring. The secondary label is held to a lower bound than the main one.
                    EXPECT_GE(paletteContrast(paletteOver(ink.label(), row), row), 4.5);
                    EXPECT_GE(paletteContrast(paletteOver(ink.secondaryLabel(), row), row), 3.0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace corvane
