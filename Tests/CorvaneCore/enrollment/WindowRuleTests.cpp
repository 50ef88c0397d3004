/*
 * Pins down how a window rule matches titles, when it is valid to store, what name is suggested
 * for it, and how a work area layout is compared with the one a placement was made for. Most tests
 * build a complete rule with a helper, change one property and check the answer, so a failure
 * points at that property. Larger sets are tables whose rows are checked in a loop. The tests
 * share only constants and helpers, so they can run in any order.
 */
#include "CorvaneCore/model/DesktopLayerSet.hpp"
#include "CorvaneCore/system/WindowRule.hpp"
#include "CorvaneCore/system/WindowRulePatterns.hpp"
#include "WindowRuleExamples.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::dontManageRule;
using testing::kMailBundle;
using testing::kWorkDesktop;
using testing::placementRule;
using TitleMatch = WindowRule::TitleMatch;

// "é" as e plus a combining acute accent, and as one precomposed letter.
const std::string kDecomposedCafe = "Cafe\xCC\x81";
// The two spellings differ in bytes, six against five, so a plain byte comparison would call them
// unequal. Tests also take substr(3) of the decomposed one, which skips "Caf" and leaves a single
// visible letter made of three bytes.
const std::string kPrecomposedCafe = "Caf\xC3\xA9";

// Needed for letters of several bytes, since the string constructor that takes a count repeats a
// single char only. A count of zero gives an empty string.
std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int index = 0; index < count; ++index) result += text;
    return result;
}

TEST(WindowRuleMatchingTest, TitlesMatchEachModeAsUsersExpect) {
    struct Case {
        const char* shows;
        std::string ruleTitle;
        TitleMatch match;
        bool matchCase;
        std::string windowTitle;
        bool matches;
    };
    // Wildcard and regex patterns must both cover the whole title: "b" fails on "abc" while
    // ".*b.*" passes. A star may stand for nothing, so "Re: *" accepts "Re: ", whereas a question
    // mark takes exactly one visible character, even one stored as three bytes. An expression that
    // does not compile matches nothing, not even a title with the same text.
    const Case cases[] = {
        {"equals ignores case without matchCase", "Inbox", TitleMatch::equals, false, "INBOX", true},
        {"equals respects case with matchCase", "Inbox", TitleMatch::equals, true, "INBOX", false},
        {"equals needs the whole title", "Report", TitleMatch::equals, false, "Re: Report 3", false},
        {"contains finds a piece", "Report", TitleMatch::contains, false, "Re: Report 3", true},
        {"a combining accent equals the precomposed letter (equals)", kPrecomposedCafe, TitleMatch::equals, true, kDecomposedCafe, true},
        {"a combining accent equals the precomposed letter (contains)", kPrecomposedCafe, TitleMatch::contains, false, "Le " + kDecomposedCafe, true},
        {"a combining accent equals the precomposed letter (wildcard)", kPrecomposedCafe + "*", TitleMatch::wildcard, true, kDecomposedCafe + " 2", true},
        {"a combining accent equals the precomposed letter (regex)", kPrecomposedCafe + " .", TitleMatch::regex, true, kDecomposedCafe + " 2", true},
        {"wildcard star matches nothing after the prefix", "Re: *", TitleMatch::wildcard, false, "Re: ", true},
        {"wildcard star matches a rest", "Re: *", TitleMatch::wildcard, false, "Re: hello", true},
        {"a lone star matches the empty title", "*", TitleMatch::wildcard, false, "", true},
        {"question mark is one character", "a?c", TitleMatch::wildcard, false, "abc", true},
        {"question mark is not zero characters", "a?c", TitleMatch::wildcard, false, "ac", false},
        {"question mark is not two characters", "a?c", TitleMatch::wildcard, false, "abbc", false},
        {"wildcard folds case without matchCase", "a*", TitleMatch::wildcard, false, "A", true},
        {"wildcard keeps case with matchCase", "a*", TitleMatch::wildcard, true, "A", false},
        {"equals compares a star literally", "a*", TitleMatch::equals, false, "ab", false},
        {"a star in the title is matched by the pattern's question mark", "a?", TitleMatch::wildcard, true, "a*", true},
        {"a question mark counts one user-perceived character", "?", TitleMatch::wildcard, true, kDecomposedCafe.substr(3), true},
        {"regex must cover the whole title", "b", TitleMatch::regex, false, "abc", false},
        {"regex dot matches one character", "a.c", TitleMatch::regex, false, "abc", true},
        {"regex allowing text around matches", ".*b.*", TitleMatch::regex, false, "abc", true},
        {"regex ignores case without matchCase", "abc", TitleMatch::regex, false, "ABC", true},
        {"regex respects case with matchCase", "abc", TitleMatch::regex, true, "ABC", false},
        {"an expression that does not compile never matches", "(", TitleMatch::regex, false, "(", false},
    };
    for (const Case& c : cases) {
        // The rule has no Desktop scope and the bundle always fits, so the title test alone
        // decides each row.
        WindowRule rule = dontManageRule(c.ruleTitle, c.match);
        rule.matchCase = c.matchCase;
        // A failed row prints its description and the loop goes on, so one run reports every
        // broken row.
        EXPECT_EQ(rule.matches(kMailBundle, c.windowTitle, std::nullopt), c.matches) << c.shows;
    }
}

