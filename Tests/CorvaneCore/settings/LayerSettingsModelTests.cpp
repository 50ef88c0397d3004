/*
 * Checks the rules behind the layer settings pane on plain values, with no queue or controller
 * involved. Each model is built from Desktop rows and an optional requested Desktop and layer, and
 * settles its selection during construction. What may be done, the note, the new order and the
 * suggested name then follow from that selection and the row flags. The small builders keep the
 * rows short, so each test shows just the flags it depends on.
 */
#include "CorvaneCore/settings/LayerSettingsModel.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Single digits only, as the prefix is one character short of a full UUID.
Uuid layerUuid(int n) { return Uuid::fromString("00000000-0000-4000-8000-00000000000" + std::to_string(n)).value(); }

// The window count defaults to unknown, not zero; the removal texts below rely on that.
LayerSettingsLayer layer(int n, std::string name, bool isMain = false, bool isActive = false, std::optional<std::int64_t> windows = std::nullopt) {
    return {layerUuid(n), std::move(name), isMain, isActive, windows};
}

LayerSettingsDesktop desktopRow(std::string id, bool isCurrent, bool isEditable, std::vector<LayerSettingsLayer> layers) {
    // Numbers the Desktop by the length of its id: "a" is Desktop 1 and "bb" is Desktop 2. The
    // name must be built before the id is moved from on the next line.
    std::string name = "Desktop " + std::to_string(id.size());
    return {std::move(id), std::move(name), isCurrent, isEditable, std::move(layers)};
}

TEST(LayerSettingsModel, SelectionFollowsTheRequestThenTheCurrentDesktopAndActiveLayer) {
    const std::vector<LayerSettingsDesktop> rows{
        desktopRow("a", false, true, {layer(1, "Main", true, true), layer(2, "X")}),
        desktopRow("bb", true, true, {layer(3, "Main", true), layer(4, "Y", false, true)}),
    };
    // With no request the current Desktop "bb" wins over the first row, and its active layer 4
    // wins over its Main.
    EXPECT_EQ(LayerSettingsModel(rows, std::nullopt, std::nullopt).selectedLayerID, layerUuid(4));
    // A requested Desktop that no longer exists falls back to the current one instead of leaving
    // the selection empty.
    EXPECT_EQ(LayerSettingsModel(rows, std::string("gone"), std::nullopt).selectedDesktopID, "bb");
    const LayerSettingsModel requested(rows, std::string("a"), layerUuid(2));
    EXPECT_EQ(requested.selectedLayerID, layerUuid(2));  // kept though another is active
    EXPECT_EQ(LayerSettingsModel(rows, std::string("a"), layerUuid(4)).selectedLayerID, layerUuid(1));  // another Desktop's layer does not survive
    // No Desktop is current, so the available one is chosen. It has no active layer, and Main is
    // not selected in its place.
    const LayerSettingsModel noActive({desktopRow("c", false, true, {layer(1, "Main", true)})}, std::nullopt, std::nullopt);
    EXPECT_EQ(noActive.selectedDesktopID, "c");
    EXPECT_EQ(noActive.selectedLayerID, std::nullopt);
    EXPECT_EQ(noActive.note(), "Switch to Desktop 1 to activate one of its layers.");
}

TEST(LayerSettingsModel, WithoutDesktopsNothingCanBeDone) {
    // Both lookups return null without Desktops, so callers have to check before using them.
    const LayerSettingsModel model({}, std::nullopt, std::nullopt);
    EXPECT_EQ(model.desktop(), nullptr);
    EXPECT_EQ(model.selectedLayer(), nullptr);
    EXPECT_EQ(model.note(), "No Desktops are available.");
    EXPECT_FALSE(model.canRename() || model.canRemove() || model.canActivate() || model.canMoveUp() || model.canMoveDown());
    // The suggestion is the layer count plus one, which gives 1 when there is no Desktop to count
    // on.
    EXPECT_EQ(model.newLayerDefaultName(), "Layer 1");
}

