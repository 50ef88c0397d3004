/*
 * Checks how a palette model is condensed into a small map of WorkArea tiles, from the results
 * counted per tile down to colours and frames. Window items are pushed into a CommandPaletteModel,
 * WindowSearchMapModel::configured reads that model with an accent and an ink, and the resulting
 * map answers with counts, tiles and a spoken label. The tests configure a new map after each
 * change of the model's selected index and read the selection from that map.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "CorvaneCore/palette/WindowSearchMapModel.hpp"
#include "Support/palette/CommandPaletteTestModels.hpp"

namespace corvane::testing {
namespace {

const OverlayColor kAccent{0.2, 0.4, 0.6, 1};
const CommandPaletteInk kDarkInk = commandPaletteInk({.isDark = true});

// The defaults place an item on the current Desktop and on layer 1, so a call spells out only what
// departs from that. rowOf finds the item again by the same n.
DesktopWindowSearchItem mapItem(std::uint8_t n, std::optional<std::int64_t> workArea, std::optional<std::int64_t> number, bool current = true,
                                std::uint8_t layer = 1) {
    auto item = paletteViewTestWindow(n, "App " + std::to_string(n), "");
    item.workAreaID = workArea;
    item.displayNumber = number;
    item.isCurrentDesktop = current;
    item.layerID = paletteViewTestUuid(layer);
    return item;
}

// Two WorkAreas side by side, WorkArea 1 active, layer 1 shown.
CommandPaletteModel mapModel(const std::vector<DesktopWindowSearchItem>& items) {
    auto snapshot = paletteViewTestSnapshot();
    // The second area begins at x = 100, where the first ends, so the union is 200 x 50. The tile
    // frames checked further down depend on these numbers.
    snapshot.workAreas = {{1, Rect(0, 0, 100, 50)}, {2, Rect(100, 0, 100, 50)}};
    auto model = paletteViewTestModel(snapshot);
    model.pushWindows(items);
    return model;
}

// Looks the row up by id, so the tests do not depend on the order in which the model lists its
// results. Without a match the difference is the row count, an index past the list.
std::int64_t rowOf(const CommandPaletteModel& model, std::uint8_t n) {
    const auto rows = model.visibleCommands();
    const auto id = paletteViewTestUuid(n).uuidString();
    return std::find_if(rows.begin(), rows.end(), [&](const CommandPaletteDescriptor& row) { return row.id == id; }) - rows.begin();
}

TEST(WindowSearchMapModel, onlyShownLayerResultsOfTheCurrentDesktopCountAndTheirNumberRenamesTheTile) {
    const auto model = mapModel({
        mapItem(1, 1, 7),
        mapItem(2, 1, std::nullopt),
        mapItem(3, 2, 2, false),           // another Desktop
        mapItem(4, std::nullopt, std::nullopt),  // unmanaged
        mapItem(5, 2, 2, true, 9),          // another layer
    });
    const auto map = WindowSearchMapModel::configured(model, kAccent, kDarkInk);
    // Only items 1 and 2 pass all the conditions. WorkArea 2 gets no entry at all instead of a
    // zero, yet the label below still reads it as 0 matching windows.
    EXPECT_EQ(map.counts, (std::map<std::int64_t, std::int64_t>{{1, 2}}));
    EXPECT_EQ(map.number(1), 7) << "a result's number";
    EXPECT_EQ(map.number(2), 2) << "the spatial number";
    EXPECT_EQ(map.activeID, 1);
    EXPECT_EQ(map.accentColor, kAccent);
    EXPECT_EQ(map.accessibilityLabel(), "Desktop layout. WorkArea 7, 2 matching windows, active, WorkArea 2, 0 matching windows");

    // With no number on either result the tile falls back to its spatial number, so the label says
    // WorkArea 1 where it said 7 before.
    auto plain = mapModel({mapItem(1, 1, std::nullopt), mapItem(2, 1, std::nullopt)});
    EXPECT_EQ(WindowSearchMapModel::configured(plain, kAccent, kDarkInk).accessibilityLabel(),
              "Desktop layout. WorkArea 1, 2 matching windows, active, WorkArea 2, 0 matching windows");
}

TEST(WindowSearchMapModel, theSelectedResultHighlightsItsTileOnlyWhenItIsInTheShownLayout) {
    // Items 2 and 3 both name WorkArea 2 and differ in their Desktop, so selecting item 3 must
    // highlight nothing although WorkArea 2 has a tile.
    auto model = mapModel({mapItem(1, 1, 1), mapItem(2, 2, 2), mapItem(3, 2, 2, false), mapItem(4, std::nullopt, std::nullopt)});
    struct Case {
        const char* name;
        std::int64_t index;
        std::optional<std::int64_t> selected;
    };
    const Case cases[] = {
        {"a result in WorkArea 2", rowOf(model, 2), 2},
        {"another Desktop's result", rowOf(model, 3), std::nullopt},
        {"an unmanaged result", rowOf(model, 4), std::nullopt},
        {"past the list", 17, std::nullopt},
    };
    for (const auto& c : cases) {
        model.selectedIndex = c.index;
        const auto map = WindowSearchMapModel::configured(model, kAccent, kDarkInk);
        EXPECT_EQ(map.selectedID, c.selected) << c.name;
    }

    model.selectedIndex = rowOf(model, 2);
    // The axes scale separately: x by 100/200 and y by 50/50, so each area becomes 50 x 50. A
    // further 2-point inset on every side leaves 46 x 46, and the second tile starts at 2 + 50 + 2
    // = 54.
    const auto tiles = WindowSearchMapModel::configured(model, kAccent, kDarkInk).tiles(Rect(0, 0, 104, 54));
    ASSERT_EQ(tiles.size(), 2u);
    // The union 200 x 50 maps onto the 100 x 50 canvas inside a 2-point margin.
    EXPECT_EQ(tiles[0].shape.rect, Rect(4, 4, 46, 46));
    EXPECT_EQ(tiles[1].shape.rect, Rect(54, 4, 46, 46));
    // 5 points are kept free at the left and right, 46 - 10 = 36, and the height is centred: 4 +
    // (46 - 16) / 2 = 19.
    EXPECT_EQ(tiles[1].labelFrame, Rect(59, 19, 36, 16)) << "centred, 16 high";
    EXPECT_EQ(tiles[0].label, "1");
    EXPECT_DOUBLE_EQ(tiles[0].shape.radius, 6);
    EXPECT_FALSE(tiles[0].isSelected);
    EXPECT_EQ(tiles[0].shape.stroke, kDarkInk.separator());
    EXPECT_EQ(tiles[0].shape.fill, OverlayColor::white(0.04));
    EXPECT_DOUBLE_EQ(tiles[0].shape.lineWidth, 0.5);
    EXPECT_TRUE(tiles[1].isSelected);
    // The fill is the accent's colour at 0.22 opacity, while the stroke below takes the accent
    // unchanged.
    EXPECT_EQ(tiles[1].shape.fill, (OverlayColor{0.2, 0.4, 0.6, 0.22}));
    EXPECT_EQ(tiles[1].shape.stroke, kAccent);
    EXPECT_DOUBLE_EQ(tiles[1].shape.lineWidth, 1.5);

    // On the light material the tiles are drawn in its dark ink.
    const auto light = WindowSearchMapModel::configured(model, kAccent, commandPaletteInk({.isDark = false})).tiles(Rect(0, 0, 104, 54));
    EXPECT_EQ(light[0].shape.stroke, OverlayColor::black(0.1));
    EXPECT_EQ(light[0].shape.fill, OverlayColor::black(0.04));
    EXPECT_EQ(light[1].shape.fill, tiles[1].shape.fill) << "the selection keeps the accent";
}

TEST(WindowSearchMapModel, nothingIsDrawnWithoutAreasOrWithAnEmptyUnion) {
    auto snapshot = paletteViewTestSnapshot();
    // The session stays absent for both halves of this test, which is why neither label calls an
    // area active.
    snapshot.session.reset();
    auto empty = paletteViewTestModel(snapshot);
    const auto none = WindowSearchMapModel::configured(empty, kAccent, kDarkInk);
    EXPECT_TRUE(none.tiles(Rect(0, 0, 100, 100)).empty());
    EXPECT_EQ(none.accessibilityLabel(), "Desktop layout. ");
    EXPECT_EQ(none.activeID, std::nullopt);

    // Both areas are 0 wide at the same x, so the union has no width to scale by. The tiles
    // vanish, but the label still lists both areas.
    snapshot.workAreas = {{1, Rect(10, 0, 0, 50)}, {2, Rect(10, 0, 0, 50)}};
    const auto flat = WindowSearchMapModel::configured(paletteViewTestModel(snapshot), kAccent, kDarkInk);
    EXPECT_TRUE(flat.tiles(Rect(0, 0, 100, 100)).empty()) << "zero width";
    EXPECT_EQ(flat.accessibilityLabel(), "Desktop layout. WorkArea 1, 0 matching windows, WorkArea 2, 0 matching windows");
}

}  // namespace
}  // namespace corvane::testing
