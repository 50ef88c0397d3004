/*
 * Checks the pure functions that turn a window rule's stored layer and WorkArea into editor
 * choices, a stored form, duplicate verdicts, summary text and a status. The builders at the top
 * make small layer sets, placements and rules, and the tests change one detail of them at a time
 * and compare the returned value. What a layer id means depends on the layer set passed along with
 * it, so the same placement is tried against a full set, a changed set and none.
 */
#include "CorvaneCore/settings/WindowRuleLayerPresentation.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

namespace presentation = WindowRuleLayerPresentation;

// The optional from fromString is dereferenced unchecked, so the literals must stay well formed.
// kGone is put in no layer set here and stands for a layer that has been removed.
const Uuid kMain = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
const Uuid kCoding = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
const Uuid kGone = *Uuid::fromString("33333333-3333-4333-8333-333333333333");
const std::string kDesktop = "display:any|space-uuid:AAAA";

// Three columns: ids 7, 5, 9 from left to right, so WorkArea 9 is number 3.
std::vector<WorkAreaDefinition> columns() { return {{7, 0, 0, 1.0 / 3, 1}, {5, 1.0 / 3, 0, 1.0 / 3, 1}, {9, 2.0 / 3, 0, 1.0 / 3, 1}}; }

// The configuration takes the id of the first area, so the list must not be empty.
DesktopLayerConfiguration layer(Uuid id, std::string name, bool isMain, std::vector<WorkAreaDefinition> areas = columns()) {
    return {id, std::move(name), isMain, DesktopWorkAreaConfiguration{areas.front().id, areas, std::nullopt}};
}

DesktopLayerSet twoLayers() { return {{layer(kMain, "Main", true), layer(kCoding, "Coding", false)}, kMain}; }
DesktopLayerSet oneLayer() { return {{layer(kMain, "Main", true)}, kMain}; }

// The fingerprint is taken from columns() whatever id is passed, so a placement can name a
// WorkArea that its own layout lacks, as id 42 does in the summary test.
WindowRulePlacement placement(std::int64_t workAreaID, std::optional<Uuid> layerID, std::optional<std::string> layerName = std::nullopt) {
    return {workAreaID, WorkAreaLayoutFingerprint::of(columns()), layerID, std::move(layerName)};
}

WindowRule placeRule(std::string id, std::optional<Uuid> layerID) {
    WindowRule rule;
    rule.id = *Uuid::fromString(id);
    rule.name = "Logs";
    rule.bundleIdentifier = "org.example.term";
    rule.applicationName = "Terminal";
    rule.title = "log";
    rule.titleMatch = WindowRule::TitleMatch::contains;
    rule.desktopID = kDesktop;
    rule.action = WindowRule::Action::placeInWorkArea;
    rule.placement = placement(9, layerID);
    return rule;
}

TEST(WindowRuleLayerPresentationTest, ChoicesAndDefaultLayerAlwaysNameALayerOfTheSet) {
    EXPECT_EQ(presentation::choices(twoLayers()),
              (std::vector<presentation::Choice>{{kMain, "Main", true}, {kCoding, "Coding", false}}));
    // No layer and a layer outside the set both fall back to the main one, so a picker is never
    // left on an id that it cannot show.
    EXPECT_EQ(presentation::defaultLayerID(std::nullopt, twoLayers()), kMain);
    EXPECT_EQ(presentation::defaultLayerID(kGone, twoLayers()), kMain);
    EXPECT_EQ(presentation::defaultLayerID(kCoding, twoLayers()), kCoding);
}

// Main is stored as no layer at all, which is why a placement without a layer id reads as the main
// layer in the tests below.
TEST(WindowRuleLayerPresentationTest, StoredLayerKeepsNothingForMainOrUnknownLayers) {
    EXPECT_EQ(presentation::storedLayer(kMain, twoLayers()), presentation::StoredLayer{});
    EXPECT_EQ(presentation::storedLayer(kGone, twoLayers()), presentation::StoredLayer{});
    EXPECT_EQ(presentation::storedLayer(kCoding, twoLayers()), (presentation::StoredLayer{kCoding, "Coding"}));
}

TEST(WindowRuleLayerPresentationTest, PlacementAfterChoosingFollowsTheWindowOrTheShownDesktop) {
    const WindowRuleDesktopLayouts layouts{{kDesktop, twoLayers()}};
    WindowRuleSeed seed{"Terminal", "org.example.term", "build log", kDesktop, "Desktop 1", 5, 2, kCoding};
    // The seed's own Desktop, WorkArea and layer win when they are known; the second argument
    // matters only for a window without a Desktop.
    EXPECT_EQ(presentation::placementAfterChoosing(seed, std::nullopt, layouts), (presentation::ChosenPlacement{kDesktop, 5, kCoding}));
    seed.layerID = kGone;
    EXPECT_EQ(presentation::placementAfterChoosing(seed, std::nullopt, layouts), (presentation::ChosenPlacement{kDesktop, 5, kMain}));
    // With no layouts for the Desktop even the seed's layer id is dropped, because nothing can
    // confirm it. The WorkArea id 5 is kept.
    EXPECT_EQ(presentation::placementAfterChoosing(seed, std::nullopt, {}), (presentation::ChosenPlacement{kDesktop, 5, std::nullopt}));

    const WindowRuleSeed unplaced{"Terminal", "org.example.term", "build log"};
    EXPECT_EQ(presentation::placementAfterChoosing(unplaced, kDesktop, layouts),
              (presentation::ChosenPlacement{kDesktop, std::nullopt, kMain}));
    // Neither the window nor the pane supplies a Desktop here, so the result stays entirely empty.
    EXPECT_EQ(presentation::placementAfterChoosing(unplaced, std::nullopt, layouts), presentation::ChosenPlacement{});
}