TEST(WindowRuleMatchingTest, ApplicationDesktopAndEnabledFlagGateTheTitleTest) {
    WindowRule rule = dontManageRule("Inbox");
    EXPECT_TRUE(rule.matches(kMailBundle, "Inbox", std::nullopt));
    EXPECT_TRUE(rule.matches(kMailBundle, "Inbox", std::string(kWorkDesktop))) << "an unscoped rule matches on every Desktop";
    EXPECT_FALSE(rule.matches("com.example.Mail", "Inbox", std::nullopt)) << "bundle identifiers are compared exactly";

    // From here the rule is scoped, so the call without a Desktop that passed above must now fail.
    // An unknown Desktop is not treated as a match.
    rule.desktopID = kWorkDesktop;
    EXPECT_TRUE(rule.matches(kMailBundle, "Inbox", std::string(kWorkDesktop)));
    EXPECT_FALSE(rule.matches(kMailBundle, "Inbox", std::nullopt)) << "a scoped rule needs a Desktop";
    EXPECT_FALSE(rule.matches(kMailBundle, "Inbox", std::string(testing::kHomeDesktop)));

    // Bundle, title and Desktop still fit as they did above, so only the flag can cause the
    // refusal.
    rule.enabled = false;
    EXPECT_FALSE(rule.matches(kMailBundle, "Inbox", std::string(kWorkDesktop)));
}

// Only a rule whose answer a new title can change makes retitles worth
// reading: one that takes every title, or a disabled one, does not.
TEST(WindowRuleMatchingTest, OnlyEnabledRulesThatCanRefuseATitleTestTitles) {
    struct Case {
        std::string title;
        TitleMatch match;
        bool enabled;
        bool testsTitles;
    };
    // The lone star accepts every title and so needs no title reads. The regex ".*" is still
    // reported as testing titles: expressions are not examined for whether they accept everything,
    // which at worst costs extra reads. The last row could refuse titles but is disabled.
    const std::vector<Case> cases{
        {"", TitleMatch::contains, true, false}, {"*", TitleMatch::wildcard, true, false}, {"", TitleMatch::equals, true, true},
        {"Inbox", TitleMatch::contains, true, true}, {"*.txt", TitleMatch::wildcard, true, true}, {".*", TitleMatch::regex, true, true},
        {"Inbox", TitleMatch::equals, false, false},
    };
    for (const Case& c : cases) {
        WindowRule rule = dontManageRule(c.title, c.match);
        rule.enabled = c.enabled;
        EXPECT_EQ(rule.testsTitles(), c.testsTitles) << "\"" << c.title << "\" mode " << static_cast<int>(c.match) << " enabled " << c.enabled;
    }
}

// A run of n letters can be split between the nested repeats in 2^(n-1) ways, and without a final
// "b" a backtracking matcher may try them all. With 1024 letters that would practically never end,
// so the search has to give up and count as no match.
TEST(WindowRuleMatchingTest, CatastrophicBacktrackingEndsAsNoMatchWithinTheStepBudget) {
    const WindowRule rule = dontManageRule("(a+)+b", TitleMatch::regex);
    EXPECT_FALSE(rule.matches(kMailBundle, std::string(1024, 'a'), std::nullopt));
    // The same expression still works on a short title, so the budget limits the search and does
    // not ban the pattern.
    EXPECT_TRUE(rule.matches(kMailBundle, "aab", std::nullopt));
}

