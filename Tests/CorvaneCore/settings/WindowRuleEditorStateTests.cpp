/*
 * Opens a WindowRuleEditorState on a stored rule, a window seed or nothing, and checks the menus,
 * notices, preview and rule it derives. Windows and Desktops are either part of the Opening or
 * arrive later through loaded(), and some texts differ before and after. Choices build on each
 * other: the action decides which Desktops are offered, the Desktop its layers, the layer its
 * WorkAreas, and a change higher up can clear the WorkArea below. At the end checkSave gives a
 * rule or an error, and listSaving puts the rule into the stored list.
 */
#include "CorvaneCore/settings/WindowRuleEditorState.hpp"

#include <gtest/gtest.h>

#include "WindowRuleSettingsFixtures.hpp"

namespace corvane {
namespace {

using namespace rules_fixture;
using RuleAction = WindowRule::Action;
using MenuKind = WindowRuleSeedPresentation::MenuItem::Kind;

// Builds an Opening with the fixture's layouts but no open windows or Desktops, as if they were
// still loading; tests that need them set o.seeds and o.desktops. The last value is the id that a
// newly added rule will get.
WindowRuleEditorState::Opening opening(std::optional<WindowRule> rule, std::optional<WindowRuleSeed> seed, std::optional<RuleAction> action,
                                       std::vector<WindowRule> rules = {}) {
    return {std::move(rule), std::move(seed), action, std::move(rules), fixtureLayouts(), {}, {}, fixtureRuleID(9)};
}

// Needs a selected scope: the optional is read without a check, while an index outside the items
// throws.
std::string selectedScopeTitle(const WindowRuleEditorState& editor) { return editor.scopeItems().at(*editor.selectedScope()).title; }

TEST(WindowRuleEditorStateTest, AddRuleStartsEmptyAndWaitsForTheLoad) {
    WindowRuleEditorState editor(opening(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(editor.windowTitle(), "Add Rule");
    EXPECT_EQ(editor.name(), "");
    EXPECT_EQ(editor.title(), "");
    EXPECT_EQ(WindowRuleEditorState::kMatchTitles[editor.matchIndex()], std::string("Is"));
    EXPECT_FALSE(editor.matchCase());
    EXPECT_EQ(editor.actionIndex(), 0);
    EXPECT_EQ(selectedScopeTitle(editor), "All Desktops");
    EXPECT_EQ(editor.scopeLabel(), "Desktops");
    EXPECT_FALSE(editor.showsLayerRow());
    EXPECT_FALSE(editor.showsWorkAreaRow());
    EXPECT_TRUE(editor.focusesWindowMenu());
    EXPECT_FALSE(editor.saveEnabled());
    EXPECT_EQ(editor.preview().text, "Choose a window to check for matches.");
    EXPECT_EQ(editor.namePlaceholder(), "Optional");
    EXPECT_EQ(editor.windowMenuItems(), (std::vector<WindowRuleSeedPresentation::MenuItem>{
                                            {MenuKind::label, "Choose a Window", std::nullopt}, {MenuKind::disabled, "No open windows found", std::nullopt}}));
    editor.loaded(fixtureSeeds(), fixtureDesktops());
    EXPECT_TRUE(editor.saveEnabled());
    // Windows are grouped under the name of their app. The number is the index into the loaded
    // seeds and runs on across the groups, so the Editor window is 3; headers and separators carry
    // none.
    EXPECT_EQ(editor.windowMenuItems(), (std::vector<WindowRuleSeedPresentation::MenuItem>{
                                            {MenuKind::label, "Choose a Window", std::nullopt},
                                            {MenuKind::header, "Term", std::nullopt},
                                            {MenuKind::window, "a", 0},
                                            {MenuKind::window, "b", 1},
                                            {MenuKind::window, "c", 2},
                                            {MenuKind::separator, "", std::nullopt},
                                            {MenuKind::header, "Editor", std::nullopt},
                                            {MenuKind::window, "Untitled Window", 3},
                                        }));
}

TEST(WindowRuleEditorStateTest, APaletteSeedPresetsThePlacementOfItsWindow) {
    WindowRuleEditorState editor(opening(std::nullopt, fixtureSeed("build log", 3, kCoding1), RuleAction::placeInWorkArea));
    EXPECT_EQ(editor.name(), "Term \u2014 build log");
    EXPECT_EQ(editor.title(), "build log");
    EXPECT_EQ(editor.actionIndex(), 1);
    EXPECT_FALSE(editor.focusesWindowMenu());
    EXPECT_EQ(selectedScopeTitle(editor), "Selected Desktop");  // while the Desktops load
    // The seed brings its layer and WorkArea along, so both are preset before any Desktop has
    // loaded.
    EXPECT_EQ(editor.layerItems().at(*editor.selectedLayer()).id, kCoding1);
    EXPECT_EQ(editor.pickerSelection(), 3);
    EXPECT_TRUE(editor.showsLayerRow());
    editor.loaded({}, fixtureDesktops());
    // Placing needs one particular Desktop, so "All Desktops" is not offered and the label is in
    // the singular.
    EXPECT_EQ(editor.scopeItems(), (std::vector<WindowRuleEditorState::ScopeItem>{{"Desktop 1", kDesktop1}, {"Desktop 2", kDesktop2}}));
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 1");
    // Loading an empty list of windows does not disturb the WorkArea taken from the seed.
    EXPECT_EQ(editor.pickerSelection(), 3);
    EXPECT_EQ(editor.scopeLabel(), "Desktop");
}

TEST(WindowRuleEditorStateTest, SwitchingTheActionMovesBetweenAllDesktopsAndTheSeedsDesktop) {
    auto o = opening(std::nullopt, fixtureSeed("a", 2, kMain1), std::nullopt);
    o.desktops = fixtureDesktops();
    WindowRuleEditorState editor(std::move(o));
    EXPECT_EQ(selectedScopeTitle(editor), "All Desktops");
    const int revision = editor.layoutRevision();
    editor.setActionIndex(1);
    // "All Desktops" is not a choice for placing, so the selection moves to the Desktop on which
    // the seed's window is.
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 1");
    EXPECT_GT(editor.layoutRevision(), revision);
    EXPECT_TRUE(editor.showsLayerRow());
    editor.setActionIndex(0);
    EXPECT_EQ(editor.scopeItems().front().title, "All Desktops");
    // Switching back offers "All Desktops" again, but the selection stays on Desktop 1.
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 1");
}

TEST(WindowRuleEditorStateTest, LayerAndDesktopChangesClearTheWorkAreaAndTheSeedsDesktopRestoresIt) {
    auto o = opening(std::nullopt, fixtureSeed("a", 2, kMain1), RuleAction::placeInWorkArea);
    o.desktops = fixtureDesktops();
    WindowRuleEditorState editor(std::move(o));
    EXPECT_EQ(editor.pickerSelection(), 2);
    editor.chooseWorkArea(std::nullopt);  // a click beside every WorkArea
    // Choosing nothing is ignored, so a stray click cannot lose the choice.
    EXPECT_EQ(editor.pickerSelection(), 2);
    editor.chooseLayer(1);
    EXPECT_EQ(editor.pickerSelection(), std::nullopt);
    // WorkArea 3 is set so that the change of Desktop on the next line has something to clear.
    editor.chooseWorkArea(3);
    editor.chooseScope(1);  // Desktop 2: one layer
    EXPECT_EQ(editor.pickerSelection(), std::nullopt);
    EXPECT_FALSE(editor.showsLayerRow());
    editor.chooseScope(0);
    // Returning to the seed's Desktop brings back the seed's own WorkArea 2 and its layer, not the
    // 3 chosen in between.
    EXPECT_EQ(editor.pickerSelection(), 2);
    EXPECT_EQ(editor.layerItems().at(*editor.selectedLayer()).id, kMain1);
}

TEST(WindowRuleEditorStateTest, AnUnknownDesktopIsShownAsItsOwnEntry) {
    WindowRule rule = fixtureRule(1, "Elsewhere", RuleAction::placeInWorkArea);
    rule.desktopID = kDesktop3;
    rule.desktopName = "Desktop 3";
    WindowRuleEditorState editor(opening(rule, std::nullopt, std::nullopt, {rule}));
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 3");
    EXPECT_EQ(editor.pickerMessage(), "Choose a Desktop");
    EXPECT_TRUE(editor.pickerWorkAreas().empty());
    editor.loaded({}, fixtureDesktops());
    // Until the Desktops are loaded the editor cannot know that this one is missing, so the
    // addition appears only now.
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 3 \u2014 unavailable");
    editor.setName("Renamed");
    EXPECT_EQ(editor.draft()->desktopName, "Desktop 3");  // never the decoration
}

TEST(WindowRuleEditorStateTest, TheNoticeReportsTheMostPressingProblemFirst) {
    WindowRule onRemoved = fixtureRule(1, "Gone", RuleAction::placeInWorkArea);
    // The rule points to a layer that its Desktop no longer has; the name stored with the rule is
    // what lets the notice say which one.
    onRemoved.placement->layerID = kMain2;
    onRemoved.placement->layerName = "Chat";
    WindowRuleEditorState removed(opening(onRemoved, std::nullopt, std::nullopt, {onRemoved}));
    EXPECT_EQ(removed.notice().text, "The layer \u201CChat\u201D this rule placed into was removed. Choose a layer and WorkArea to turn it back on.");
    EXPECT_EQ(removed.notice().tone, WindowRuleTone::orange);
    EXPECT_TRUE(removed.showsLayerRow());

    WindowRule resized = fixtureRule(2, "Resized", RuleAction::placeInWorkArea);
    // One area fewer makes the layout saved with the rule differ from the Desktop's current one.
    // The stored WorkArea is then not taken over, and the user has to choose again.
    resized.placement->layout.areas.pop_back();
    auto o = opening(resized, std::nullopt, std::nullopt, {resized});
    o.desktops = fixtureDesktops();
    WindowRuleEditorState changed(std::move(o));
    EXPECT_EQ(changed.pickerSelection(), std::nullopt);
    EXPECT_EQ(changed.notice().text, "Desktop 1\u2019s layout changed since this rule was saved. Choose a WorkArea to turn it back on.");
    // Choosing a layer answers the orange notice. A milder one remains until a WorkArea is chosen
    // as well, and then the notice goes.
    changed.chooseLayer(1);
    EXPECT_EQ(changed.notice().text, "Choose the WorkArea matching windows open in.");
    EXPECT_EQ(changed.notice().tone, WindowRuleTone::secondary);
    changed.chooseWorkArea(2);
    EXPECT_FALSE(changed.showsNotice());

    const WindowRule stored = fixtureRule(3, "Hide a", RuleAction::dontManage);
    // This editor adds a new rule, so the stored rule for the same window counts as a duplicate.
    WindowRuleEditorState duplicate(opening(std::nullopt, fixtureSeed("a"), std::nullopt, {stored}));
    EXPECT_EQ(duplicate.notice().text, "A rule for this window already exists: Hide a.");
}

TEST(WindowRuleEditorStateTest, OverlapsNameTheEarlierRuleThatDecidesTheWindow) {
    WindowRule hide = fixtureRule(1, "Hide", RuleAction::dontManage, "a");
    WindowRule placeA = fixtureRule(2, "A", RuleAction::placeInWorkArea, "a");
    // The wildcard "?" stands for exactly one character, so this rule matches the window "a" too.
    WindowRule placeB = fixtureRule(3, "B", RuleAction::placeInWorkArea, "?");
    placeB.titleMatch = WindowRule::TitleMatch::wildcard;
    const std::vector<WindowRuleSeed> windows{fixtureSeed("a")};

    // The editors copy the rules when they are opened, so each change to hide below needs a new
    // editor to take effect.
    WindowRuleEditorState placing(opening(placeA, std::nullopt, std::nullopt, {hide, placeA, placeB}));
    EXPECT_EQ(placing.overlapMessage(placeA, windows), "\u201CHide\u201D doesn\u2019t manage this window, so this rule won\u2019t place it.");
    hide.enabled = false;
    WindowRuleEditorState first(opening(placeA, std::nullopt, std::nullopt, {hide, placeA, placeB}));
    // A disabled rule decides nothing. B matches the window too but comes later, so A has nothing
    // to report.
    EXPECT_EQ(first.overlapMessage(placeA, windows), std::nullopt);
    WindowRuleEditorState second(opening(placeB, std::nullopt, std::nullopt, {hide, placeA, placeB}));
    EXPECT_EQ(second.overlapMessage(placeB, windows), "\u201CA\u201D already places this window and comes first.");

    hide.enabled = true;
    WindowRule hideToo = fixtureRule(4, "Hide too", RuleAction::dontManage, "?", WindowRule::TitleMatch::wildcard);
    WindowRuleEditorState notManaging(opening(hideToo, std::nullopt, std::nullopt, {placeA, hide, hideToo}));
    // For a rule that doesn't manage windows the earlier placement is passed over, and the message
    // names Hide although A stands first.
    EXPECT_EQ(notManaging.overlapMessage(hideToo, windows), "\u201CHide\u201D already doesn\u2019t manage this window.");
    WindowRuleEditorState againstPlacement(opening(hideToo, std::nullopt, std::nullopt, {placeA, hideToo}));
    // An earlier placement does not keep a window managed, so there is no overlap to report; with
    // no windows there is none either.
    EXPECT_EQ(againstPlacement.overlapMessage(hideToo, windows), std::nullopt);
    EXPECT_EQ(againstPlacement.overlapMessage(hideToo, {}), std::nullopt);
}

TEST(WindowRuleEditorStateTest, ChoosingAWindowFillsTheTitleAndItsPlace) {
    auto o = opening(std::nullopt, std::nullopt, std::nullopt);
    o.seeds = fixtureSeeds();
    o.desktops = fixtureDesktops();
    WindowRuleEditorState editor(std::move(o));
    editor.setActionIndex(1);
    // There are four windows, 0 to 3, so 7 must leave everything as it is.
    editor.chooseWindow(7);  // outside the list
    EXPECT_EQ(editor.title(), "");
    editor.chooseWindow(1);
    EXPECT_EQ(editor.title(), "b");
    // The first entry of the menu now shows the chosen window in place of "Choose a Window".
    EXPECT_EQ(editor.windowMenuItems().front().title, "Term \u2014 b");
    EXPECT_EQ(selectedScopeTitle(editor), "Desktop 1");
    EXPECT_EQ(editor.pickerSelection(), 3);
    // The name field stays empty and the suggestion appears as its placeholder, so choosing
    // another window can change it without overwriting typed text.
    EXPECT_EQ(editor.name(), "");
    EXPECT_EQ(editor.namePlaceholder(), "Term \u2014 b");
}

TEST(WindowRuleEditorStateTest, SaveChecksComeInTheirOrder) {
    WindowRuleEditorState none(opening(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(none.checkSave().error, WindowRuleError::invalid());

    WindowRuleEditorState unplaced(opening(std::nullopt, fixtureSeed("(x", std::nullopt), RuleAction::placeInWorkArea));
    // Index 3 is the regular expression. "(x" is not a valid one, but the missing WorkArea is
    // reported first.
    unplaced.setMatchIndex(3);
    EXPECT_EQ(unplaced.checkSave().error, WindowRuleError::missingWorkArea());

    WindowRuleEditorState regex(opening(std::nullopt, fixtureSeed("(x"), std::nullopt));
    regex.setMatchIndex(3);
    EXPECT_EQ(regex.preview().tone, WindowRuleTone::orange);
    // rfind from position 0 tests for a prefix; the detail after the colon is left open.
    EXPECT_EQ(regex.preview().text.rfind("Invalid regular expression: ", 0), 0u);
    const auto check = regex.checkSave();
    ASSERT_TRUE(check.error.has_value());
    EXPECT_EQ(check.error->error(), WindowRuleError::Case::invalidPattern);

    regex.setTitle("");
    EXPECT_EQ(regex.preview().text, "Enter a title to check for matches.");
    // An empty title is invalid in itself, whichever way of matching is chosen.
    EXPECT_EQ(regex.checkSave().error, WindowRuleError::invalid());
}

TEST(WindowRuleEditorStateTest, TheDraftTrimsTheNameNotTheTitleAndStoresNoMainLayer) {
    WindowRuleEditorState editor(opening(std::nullopt, fixtureSeed("b", 2, kMain1), RuleAction::placeInWorkArea));
    editor.setName("   ");
    editor.setTitle("  log  ");
    auto rule = editor.checkSave().rule;
    ASSERT_TRUE(rule.has_value());
    // A name of blanks counts as empty, so one is made from the app and the title. The title is
    // trimmed for that, while the rule keeps its blanks because they count in matching.
    EXPECT_EQ(rule->name, "Term \u2014 log");
    EXPECT_EQ(rule->title, "  log  ");
    EXPECT_EQ(rule->id, fixtureRuleID(9));
    ASSERT_TRUE(rule->placement.has_value());
    // The main layer is stored as no layer at all; kCoding1 below is stored with its id and name.
    EXPECT_EQ(rule->placement->layerID, std::nullopt);
    EXPECT_EQ(rule->placement->layerName, std::nullopt);
    editor.chooseLayer(1);
    // Changing the layer cleared the WorkArea, so it has to be chosen again before the draft has a
    // full placement.
    editor.chooseWorkArea(1);
    rule = editor.draft();
    EXPECT_EQ(rule->placement->layerID, kCoding1);
    EXPECT_EQ(rule->placement->layerName, "Coding");
}

TEST(WindowRuleEditorStateTest, AnEditedRuleIsReplacedInPlaceAndANewOneGoesLast) {
    const std::vector<WindowRule> stored{fixtureRule(1, "One", RuleAction::dontManage, "x"), fixtureRule(2, "Two", RuleAction::dontManage, "y")};
    WindowRuleEditorState editing(opening(stored[0], std::nullopt, std::nullopt, stored));
    const auto rule = editing.checkSave().rule;
    ASSERT_TRUE(rule.has_value());
    // Saving the unchanged first rule gives back the same list, so it was neither moved to the end
    // nor added twice.
    EXPECT_EQ(editing.listSaving(*rule), stored);
    WindowRuleEditorState adding(opening(std::nullopt, fixtureSeed("z"), std::nullopt, stored));
    const auto added = adding.listSaving(*adding.checkSave().rule);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added.back().title, "z");
}

TEST(WindowRuleEditorStateTest, ThePreviewListsMatchesAndADisabledRuleStillShowsThem) {
    WindowRule rule = fixtureRule(1, "All", RuleAction::dontManage, "?", WindowRule::TitleMatch::wildcard);
    rule.enabled = false;
    auto o = opening(rule, std::nullopt, std::nullopt, {rule});
    o.seeds = fixtureSeeds();
    o.seeds.push_back(fixtureSeed("d"));
    WindowRuleEditorState editor(std::move(o));
    // "?" matches a, b, c and the added d, but not the Editor window, so 4 of 5 count. Three are
    // named and the rest become a number.
    EXPECT_EQ(editor.preview().text, "\u2713 Matches 4 open windows: Term \u2014 a, Term \u2014 b, Term \u2014 c, and 1 more");
    EXPECT_EQ(editor.preview().tone, WindowRuleTone::green);
    EXPECT_EQ(WindowRuleSeedPresentation::matchSummary({fixtureSeed("a"), fixtureSeed("")}), "\u2713 Matches 2 open windows: Term \u2014 a, Term \u2014 Untitled Window");
    EXPECT_EQ(WindowRuleSeedPresentation::matchSummary({}), "No open windows match right now.");
}

}  // namespace
}  // namespace corvane
