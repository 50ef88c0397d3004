/*
 * Checks how WindowIdentityResolver pairs window rows with candidates, from scoring one row up to
 * matching a whole list. A row is weighed against the candidates by number, frame, title and being
 * the sole window, and the outcome is a pairing with a confidence or a reason for having none. The
 * list matcher works in passes, so a pair found early changes the terms for what is left over. Two
 * further tables cover the frame check for a whole cohort and the choice of the number a candidate
 * is built with.
 */
#include "CorvaneCore/identity/WindowIdentityResolver.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "CorvaneCore/identity/IdentityTestSupport.hpp"

namespace corvane {
namespace {

using testing::candidate;
using testing::makeWindow;
using testing::row;
using testing::RowSpec;
using testing::WindowSpec;
using Confidence = WindowIdentityConfidence;
using NoPairing = WindowIdentityMatch::NoPairing;

// Equals the bounds that row() gives by default, so a candidate with this frame fits such a row
// with no difference.
const Rect kResolverFrame(100, 100, 800, 600);

// The default title equals the default name of a row, so a window earns the title points unless a
// case passes another title.
std::shared_ptr<ManagedWindow> resolverWindow(std::uint32_t number, std::string title = "Inbox", std::optional<std::int64_t> windowID = std::nullopt,
                                      CGWindowBindingEvidence evidence = CGWindowBindingEvidence::axWindowNumber) {
    return makeWindow(WindowSpec{.number = number, .windowID = windowID, .evidence = evidence, .title = std::move(title)});
}

WindowIdentityMatch paired(int index, Confidence confidence) { return {WindowIdentityMatch::Paired{index, confidence}}; }

// The figures in the case names fit 140 points for a frame less its summed differences, 70 for a
// title and 25 for a sole window. The frame 108, 100, 804, 600 is 8 + 4 = 12 off, which gives 128
// + 70 = 198. A rival with width 807 is 12 + 12 + 7 = 31 off and gets 179; with width 808 it gets
// 178. A lead of 19 is ambiguous and a lead of 20 is accepted.
TEST(WindowIdentityMatcher, ScoringOneRow) {
    struct Case {
        const char* name;
        std::vector<WindowIdentityCandidate> candidates;
        // Passed apart from the candidates. The sole-window bonus needs a count of 1 here as well
        // as a single candidate, so a 2 turns it off without adding a row.
        int samePIDRows;
        WindowIdentityMatch expected;
    };
    const auto target = row(RowSpec{.windowID = 7});
    // A number decides before points do: a candidate 800 points away with another title still wins
    // by number 7. Conflicting witnesses, a recorded mismatch, another process or a direct binding
    // to another number rule a candidate out. A frame earns points only within 12 of each value,
    // so x 113 against 100 leaves that window its 70 for the title, and a frame 40 off in sum
    // beats it with 100.
    const std::vector<Case> cases{
        {"an exact number beats frame and title",
         {candidate(0, resolverWindow(1, "Other"), Rect(900, 900, 100, 100), 7), candidate(1, resolverWindow(2), kResolverFrame)},
         2,
         paired(0, Confidence::exact)},
        {"two claimants of the number are ambiguous",
         {candidate(0, resolverWindow(1), kResolverFrame, 7), candidate(1, resolverWindow(2), std::nullopt, std::nullopt, 7)},
         1,
         {NoPairing::ambiguous}},
        {"a number known from a frame match is strong",
         {candidate(0, resolverWindow(1, "Inbox", 7, CGWindowBindingEvidence::uniqueFrame), std::nullopt)},
         2,
         paired(0, Confidence::strong)},
        {"198 against a rival of 179 is ambiguous",
         {candidate(0, resolverWindow(1), Rect(108, 100, 804, 600)), candidate(1, resolverWindow(2), Rect(112, 112, 807, 600))},
         1,
         {NoPairing::ambiguous}},
        {"198 against a rival of 178 is accepted",
         {candidate(0, resolverWindow(1), Rect(108, 100, 804, 600)), candidate(1, resolverWindow(2), Rect(112, 112, 808, 600))},
         1,
         paired(0, Confidence::strong)},
        {"a sole window far off with another title scores 25, weak",
         {candidate(0, resolverWindow(1, "Drafts"), Rect(900, 900, 100, 100))},
         1,
         paired(0, Confidence::weak)},
        {"without the sole-window bonus nothing scores",
         {candidate(0, resolverWindow(1, "Drafts"), Rect(900, 900, 100, 100))},
         2,
         {NoPairing::noCandidate}},
        {"a title alone scores 70, medium",
         {candidate(0, resolverWindow(1), Rect(113, 100, 800, 600)), candidate(1, resolverWindow(2, "Drafts"), std::nullopt)},
         2,
         paired(0, Confidence::medium)},
        {"two titles alone tie",
         {candidate(0, resolverWindow(1), Rect(113, 100, 800, 600)), candidate(1, resolverWindow(2), std::nullopt)},
         2,
         {NoPairing::ambiguous}},
        {"a close frame without bonus beats a title alone",
         {candidate(0, resolverWindow(1), Rect(113, 100, 800, 600)), candidate(1, resolverWindow(2, "Drafts"), Rect(112, 112, 812, 604))},
         2,
         paired(1, Confidence::strong)},
        {"conflicting witnesses are never offered",
         {candidate(0, resolverWindow(1), kResolverFrame, 40, 41)},
         1,
         {NoPairing::noCandidate}},
        {"a recorded mismatch is never offered", {candidate(0, testing::windowWithMismatch(1), kResolverFrame)}, 1, {NoPairing::noCandidate}},
        {"another process is never offered", {candidate(0, makeWindow(WindowSpec{.pid = 101}), kResolverFrame)}, 1, {NoPairing::noCandidate}},
        {"a strong binding to another number disqualifies",
         {candidate(0, resolverWindow(1, "Inbox", 8), kResolverFrame)},
         1,
         {NoPairing::noCandidate}},
        {"a frame-only binding to another number does not",
         {candidate(0, resolverWindow(1, "Inbox", 8, CGWindowBindingEvidence::uniqueFrame), kResolverFrame)},
         2,
         paired(0, Confidence::strong)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WindowIdentityResolver::matchSnapshot(target, testCase.candidates, testCase.samePIDRows), testCase.expected);
    }
    // An empty title never earns the title points, even against an empty name.
    EXPECT_EQ(WindowIdentityResolver::matchSnapshot(row(RowSpec{.windowID = 7, .name = ""}), {candidate(0, resolverWindow(1, ""), std::nullopt)}, 2),
              WindowIdentityMatch{NoPairing::noCandidate});
}

// Both rows have the same frame and title, so each picks the one candidate and neither gets it;
// list order must not decide. Unmatched rows come out by window number, 1 before 2, which gives
// the indices 1 and 0. The candidate is reported by its own index 4, not by its position 0.
TEST(WindowIdentityMatcher, TwoRowsChoosingOneCandidateLeaveBothUnmatched) {
    const std::vector<DebugWindowSnapshot> rows{row(RowSpec{.windowID = 2}), row(RowSpec{.windowID = 1})};
    const auto match = WindowIdentityResolver::matchSnapshots(rows, {candidate(4, resolverWindow(1), kResolverFrame)});
    EXPECT_TRUE(match.associations.empty());
    EXPECT_EQ(match.unmatchedSnapshotIndices, (std::vector<int>{1, 0}));
    EXPECT_EQ(match.unmatchedCandidateIndices, std::vector<int>{4});
}

TEST(WindowIdentityMatcher, ALaterPassGivesAWindowLeftAloneTheSoleWindowBonus) {
    const std::vector<DebugWindowSnapshot> rows{row(RowSpec{.windowID = 20, .name = "Drafts"}), row(RowSpec{.windowID = 10}),
                                                row(RowSpec{.windowID = 30, .pid = 200})};
    const std::vector<WindowIdentityCandidate> candidates{candidate(0, resolverWindow(1, "Notes"), std::nullopt),
                                                          candidate(1, resolverWindow(2), Rect(900, 900, 10, 10), 10)};
    // Candidate 1 takes row 1 by number 10. Until then the process has two rows and two windows,
    // so no bonus applies. Afterwards row 0 and candidate 0 are alone, and the 25 points make a
    // weak pair despite different titles and no frame. Row 2 belongs to process 200, so it does
    // not disturb the count and stays unmatched.
    const auto match = WindowIdentityResolver::matchSnapshots(rows, candidates);

    ASSERT_EQ(match.associations.size(), 2u);
    EXPECT_EQ(match.associations[0], (WindowIdentityAssociation{.snapshotIndex = 1, .candidateIndex = 1, .confidence = Confidence::exact}));
    EXPECT_EQ(match.associations[1], (WindowIdentityAssociation{.snapshotIndex = 0, .candidateIndex = 0, .confidence = Confidence::weak}));
    // Matching pairs rows with candidates but assigns no tracking ID, so a pair comes out with
    // this action and an empty ID.
    EXPECT_EQ(match.associations[0].action, WindowIdentityAction::createCanonicalWindow);
    EXPECT_EQ(match.associations[0].trackingID, std::nullopt);
    EXPECT_EQ(match.unmatchedSnapshotIndices, std::vector<int>{2});
    EXPECT_TRUE(match.unmatchedCandidateIndices.empty());
}

// To pass, each candidate needs a frame, each row needs a candidate on it, and there may be no
// more candidates than rows.
TEST(WindowIdentityMatcher, CompleteAmbiguousFrameCohorts) {
    const std::vector<DebugWindowSnapshot> rows{row(RowSpec{.windowID = 1, .bounds = Rect(0, 0, 500, 500)}),
                                                row(RowSpec{.windowID = 2, .bounds = Rect(600, 0, 500, 500)})};
    struct Case {
        const char* name;
        std::vector<WindowIdentityCandidate> candidates;
        bool expected;
    };
    // The limit applies to each value and includes 12: x 612 against 600 passes, 613 does not. In
    // the first case candidate 0 sits on row 1 and candidate 1 on row 0, so list order plays no
    // part. Witnesses that disagree, 40 and 41, fail the cohort even when the frames fit exactly.
    const std::vector<Case> cases{
        {"crosswise within 12 points",
         {candidate(0, resolverWindow(1), Rect(612, 10, 490, 500)), candidate(1, resolverWindow(2), Rect(-12, 0, 512, 488))},
         true},
        {"a candidate without frame", {candidate(0, resolverWindow(1), Rect(600, 0, 500, 500)), candidate(1, resolverWindow(2), std::nullopt)}, false},
        {"a row no candidate sits on",
         {candidate(0, resolverWindow(1), Rect(600, 0, 500, 500)), candidate(1, resolverWindow(2), Rect(613, 0, 500, 500))},
         false},
        {"more candidates than rows",
         {candidate(0, resolverWindow(1), Rect(0, 0, 500, 500)), candidate(1, resolverWindow(2), Rect(600, 0, 500, 500)),
          candidate(2, resolverWindow(3), Rect(600, 0, 500, 500))},
         false},
        {"conflicting witnesses",
         {candidate(0, resolverWindow(1), Rect(0, 0, 500, 500), 40, 41), candidate(1, resolverWindow(2), Rect(600, 0, 500, 500))},
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WindowIdentityResolver::isCompleteAmbiguousFrameCohort(rows, testCase.candidates), testCase.expected);
    }
    // Nothing to match is not a complete cohort, even though the two counts agree at zero.
    EXPECT_FALSE(WindowIdentityResolver::isCompleteAmbiguousFrameCohort({}, {}));
}

// A witness displaces the stored binding even when it is 0: private 0 alone gives no binding, not
// the stored 9. A 0 is no usable number, so the other witness decides if it has one. Two usable
// witnesses must agree, and 41 with 41 is credited to the private source. With 40 against 41 there
// is no binding, because picking either could bind the wrong window.
TEST(WindowIdentityCandidate, ConstructionBinding) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> publicID;
        std::optional<std::int64_t> privateID;
        std::optional<CGWindowBinding> expected;
    };
    const std::vector<Case> cases{
        {"no witnesses: the stored binding", std::nullopt, std::nullopt, CGWindowBinding{9, CGWindowBindingEvidence::activeProbe}},
        {"private only", std::nullopt, 41, CGWindowBinding{41, CGWindowBindingEvidence::axPrivateDirect}},
        {"private 0", std::nullopt, 0, std::nullopt},
        {"public only", 40, std::nullopt, CGWindowBinding{40, CGWindowBindingEvidence::axWindowNumber}},
        {"public with private 0", 40, 0, CGWindowBinding{40, CGWindowBindingEvidence::axWindowNumber}},
        {"public 0 with private", 0, 41, CGWindowBinding{41, CGWindowBindingEvidence::axPrivateDirect}},
        {"both 0", 0, 0, std::nullopt},
        {"both agree", 41, 41, CGWindowBinding{41, CGWindowBindingEvidence::axPrivateDirect}},
        {"they disagree", 40, 41, std::nullopt},
    };
    // Number 9 and activeProbe come from no witness in the table, so a result that has them can
    // only be the stored binding.
    const auto stored = resolverWindow(1, "Inbox", 9, CGWindowBindingEvidence::activeProbe);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(candidate(0, stored, kResolverFrame, testCase.publicID, testCase.privateID).constructionBinding(), testCase.expected);
    }
}

}  // namespace
}  // namespace corvane