TEST(WindowRuleMatchingTest, PatternErrorsAreReportedOnlyForRegexRules) {
    WindowRule rule = dontManageRule("(", TitleMatch::regex);
    const auto error = rule.patternError();
    // Stops the test when there is no error, since the next line dereferences the optional.
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    // Outside regex mode the parenthesis is ordinary text, so the same title has nothing to
    // report.
    rule.titleMatch = TitleMatch::equals;
    EXPECT_EQ(rule.patternError(), std::nullopt);
    EXPECT_EQ(dontManageRule("a.c", TitleMatch::regex).patternError(), std::nullopt);
}

TEST(WindowRulePatternsTest, TheFullCacheIsEmptiedBeforeTheNextInsertion) {
    WindowRulePatterns patterns;
    // Each index gives a different text, so every call inserts and the cache ends exactly full.
    for (std::size_t index = 0; index < WindowRulePatterns::kCapacity; ++index) patterns.compiled("t" + std::to_string(index), false);
    EXPECT_EQ(patterns.count(), WindowRulePatterns::kCapacity);
    patterns.compiled("t0", false);
    EXPECT_EQ(patterns.count(), WindowRulePatterns::kCapacity) << "a cached key is answered without inserting";
    // The flag is part of the key, so "t0" with true is a new entry even though "t0" with false is
    // cached. The full cache drops everything before inserting, which leaves 1; evicting a single
    // entry would have kept the count at capacity.
    patterns.compiled("t0", true);
    EXPECT_EQ(patterns.count(), 1u);
}

TEST(WindowRuleValidityTest, StoredRulesMustBeComplete) {
    struct Case {
        const char* shows;
        std::function<void(WindowRule&)> change;
        bool valid;
    };
    // The first row changes nothing and shows that the starting rule is valid, so each later
    // refusal comes from its own change. Limits are tested on both sides: 256 and 257 for names,
    // 1024 and 1025 for titles. Names are not trimmed before counting, so 250 letters plus 7
    // spaces make 257 and fail. Length is not measured in bytes: 256 accented letters take 768
    // bytes and still pass.
    const Case cases[] = {
        {"a complete rule", [](WindowRule&) {}, true},
        {"a blank name", [](WindowRule& r) { r.name = "   "; }, false},
        {"a name of 256 characters", [](WindowRule& r) { r.name = std::string(256, 'n'); }, true},
        {"a name of 257 characters", [](WindowRule& r) { r.name = std::string(257, 'n'); }, false},
        {"trailing spaces count toward the name", [](WindowRule& r) { r.name = std::string(250, 'n') + std::string(7, ' '); }, false},
        {"a name counted in user-perceived characters", [](WindowRule& r) { r.name = repeated(kDecomposedCafe.substr(3), 256); }, true},
        {"no application", [](WindowRule& r) { r.bundleIdentifier.clear(); }, false},
        {"an empty title", [](WindowRule& r) { r.title.clear(); }, false},
        {"a title of 1024 characters", [](WindowRule& r) { r.title = std::string(1024, 't'); }, true},
        {"a title of 1025 characters", [](WindowRule& r) { r.title = std::string(1025, 't'); }, false},
        {"a Desktop key without a Space UUID", [](WindowRule& r) { r.desktopID = "display:1|space-id:5"; }, false},
        {"a do-not-manage rule carrying a placement", [](WindowRule& r) { r.placement = placementRule("x", 1).placement; }, false},
    };
    for (const Case& c : cases) {
        // A fresh rule for each row keeps one change from leaking into the next.
        WindowRule rule = dontManageRule("Inbox");
        c.change(rule);
        EXPECT_EQ(rule.isValid(), c.valid) << c.shows;
    }
}