TEST(LayerSettingsModel, MainNeverMovesNorIsMovedInto) {
    LayerSettingsModel model({desktopRow("a", true, true, {layer(1, "Main", true, true), layer(2, "X"), layer(3, "Y")})}, std::nullopt, std::nullopt);
    // Main is also the active layer here, so only renaming is left for it. Layer 2 cannot go up
    // because that would take Main's place at the top, and layer 3 cannot go down because it is
    // last.
    const struct {
        int selected;
        bool up, down, remove, activate;
    } cases[] = {{1, false, false, false, false}, {2, false, true, true, true}, {3, true, false, true, true}};
    for (const auto& c : cases) {
        model.selectLayer(layerUuid(c.selected));
        EXPECT_EQ(model.canMoveUp(), c.up) << c.selected;
        EXPECT_EQ(model.canMoveDown(), c.down) << c.selected;
        EXPECT_EQ(model.canRemove(), c.remove) << c.selected;
        EXPECT_EQ(model.canActivate(), c.activate) << c.selected;
        EXPECT_TRUE(model.canRename()) << c.selected;
    }
    model.selectLayer(layerUuid(3));
    // Returns the complete new order and not just the moved layer: 1, 2, 3 with 3 moved up becomes
    // 1, 3, 2. A move that is not allowed gives no order at all, as the next checks show.
    EXPECT_EQ(model.order(-1), (std::vector<Uuid>{layerUuid(1), layerUuid(3), layerUuid(2)}));
    model.selectLayer(layerUuid(2));
    EXPECT_EQ(model.order(-1), std::nullopt);
    model.selectLayer(layerUuid(1));
    EXPECT_EQ(model.order(1), std::nullopt);
    // An id that is not in the rows clears the selection instead of keeping the previous layer.
    model.selectLayer(layerUuid(9));
    EXPECT_EQ(model.selectedLayerID, std::nullopt);
}

TEST(LayerSettingsModel, ADesktopOffScreenCannotBeChanged) {
    // The Desktop is current but not editable, and the selected layer is not Main. Renaming and
    // removing would be allowed otherwise, so this shows that the editable flag overrides the
    // rest.
    const LayerSettingsModel model({desktopRow("a", true, false, {layer(1, "Main", true), layer(2, "X", false, true)})}, std::nullopt, std::nullopt);
    EXPECT_FALSE(model.canActivate() || model.canRename() || model.canRemove() || model.canMoveDown() || model.canMoveUp());
    EXPECT_EQ(model.note(), "Desktop 1 isn\u2019t shown on a display. Switch to it to change its layers.");
}

TEST(LayerSettingsModel, NewLayerNamesSkipTakenOnesIgnoringCase) {
    // Marks the first name as Main and active, so the cases below need to list only names.
    const auto named = [](std::vector<std::string> names) {
        std::vector<LayerSettingsLayer> layers;
        for (std::size_t i = 0; i < names.size(); ++i) layers.push_back(layer(static_cast<int>(i + 1), names[i], i == 0, i == 0));
        return LayerSettingsModel({desktopRow("a", true, true, layers)}, std::nullopt, std::nullopt).newLayerDefaultName();
    };
    // The search starts at the layer count plus one and goes up while the name is taken. Two
    // layers start at 3; if "Layer 3" exists, the result is 4.
    EXPECT_EQ(named({"Main", "Layer 2"}), "Layer 3");
    EXPECT_EQ(named({"Main", "Layer 3"}), "Layer 4");
    EXPECT_EQ(named({"Main", "X", "LAYER 4"}), "Layer 5");
    // Names are compared as text apart from case, so "Layer 04" does not occupy "Layer 4".
    EXPECT_EQ(named({"Main", "X", "Layer 04"}), "Layer 4");
}

TEST(LayerSettingsModel, RemovalNamesWhereTheWindowsGo) {
    // Main is called Home here, to show that the text uses the actual name of the layer that
    // receives the windows.
    const LayerSettingsModel model({desktopRow("a", true, true, {layer(1, "Home", true, true), layer(2, "X")})}, std::nullopt, std::nullopt);
    // The count is unknown here and is worded like an empty layer.
    EXPECT_EQ(model.removalExplanation(layer(2, "X")), "The layer has no windows. This can\u2019t be undone.");
    EXPECT_EQ(model.removalExplanation(layer(2, "X", false, false, 1)), "Its window will merge into \u201CHome\u201D. This can\u2019t be undone.");
    EXPECT_EQ(model.removalExplanation(layer(2, "X", false, false, 3)), "Its 3 windows will merge into \u201CHome\u201D. This can\u2019t be undone.");
    // A model without Desktops has no Main layer to name, so the text falls back to the word
    // "Main".
    EXPECT_EQ(LayerSettingsModel().removalExplanation(layer(2, "X", false, false, 2)), "Its 2 windows will merge into \u201CMain\u201D. This can\u2019t be undone.");
    // Changes only a window count deep inside a copy: equality has to cover the nested rows, or a
    // changed count would pass as no change.
    auto counted = model;
    counted.desktops[0].layers[1].windowCount = 1;
    EXPECT_NE(counted, model);
}

}  // namespace
}  // namespace corvane
