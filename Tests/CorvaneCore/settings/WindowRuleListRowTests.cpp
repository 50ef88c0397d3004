/*
 * Checks how one rule becomes a row in the rules list: its summary sentence, its action pill and
 * the tones of both. Rules come from the shared fixtures and are altered one field at a time, then
 * rendered against the fixture layouts and, for the summary, a set of available Desktop ids.
 * Problems with a Desktop, layer, layout or pattern must show up in the text and turn the tone
 * orange.
 */
#include "CorvaneCore/settings/WindowRuleListRow.hpp"

#include <gtest/gtest.h>

#include "WindowRuleSettingsFixtures.hpp"

namespace corvane {
namespace {

using namespace rules_fixture;
using RuleAction = WindowRule::Action;

TEST(WindowRuleListRowTest, SummaryNamesConditionDesktopPlacementAndProblems) {
    const std::set<std::string> available{kDesktop1, kDesktop2};
    // Desktop 3 is absent from the available set, so its stored name gives way to "Desktop
    // unavailable".
    WindowRule unavailable = fixtureRule(1, "Logs", RuleAction::dontManage, "log", WindowRule::TitleMatch::contains);
    unavailable.matchCase = true;
    unavailable.desktopID = kDesktop3;
    unavailable.desktopName = "Desktop 3";

    // The Desktop is available but the rule stores no name for it, which gives the generic
    // "Selected Desktop".
    WindowRule unnamed = fixtureRule(2, "Any", RuleAction::dontManage);
    unnamed.desktopID = kDesktop1;

    WindowRule onCoding = fixtureRule(3, "Place", RuleAction::placeInWorkArea, "b*", WindowRule::TitleMatch::wildcard);
    onCoding.placement->layerID = kCoding1;
    onCoding.placement->layerName = "Coding";

    WindowRule onSingleLayer = fixtureRule(4, "Place", RuleAction::placeInWorkArea);
    onSingleLayer.desktopID = kDesktop2;
    onSingleLayer.desktopName = "Desktop 2";

    WindowRule removedLayer = onCoding;
    // kMain2 is a real layer, but of Desktop 2. Layers are looked up within the rule's own
    // Desktop, so on Desktop 1 it counts as removed, and with no stored name the text says
    // "Removed layer".
    removedLayer.placement->layerID = kMain2;
    removedLayer.placement->layerName = std::nullopt;

    WindowRule resized = onSingleLayer;
    // The rule now remembers two columns while the Desktop has three. WorkArea 2 still exists, but
    // the mismatch alone asks for a new choice.
    resized.placement->layout.areas.pop_back();

    // The unclosed parenthesis makes the expression invalid; the row has to report that instead of
    // failing.
    const WindowRule badRegex = fixtureRule(5, "Bad", RuleAction::dontManage, "(a", WindowRule::TitleMatch::regex);

    const struct {
        WindowRule rule;
        std::string summary;
    } cases[] = {
        {unavailable, "Term \u00B7 title contains \u201Clog\u201D \u00B7 Match case \u00B7 Desktop unavailable"},
        {unnamed, "Term \u00B7 title is \u201Ca\u201D \u00B7 Selected Desktop"},
        {onCoding, "Term \u00B7 title matches \u201Cb*\u201D \u00B7 Desktop 1 \u203A Coding \u203A WorkArea 2"},
        {onSingleLayer, "Term \u00B7 title is \u201Ca\u201D \u00B7 Desktop 2 \u203A WorkArea 2"},
        {removedLayer, "Term \u00B7 title matches \u201Cb*\u201D \u00B7 Desktop 1 \u203A Removed layer \u203A WorkArea 2 \u00B7 choose a layer again"},
        {resized, "Term \u00B7 title is \u201Ca\u201D \u00B7 Desktop 2 \u203A WorkArea 2 \u00B7 choose the WorkArea again"},
        {badRegex, "Term \u00B7 title matches regex \u201C(a\u201D \u00B7 Invalid pattern, never matches"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowRuleListRow::summaryOf(c.rule, available, fixtureLayouts()), c.summary);

    EXPECT_EQ(WindowRuleListRow::of(badRegex, available, fixtureLayouts()).summaryTone, WindowRuleTone::orange);
    EXPECT_EQ(WindowRuleListRow::of(unnamed, available, fixtureLayouts()).summaryTone, WindowRuleTone::secondary);
}

TEST(WindowRuleListRowTest, PillShowsTheActionAndWhetherThePlacementStillWorks) {
    WindowRule removed = fixtureRule(2, "P", RuleAction::placeInWorkArea);
    removed.placement->layerID = kMain2;
    WindowRule resized = fixtureRule(3, "P", RuleAction::placeInWorkArea);
    resized.placement->layout.areas.pop_back();
    const struct {
        WindowRule rule;
        WindowRulePill pill;
    } cases[] = {
        {fixtureRule(1, "D", RuleAction::dontManage), {"Not managed", WindowRuleTone::secondary}},
        {fixtureRule(2, "P", RuleAction::placeInWorkArea), {"\u2192 WorkArea 2", WindowRuleTone::accent}},
        {removed, {"Layer removed", WindowRuleTone::orange}},
        {resized, {"Layout changed", WindowRuleTone::orange}},
    };
    // A removed layer and a changed layout each replace the arrow text, so the pill never points
    // to a WorkArea the rule can no longer use.
    for (const auto& c : cases) EXPECT_EQ(WindowRuleListRow::actionPillOf(c.rule, fixtureLayouts()), c.pill);
}

TEST(WindowRuleListRowTest, ADisabledRowDimsItsNameAndOffersToTurnItOn) {
    WindowRule rule = fixtureRule(1, "D", RuleAction::dontManage);
    rule.enabled = false;
    // Empty Desktop and layout collections are enough here, as a dontManage fixture rule names no
    // Desktop.
    const auto row = WindowRuleListRow::of(rule, {}, {});
    EXPECT_EQ(row.nameTone(), WindowRuleTone::secondary);
    EXPECT_EQ(row.switchToolTip(), "Turn on this rule");
}

}  // namespace
}  // namespace corvane