TEST(WindowRuleLayerPresentationTest, DuplicatesIgnoreNameStateAndWorkAreaButNotTitleCase) {
    const WindowRuleDesktopLayouts layouts{{kDesktop, twoLayers()}};
    const WindowRule rule = placeRule("44444444-4444-4444-8444-444444444444", std::nullopt);

    WindowRule same = placeRule("55555555-5555-4555-8555-555555555555", std::nullopt);
    same.name = "Other name";
    same.enabled = false;
    same.placement = placement(7, std::nullopt);
    // Besides targeting WorkArea 7 instead of 9, the copy now remembers two columns instead of
    // three, so neither target nor remembered layout may count in the comparison.
    same.placement->layout.areas.pop_back();
    // The rule itself is in the list and is passed over by its id; otherwise each edited rule
    // would be reported as a duplicate of itself.
    EXPECT_EQ(presentation::duplicate(rule, {rule, same}, layouts), same);

    WindowRule otherCase = same;
    otherCase.title = "LOG";
    EXPECT_EQ(presentation::duplicate(rule, {otherCase}, layouts), std::nullopt);

    WindowRule otherLayer = same;
    otherLayer.placement->layerID = kCoding;
    EXPECT_EQ(presentation::duplicate(rule, {otherLayer}, layouts), std::nullopt);

    EXPECT_EQ(presentation::duplicate(rule, {rule}, layouts), std::nullopt);
}

TEST(WindowRuleLayerPresentationTest, AnExplicitMainLayerEqualsNoLayerOnlyWhereTheLayersAreKnown) {
    const WindowRule noLayer = placeRule("44444444-4444-4444-8444-444444444444", std::nullopt);
    const WindowRule mainLayer = placeRule("55555555-5555-4555-8555-555555555555", kMain);
    EXPECT_EQ(presentation::duplicate(noLayer, {mainLayer}, {{kDesktop, twoLayers()}}), mainLayer);
    // Without the layer set nothing says that kMain is the main layer, so an explicit id and a
    // missing one remain different.
    EXPECT_EQ(presentation::duplicate(noLayer, {mainLayer}, {}), std::nullopt);
}

TEST(WindowRuleLayerPresentationTest, PlacementSummaryNamesTheLayerOnlyWhereThereIsAChoice) {
    const DesktopLayerSet two = twoLayers();
    const DesktopLayerSet one = oneLayer();
    const struct {
        WindowRulePlacement placement;
        const DesktopLayerSet* layers;
        std::string expected;
    } cases[] = {
        {placement(9, kCoding, "Old name"), &two, "Desktop 2 \u203A Coding \u203A WorkArea 3"},
        {placement(7, std::nullopt), &one, "Desktop 2 \u203A WorkArea 1"},
        {placement(7, std::nullopt), &two, "Desktop 2 \u203A Main \u203A WorkArea 1"},
        {placement(9, kGone, "Chat"), &two, "Desktop 2 \u203A Chat \u203A WorkArea 3"},
        {placement(9, kGone), &two, "Desktop 2 \u203A Removed layer \u203A WorkArea 3"},
        {placement(5, std::nullopt), nullptr, "Desktop 2 \u203A WorkArea 2"},
        {placement(42, std::nullopt), nullptr, "Desktop 2 \u203A WorkArea 42"},
    };
    // The number shown is the position in the remembered layout: id 9 is third and gives 3, id 7
    // gives 1. Id 42 has no position, so the id itself appears. A layer's current name beats the
    // stored "Old name", and the stored name is used only once the layer is gone.
    for (const auto& c : cases) EXPECT_EQ(presentation::placementSummary("Desktop 2", c.placement, c.layers), c.expected);
}

TEST(WindowRuleLayerPresentationTest, StatusComparesTheNamedLayersCurrentWorkAreas) {
    using presentation::Status;
    DesktopLayerSet resized = twoLayers();
    // Only the first column of Coding shrinks. WorkArea 9 keeps its own frame, yet a placement on
    // Coding becomes layoutChanged, since the whole layout is compared. Main is untouched, so the
    // placement without a layer stays available.
    resized.layers[1].configuration.workAreas[0].widthRatio = 0.25;
    const DesktopLayerSet two = twoLayers();
    EXPECT_EQ(presentation::status(placement(9, kCoding), &two), Status::available(3));
    EXPECT_EQ(presentation::status(placement(9, kCoding), &resized), Status::layoutChanged());
    EXPECT_EQ(presentation::status(placement(9, std::nullopt), &resized), Status::available(3));
    EXPECT_EQ(presentation::status(placement(9, kGone), &two), Status::layerRemoved());
    // A null layer set means the layers are unknown, which must not be reported as a removed
    // layer.
    EXPECT_EQ(presentation::status(placement(9, kGone), nullptr), Status::available(3));
    EXPECT_EQ(presentation::status(std::nullopt, &two), Status::layoutChanged());
}

}  // namespace
}  // namespace corvane