TEST(WindowRuleValidityTest, PlacementRulesNeedADesktopAndAWorkAreaOfTheirLayout) {
    // The helper's layout has work areas 1 and 2, so 2 is the highest number that fits.
    EXPECT_TRUE(placementRule("Inbox", 2).isValid());
    EXPECT_FALSE(placementRule("Inbox", 3).isValid()) << "WorkArea 3 is not in the layout";
    WindowRule unscoped = placementRule("Inbox", 1);
    // A do-not-manage rule may go without a Desktop, but a placement rule may not.
    unscoped.desktopID.reset();
    EXPECT_FALSE(unscoped.isValid());
    WindowRule withoutPlacement = placementRule("Inbox", 1);
    // The reverse of the do-not-manage row above: there a placement makes the rule invalid, here
    // its absence does.
    withoutPlacement.placement.reset();
    EXPECT_FALSE(withoutPlacement.isValid());
}

TEST(WindowRuleSuggestedNameTest, NamesTheApplicationAndTitleWithinTheNameLimit) {
    EXPECT_EQ(WindowRule::suggestedName("Mail", ""), "Mail");
    EXPECT_EQ(WindowRule::suggestedName("Mail", "Inbox"), "Mail \u2014 Inbox");
    // "Mail", the spaces and the dash take 7 characters, so 293 more would make 300. The title is
    // cut to 248 and an ellipsis added: 7 + 248 + 1 = 256, the longest name a valid rule may have.
    const std::string shortened = WindowRule::suggestedName("Mail", std::string(293, 'x'));
    EXPECT_EQ(shortened, "Mail \u2014 " + std::string(248, 'x') + "\u2026");
}

TEST(WorkAreaLayoutFingerprintTest, RatiosAreComparedToFourDecimalsAndAreasById) {
    const std::vector<WorkAreaDefinition> left{{1, 0, 0, 0.33331, 1}, {2, 0.33331, 0, 0.66669, 1}};
    // Rounded to four decimals, 0.33331 and 0.33334 both become 0.3333, and 0.66669 and 0.66666
    // both become 0.6667. The areas are also listed in the opposite order, which must not matter.
    const std::vector<WorkAreaDefinition> reordered{{2, 0.33334, 0, 0.66666, 1}, {1, 0, 0, 0.33334, 1}};
    EXPECT_EQ(WorkAreaLayoutFingerprint::of(left), WorkAreaLayoutFingerprint::of(reordered));
    // 0.33336 rounds to 0.3334 and so differs, although it is closer to 0.33334 than 0.33331 is.
    // Values are rounded and then compared, not checked against a tolerance; cutting off the
    // digits would wrongly make these two equal.
    const std::vector<WorkAreaDefinition> wider{{1, 0, 0, 0.33336, 1}, {2, 0.33334, 0, 0.66666, 1}};
    EXPECT_NE(WorkAreaLayoutFingerprint::of(reordered), WorkAreaLayoutFingerprint::of(wider));
    // The rectangles are the same as in reordered; only the second area's ID changes from 2 to 3,
    // and that alone makes the layouts differ.
    const std::vector<WorkAreaDefinition> renumbered{{1, 0, 0, 0.33334, 1}, {3, 0.33334, 0, 0.66666, 1}};
    EXPECT_NE(WorkAreaLayoutFingerprint::of(reordered), WorkAreaLayoutFingerprint::of(renumbered));
}

TEST(WorkAreaLayoutFingerprintTest, APlacementFitsOnlyWhileItsLayerKeepsTheLayout) {
    const Uuid mainID = testing::ruleID(50);
    const Uuid sideID = testing::ruleID(51);
    DesktopLayerSet set;
    // Main is split into two halves, the layout the helper's placements were made for, while Side
    // is one full area.
    set.layers.push_back({mainID, "Main", true, {.primaryWorkAreaID = 1, .workAreas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}}});
    set.layers.push_back({sideID, "Side", false, {.primaryWorkAreaID = 1, .workAreas = {{1, 0, 0, 1, 1}}}});
    set.activeLayerID = mainID;

    EXPECT_TRUE(placementRule("x", 1).placement->matchesLayout(set)) << "no layer id tests the first layer";
    EXPECT_TRUE(placementRule("x", 1, mainID).placement->matchesLayout(set));
    // Side does have a work area 1, but the whole layout must agree, not just the chosen area.
    EXPECT_FALSE(placementRule("x", 1, sideID).placement->matchesLayout(set));
    // An ID that names no layer must fail and not fall back to the first layer, as a placement
    // without an ID does.
    EXPECT_FALSE(placementRule("x", 1, testing::ruleID(52)).placement->matchesLayout(set)) << "the layer is gone";
}

}  // namespace
}  // namespace corvane
