/*
 * Pins down what a single resolution of WindowIdentityEngine yields for small cohorts built by
 * hand. The tests follow the kinds of proof the engine accepts: direct window numbers, elements
 * held by existing records, stored frame bindings, and pairing by frame alone. After these come
 * the reasons given for undecided windows, the diagnostic counts, and the lookup of a window's
 * association in a capture. The helpers give windows a common process, launch date and frame, so
 * that a case differs just where it means to. Results refer to candidates by their given index and
 * to rows by their position in the list.
 */
#include "CorvaneCore/identity/WindowIdentityEngine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/identity/IdentityTestSupport.hpp"

namespace corvane {
namespace {

using testing::candidate;
using testing::makeWindow;
using testing::row;
using testing::RowSpec;
using testing::trackingIDNumber;
using testing::WindowSpec;
using Action = WindowIdentityAction;
using Evidence = CGWindowBindingEvidence;
using Reason = WindowIdentityWithholdingReason;
using Confidence = WindowIdentityConfidence;

constexpr std::int32_t kEnginePID = 100;
const Date kEngineLaunch{1000};
// The tolerance cases below shift the left edge away from 100 and leave the rest of this frame as
// it is.
const Rect kEngineFrame(100, 100, 800, 600);

// An identity joins the process, meaning pid and launch date, with the window number. The same
// number after a relaunch is therefore another identity.
NativeWindowIdentity engineIdentity(std::int64_t windowID) { return {{kEnginePID, kEngineLaunch}, windowID}; }

// Without a windowID the window has no stored binding. With std::nullopt as launch no native
// identity can be formed for it, even when its number is known.
std::shared_ptr<ManagedWindow> engineWindow(std::uint32_t number, std::optional<std::int64_t> windowID = std::nullopt,
                                      Evidence evidence = Evidence::axWindowNumber, std::optional<Date> launch = kEngineLaunch) {
    return makeWindow(WindowSpec{.number = number, .launchDate = launch, .windowID = windowID, .evidence = evidence});
}

// A wrapper of the same Accessibility window as `number`, under another tracking id.
std::shared_ptr<ManagedWindow> sameElement(std::uint32_t trackingNumber, std::uint32_t elementNumber,
                                           std::optional<std::int64_t> windowID = std::nullopt) {
    // engineWindow names no element, so its number stands for one: sameElement(50, 1) wraps the
    // same element as engineWindow(1) but has the tracking id of number 50.
    return makeWindow(WindowSpec{.number = trackingNumber, .windowID = windowID, .elementObjectID = elementNumber});
}

// The record's identity is given apart from whatever binding its wrapper carries, so a test can
// set the two independently. A windowID of std::nullopt makes a record that does not know its
// window yet.
ExistingWindowIdentityRecord record(std::uint32_t trackingNumber, std::shared_ptr<ManagedWindow> runtimeWindow,
                                    std::optional<std::int64_t> windowID) {
    return {trackingIDNumber(trackingNumber), "profile", std::move(runtimeWindow),
            windowID ? std::optional(engineIdentity(*windowID)) : std::nullopt};
}

// Each call uses a new engine and the fixed kEnginePID, so nothing carries over between calls, and
// windows or rows of another pid are strangers to the cohort.
WindowIdentityResolution resolve(std::vector<WindowIdentityCandidate> candidates, std::vector<DebugWindowSnapshot> rows,
                                 std::vector<ExistingWindowIdentityRecord> records = {}) {
    return WindowIdentityEngine{}.resolve({kEnginePID, std::move(candidates), std::move(rows), std::move(records)});
}

TEST(WindowIdentityEngineDirectStage, Outcomes) {
    struct Case {
        const char* name;
        std::vector<WindowIdentityCandidate> candidates;
        std::vector<DebugWindowSnapshot> rows;
        // The values are positional, with the row before the candidate: {2, 1, ...} ties row 2 to
        // candidate 1.
        std::vector<WindowIdentityAssociation> associations;
        // Keyed by candidate index, while snapshotReasons is keyed by row position. The same key
        // in the two maps need not mean a matching pair.
        std::map<int, Reason> candidateReasons;
        std::map<int, Reason> snapshotReasons;
        // A candidate can be listed here and still have an association, as the window without a
        // launch date does.
        std::vector<int> unresolvedCandidates;
    };
    // A number decides only when it is unique on both sides. Two claimants of 7 are both refused
    // along with the row, and so is one claimant when 7 is listed twice. Numbers 41 and 42 on one
    // candidate cancel out, whereas 41 twice is accepted with the private number as evidence. Rows
    // of another pid, on another layer or with number 0 are passed over and receive no reason of
    // their own. The stored probe binding needs no frame.
    const std::vector<Case> cases{
        {"a duplicate candidate index is withheld as a whole",
         {candidate(0, engineWindow(1), kEngineFrame, 7), candidate(0, engineWindow(2), kEngineFrame, 8), candidate(1, engineWindow(3), kEngineFrame, 9)},
         {row({.windowID = 7}), row({.windowID = 8}), row({.windowID = 9})},
         {{2, 1, Confidence::exact, trackingIDNumber(3), engineIdentity(9), Evidence::axWindowNumber, Action::createCanonicalWindow}},
         {{0, Reason::cohortAmbiguous}},
         {},
         {0}},
        {"two claimants of one number",
         {candidate(0, engineWindow(1), kEngineFrame, 7), candidate(1, engineWindow(2), std::nullopt, std::nullopt, 7)},
         {row({.windowID = 7})},
         {},
         {{0, Reason::duplicateNativeClaim}, {1, Reason::duplicateNativeClaim}},
         {{0, Reason::duplicateNativeClaim}},
         {0, 1}},
        {"a number listed twice",
         {candidate(0, engineWindow(1), kEngineFrame, 7)},
         {row({.windowID = 7}), row({.windowID = 7, .bounds = Rect(0, 0, 10, 10)})},
         {},
         {{0, Reason::duplicateNativeClaim}},
         {{0, Reason::duplicateNativeClaim}, {1, Reason::duplicateNativeClaim}},
         {0}},
        {"rows of another process or layer are invisible",
         {candidate(0, engineWindow(1), kEngineFrame, 7), candidate(1, engineWindow(2), kEngineFrame, 8)},
         {row({.windowID = 7, .pid = 101}), row({.windowID = 8, .layer = 3}), row({.windowID = 0})},
         {},
         {{0, Reason::exactIdentityMissingFromSnapshot}, {1, Reason::exactIdentityMissingFromSnapshot}},
         {},
         {0, 1}},
        {"public and private numbers disagree",
         {candidate(0, engineWindow(1), kEngineFrame, 41, 42)},
         {row({.windowID = 41}), row({.windowID = 42})},
         {},
         {{0, Reason::directIdentityMismatch}},
         {},
         {0}},
        {"public and private numbers agree",
         {candidate(0, engineWindow(1), kEngineFrame, 41, 41)},
         {row({.windowID = 41})},
         {{0, 0, Confidence::exact, trackingIDNumber(1), engineIdentity(41), Evidence::axPrivateDirect, Action::createCanonicalWindow}},
         {},
         {},
         {}},
        {"a recorded mismatch", {candidate(0, testing::windowWithMismatch(1), kEngineFrame)}, {row({.windowID = 41})}, {}, {{0, Reason::directIdentityMismatch}}, {}, {0}},
        {"a window of another process",
         {candidate(0, makeWindow(WindowSpec{.pid = 101}), kEngineFrame, 7)},
         {row({.windowID = 7})},
         {},
         {{0, Reason::directIdentityMismatch}},
         {},
         {0}},
        {"a number without a launch date stays provisional",
         {candidate(0, engineWindow(1, std::nullopt, Evidence::axWindowNumber, std::nullopt), kEngineFrame, 7)},
         {row({.windowID = 7})},
         {{0, 0, Confidence::exact, trackingIDNumber(1), std::nullopt, Evidence::axWindowNumber, Action::remainProvisional,
           Reason::processEpochUnavailable}},
         {{0, Reason::processEpochUnavailable}},
         {},
         {0}},
        {"a stored probe binding is direct",
         {candidate(0, engineWindow(1, 7, Evidence::activeProbe), std::nullopt)},
         {row({.windowID = 7})},
         {{0, 0, Confidence::exact, trackingIDNumber(1), engineIdentity(7), Evidence::activeProbe, Action::createCanonicalWindow}},
         {},
         {},
         {}},
    };
    // Whole collections are compared, so an extra association or reason fails a case just as a
    // missing one does.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto resolution = resolve(testCase.candidates, testCase.rows);
        EXPECT_EQ(resolution.associations, testCase.associations);
        EXPECT_EQ(resolution.withholdingReasons, testCase.candidateReasons);
        EXPECT_EQ(resolution.snapshotWithholdingReasons, testCase.snapshotReasons);
        EXPECT_EQ(resolution.unresolvedCandidateIndices, testCase.unresolvedCandidates);
    }
}

// The action depends on how the candidate's number, element and wrapper relate to the records.
// Whenever a record is continued, the association carries the record's tracking id 50 and not the
// candidate's own 1.
TEST(WindowIdentityEngineActions, WhatTheCallerIsToldToDoWithTheRecord) {
    struct Case {
        const char* name;
        std::vector<WindowIdentityCandidate> candidates;
        std::vector<ExistingWindowIdentityRecord> records;
        // std::nullopt means that no association is expected at all, which is different from an
        // association that remains provisional.
        std::optional<Action> action;
        std::optional<Uuid> trackingID;
        // A reason does not rule out an action: without a launch date the candidate gets both
        // remainProvisional and processEpochUnavailable.
        std::optional<Reason> reason;
    };
    // Shared by the candidate and the record, because that case is about the very same wrapper
    // object and not an equal one.
    const auto live = engineWindow(1);
    // Element 99 against 1 under the same number 7 asks for a new wrapper in the old record. A
    // record without a number is first tied to row 7 and then told to bind it. When the element
    // agrees but the record says 8 and the candidate says 7, the number prevails and a new record
    // is made. Two records that both claim 7 leave no way to choose, so nothing is associated.
    const std::vector<Case> cases{
        {"a new window", {candidate(0, engineWindow(1), kEngineFrame, 7)}, {}, Action::createCanonicalWindow, trackingIDNumber(1), std::nullopt},
        {"the record's own wrapper", {candidate(0, live, kEngineFrame, 7)}, {record(50, live, 7)}, Action::reuseCanonicalWindow, trackingIDNumber(50),
         std::nullopt},
        {"a wrapper of the record's element",
         {candidate(0, engineWindow(1), kEngineFrame, 7)},
         {record(50, sameElement(50, 1), 7)},
         Action::reuseCanonicalWindow,
         trackingIDNumber(50),
         std::nullopt},
        {"a new element for the record's window",
         {candidate(0, engineWindow(1), kEngineFrame, 7)},
         {record(50, sameElement(50, 99), 7)},
         Action::replaceRuntimeWrapper,
         trackingIDNumber(50),
         std::nullopt},
        {"a record that lacked its identity",
         {candidate(0, engineWindow(1), kEngineFrame)},
         {record(50, sameElement(50, 1), std::nullopt)},
         Action::bindNativeIdentity,
         trackingIDNumber(50),
         std::nullopt},
        {"no launch date",
         {candidate(0, engineWindow(1, std::nullopt, Evidence::axWindowNumber, std::nullopt), kEngineFrame, 7)},
         {},
         Action::remainProvisional,
         trackingIDNumber(1),
         Reason::processEpochUnavailable},
        {"two records of one identity",
         {candidate(0, engineWindow(1), kEngineFrame, 7)},
         {record(50, sameElement(50, 98), 7), record(51, sameElement(51, 99), 7)},
         std::nullopt,
         std::nullopt,
         Reason::duplicateNativeClaim},
        {"the record's element under another number",
         {candidate(0, engineWindow(1), kEngineFrame, 7)},
         {record(50, sameElement(50, 1, 8), 8)},
         Action::createCanonicalWindow,
         trackingIDNumber(1),
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Row 8 keeps number 8 present in the list, for the record that claims it, but lies far
        // from kEngineFrame, so a candidate at that frame can't pair with it by frame.
        const auto resolution = resolve(testCase.candidates, {row({.windowID = 7}), row({.windowID = 8, .bounds = Rect(0, 0, 10, 10)})},
                                        testCase.records);
        const auto association = resolution.association(0);
        EXPECT_EQ(association ? std::optional(association->action) : std::nullopt, testCase.action);
        EXPECT_EQ(association ? association->trackingID : std::nullopt, testCase.trackingID);
        // Looked up with find because several cases expect no reason, and at would throw for
        // those.
        const auto reason = resolution.withholdingReasons.find(0);
        EXPECT_EQ(reason == resolution.withholdingReasons.end() ? std::nullopt : std::optional(reason->second), testCase.reason);
    }
}

TEST(WindowIdentityEngineActions, ARecordContinuesOneCandidateOnly) {
    const auto resolution = resolve({candidate(0, engineWindow(1), kEngineFrame, 7), candidate(1, engineWindow(2), kEngineFrame)},
                                    {row({.windowID = 7}), row({.windowID = 8})}, {record(50, sameElement(50, 2), 7)});
    // Candidate 0 takes the record by its number. Candidate 1 holds the
    // record's element; the frame then ties it to the free row 8, but the
    // record is already spoken for.
    ASSERT_EQ(resolution.associations.size(), 1u);
    EXPECT_EQ(resolution.associations[0].candidateIndex, 0);
    EXPECT_EQ(resolution.associations[0].trackingID, trackingIDNumber(50));
    EXPECT_EQ(resolution.withholdingReasons.at(1), Reason::duplicateNativeClaim);
    // Key 1 is the row of window 8 here and candidate 1 in the line above. The refusal is noted on
    // both sides of the pair, and neither is left without an explanation.
    EXPECT_EQ(resolution.snapshotWithholdingReasons.at(1), Reason::duplicateNativeClaim);
    EXPECT_EQ(resolution.unresolvedCandidateIndices, std::vector<int>{1});
}

// The candidates carry no number themselves. Number 7 comes from the record that holds their
// element, and the frame serves to confirm it.
TEST(WindowIdentityEngineRuntimeStage, AnElementHeldByARecordIsProvedByItsFrameUnlessItCarriesTheNumber) {
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        std::optional<Action> action;
        std::optional<Reason> reason;
    };
    // Against a left edge of 100, 112 is exactly 12 off and still agrees, while 120 is 20 off and
    // contradicts the record. A missing frame contradicts nothing, so the shared element is enough
    // by itself.
    const std::vector<Case> cases{
        {"within 12 points", Rect(112, 100, 800, 600), Action::reuseCanonicalWindow, std::nullopt},
        {"without a frame", std::nullopt, Action::reuseCanonicalWindow, std::nullopt},
        {"20 points off", Rect(120, 100, 800, 600), std::nullopt, Reason::directIdentityMismatch},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto resolution = resolve({candidate(0, engineWindow(1), testCase.frame)}, {row({.windowID = 7})}, {record(50, sameElement(50, 1), 7)});
        const auto association = resolution.association(0);
        EXPECT_EQ(association ? std::optional(association->action) : std::nullopt, testCase.action);
        if (association) {
            // The match is strong and not exact, since no number was read from the window. The
            // identity is the one the record already had, so there is no new evidence to report.
            EXPECT_EQ(association->confidence, Confidence::strong);
            EXPECT_EQ(association->evidence, std::nullopt);
            EXPECT_EQ(association->nativeIdentity, engineIdentity(7));
        }
        EXPECT_EQ(testCase.reason ? std::optional(resolution.withholdingReasons.at(0)) : std::nullopt, testCase.reason);
    }

    // Both records hold element 1. That just one of them knows its number does not make it the
    // better choice, so the candidate is withheld.
    const auto ambiguous = resolve({candidate(0, engineWindow(1))}, {row({.windowID = 7})},
                                   {record(50, sameElement(50, 1), 7), record(51, sameElement(51, 1), std::nullopt)});
    EXPECT_EQ(ambiguous.withholdingReasons.at(0), Reason::cohortAmbiguous);
    // The record points to window 7, which is not listed. The candidate is not handed to row 8
    // instead, as that would move the record to a different window.
    const auto numberGone = resolve({candidate(0, engineWindow(1))}, {row({.windowID = 8})}, {record(50, sameElement(50, 1), 7)});
    EXPECT_EQ(numberGone.withholdingReasons.at(0), Reason::snapshotMissing);
}

// These windows carry number 7 themselves, but it was once matched by frame, so the number alone
// is not taken as proof.
TEST(WindowIdentityEnginePersistentStage, AFrameMatchedBindingIsProvedAgainByFrame) {
    struct Case {
        const char* name;
        std::optional<Rect> frame;
        bool associated;
    };
    // The limit is inclusive: 12 points pass and 12.5 do not. Unlike an element held by a record,
    // a binding of this kind also fails without a frame, because the frame is its whole proof.
    const std::vector<Case> cases{
        {"moved 12 points", Rect(112, 100, 800, 600), true},
        {"moved 12.5 points", Rect(112.5, 100, 800, 600), false},
        {"no frame", std::nullopt, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // No records are passed, so a confirmed window is told to create one under its own
        // tracking id.
        const auto resolution = resolve({candidate(0, engineWindow(1, 7, Evidence::uniqueFrame), testCase.frame)}, {row({.windowID = 7})});
        if (testCase.associated) {
            // ASSERT ends the test here when the list is empty, before the first element is read.
            ASSERT_EQ(resolution.associations.size(), 1u);
            EXPECT_EQ(resolution.associations[0],
                      (WindowIdentityAssociation{0, 0, Confidence::strong, trackingIDNumber(1), engineIdentity(7), Evidence::uniqueFrame,
                                                 Action::createCanonicalWindow}));
        } else {
            EXPECT_TRUE(resolution.associations.empty());
            EXPECT_EQ(resolution.withholdingReasons.at(0), Reason::directIdentityMismatch);
        }
    }
    // A listed window with another number does not replace the missing 7, and the reason says that
    // the bound number itself was absent.
    const auto missing = resolve({candidate(0, engineWindow(1, 7, Evidence::uniqueFrame))}, {row({.windowID = 8})});
    EXPECT_EQ(missing.withholdingReasons.at(0), Reason::exactIdentityMissingFromSnapshot);
}

TEST(WindowIdentityEngineFrameStage, OnlyForcedPairingsAreAccepted) {
    // With a tolerance of 12 points, left and leftNudged agree with each other at a distance of
    // 10, and far agrees with neither.
    const Rect left(0, 0, 500, 500);
    const Rect leftNudged(10, 0, 500, 500);
    const Rect far(2000, 0, 500, 500);

    // Identical twins: provisional, nothing associated.
    auto resolution = resolve({candidate(0, engineWindow(1), left), candidate(1, engineWindow(2), left)},
                              {row({.windowID = 1, .bounds = left}), row({.windowID = 2, .bounds = left})});
    EXPECT_TRUE(resolution.associations.empty());
    // Two windows and two rows could be paired either way round, so the match is complete but not
    // forced. Such candidates are reported as provisional, which the uneven cases further down are
    // not.
    EXPECT_EQ(resolution.provisionalCandidates,
              (std::vector<WindowIdentityProvisionalCandidate>{{0, Reason::cohortAmbiguous}, {1, Reason::cohortAmbiguous}}));
    EXPECT_EQ(resolution.unresolvedCandidateIndices, (std::vector<int>{0, 1}));
    EXPECT_EQ(resolution.unresolvedSnapshotIndices, (std::vector<int>{0, 1}));
    EXPECT_EQ(resolution.snapshotWithholdingReasons, (std::map<int, Reason>{{0, Reason::cohortAmbiguous}, {1, Reason::cohortAmbiguous}}));

    // A agrees with rows 1 and 2, B only with 2: the only maximum matching.
    resolution = resolve({candidate(0, engineWindow(1), Rect(5, 0, 500, 500)), candidate(1, engineWindow(2), Rect(20, 0, 500, 500))},
                         {row({.windowID = 2, .bounds = leftNudged}), row({.windowID = 1, .bounds = left})});
    // The left edges are 5 for A and 20 for B, and the rows have 10 for window 2 and 0 for window
    // 1. A is 5 from both, B is 10 from window 2 and 20 from window 1. B therefore has to take
    // window 2, which leaves window 1 to A.
    ASSERT_EQ(resolution.associations.size(), 2u);
    // Window 1 is listed second, hence row 1 for candidate 0. The associations come in order of
    // window number and not of row position.
    EXPECT_EQ(resolution.associations[0],
              (WindowIdentityAssociation{1, 0, Confidence::strong, trackingIDNumber(1), engineIdentity(1), Evidence::uniqueFrame,
                                         Action::createCanonicalWindow}));
    EXPECT_EQ(resolution.associations[1],
              (WindowIdentityAssociation{0, 1, Confidence::strong, trackingIDNumber(2), engineIdentity(2), Evidence::uniqueFrame,
                                         Action::createCanonicalWindow}));
    EXPECT_TRUE(resolution.unresolvedCandidateIndices.empty());

    // One candidate against two rows, and two candidates against one row.
    struct Case {
        const char* name;
        std::vector<WindowIdentityCandidate> candidates;
        std::vector<DebugWindowSnapshot> rows;
        std::map<int, Reason> candidateReasons;
        std::map<int, Reason> snapshotReasons;
    };
    // In the first case the candidate at 5 lies 5 away from both rows. In the second the row at 5
    // lies 5 away from both candidates, and the far row agrees with nobody, so it gets no reason.
    // With one side short of a partner, either choice would be a guess.
    const std::vector<Case> cases{
        {"one against two",
         {candidate(0, engineWindow(1), Rect(5, 0, 500, 500))},
         {row({.windowID = 1, .bounds = left}), row({.windowID = 2, .bounds = leftNudged})},
         {{0, Reason::frameAmbiguous}},
         {{0, Reason::frameAmbiguous}, {1, Reason::frameAmbiguous}}},
        {"two against one",
         {candidate(0, engineWindow(1), left), candidate(1, engineWindow(2), leftNudged)},
         {row({.windowID = 1, .bounds = Rect(5, 0, 500, 500)}), row({.windowID = 2, .bounds = far})},
         {{0, Reason::frameAmbiguous}, {1, Reason::frameAmbiguous}},
         {{0, Reason::frameAmbiguous}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        resolution = resolve(testCase.candidates, testCase.rows);
        EXPECT_TRUE(resolution.associations.empty());
        EXPECT_EQ(resolution.withholdingReasons, testCase.candidateReasons);
        EXPECT_EQ(resolution.snapshotWithholdingReasons, testCase.snapshotReasons);
        // The counts on the two sides that agree are unequal here, so somebody must go without,
        // and no candidate is held as provisional the way the twins are.
        EXPECT_TRUE(resolution.provisionalCandidates.empty());
    }
}

TEST(WindowIdentityEngineFrameStage, AWindowWithABindingNeverPairsByFrame) {
    // Row 7 is listed without bounds of its own and could attract the window by frame, but the
    // stored number is 9 and row 9 lies elsewhere. The binding fails on its frame and is not
    // traded for row 7, so both rows stay free.
    const auto resolution = resolve({candidate(0, engineWindow(1, 9, Evidence::uniqueFrame), kEngineFrame)},
                                    {row({.windowID = 7}), row({.windowID = 9, .bounds = Rect(900, 900, 10, 10)})});
    EXPECT_TRUE(resolution.associations.empty());
    EXPECT_EQ(resolution.withholdingReasons.at(0), Reason::directIdentityMismatch);
    EXPECT_EQ(resolution.unresolvedSnapshotIndices, (std::vector<int>{0, 1}));
}

TEST(WindowIdentityEngineFinish, ReasonsForWhatNothingDecided) {
    struct Case {
        const char* name;
        std::shared_ptr<ManagedWindow> window;
        std::vector<DebugWindowSnapshot> rows;
        Reason reason;
    };
    // The first and third cases have the same row and differ in the launch date alone, which shows
    // that a missing process epoch is reported ahead of missing evidence. A row of pid 101 counts
    // as nothing listed, so the second case is a missing snapshot.
    const std::vector<Case> cases{
        {"rows to match but no evidence", engineWindow(1), {row({.windowID = 7})}, Reason::insufficientEvidence},
        {"nothing listed for the process", engineWindow(1), {row({.windowID = 7, .pid = 101})}, Reason::snapshotMissing},
        {"no launch date", engineWindow(1, std::nullopt, Evidence::axWindowNumber, std::nullopt), {row({.windowID = 7})}, Reason::processEpochUnavailable},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The candidate has neither a frame nor a number and no records are passed, so none of the
        // earlier proofs can apply.
        const auto resolution = resolve({candidate(0, testCase.window, std::nullopt)}, testCase.rows);
        EXPECT_EQ(resolution.withholdingReasons, (std::map<int, Reason>{{0, testCase.reason}}));
        EXPECT_EQ(resolution.unresolvedCandidateIndices, std::vector<int>{0});
        EXPECT_TRUE(resolution.provisionalCandidates.empty());
    }
}

TEST(WindowIdentityEngineFinish, DiagnosticCountsAndOrder) {
    // Candidates 0 and 1 claim the listed numbers 30 and 10, while candidate 2 claims 99, which no
    // row has. The row of pid 7 is there to be left out of the totals.
    const auto resolution = resolve({candidate(0, engineWindow(1), kEngineFrame, 30), candidate(1, engineWindow(2), kEngineFrame, 10), candidate(2, engineWindow(3), std::nullopt, 99)},
                                    {row({.windowID = 30}), row({.windowID = 20}), row({.windowID = 10}), row({.windowID = 5, .pid = 7}),
                                     row({.windowID = 15})});
    std::vector<int> associatedRows;
    for (const auto& association : resolution.associations) associatedRows.push_back(association.snapshotIndex);
    // Ordered by window number: 10 is at position 2 and 30 at position 0.
    EXPECT_EQ(associatedRows, (std::vector<int>{2, 0}));
    // The free rows follow the same order, with 15 at position 4 before 20 at position 1. The row
    // of pid 7 does not appear, since it is not part of the cohort.
    EXPECT_EQ(resolution.unresolvedSnapshotIndices, (std::vector<int>{4, 1}));
    // Five rows go in but snapshots.total is 4, as the foreign one is not counted. Comparing the
    // whole map also proves that an action, evidence or reason that did not occur has no key, not
    // even one with a count of zero.
    EXPECT_EQ(resolution.diagnosticCounts(), (std::map<std::string, std::int64_t>{
                                               {"candidates.total", 3},
                                               {"snapshots.total", 4},
                                               {"associations.total", 2},
                                               {"candidates.unresolved", 1},
                                               {"snapshots.unresolved", 2},
                                               {"action.createCanonicalWindow", 2},
                                               {"evidence.axWindowNumber", 2},
                                               {"withheld.exactIdentityMissingFromSnapshot", 1},
                                           }));
}

TEST(WindowIdentityCaptureResolution, FindsAWindowsAssociationByItsPositionAmongItsProcessesCandidates) {
    const auto first = engineWindow(1);
    const auto second = engineWindow(2);
    WindowIdentityCaptureResolution capture;
    capture.cohorts[kEnginePID] = resolve({candidate(0, first, kEngineFrame, 7), candidate(1, second, kEngineFrame, 8)}, {row({.windowID = 7}), row({.windowID = 8})});
    // The order has to match the candidate indices used in the cohort's resolution. A window's
    // position in this list is the index under which its association is looked up, so swapping the
    // two ids would swap their rows.
    capture.candidateTrackingIDsByPID[kEnginePID] = {first->trackingID(), second->trackingID()};

    // second is at position 1 of the list, which leads to candidate 1, number 8 and so row 1.
    EXPECT_EQ(capture.association(*second)->snapshotIndex, 1);
    EXPECT_EQ(capture.association(*first)->snapshotIndex, 0);
    // The process is known but this tracking id is not in its list, so the lookup ends without a
    // result.
    EXPECT_EQ(capture.association(*engineWindow(3)), std::nullopt);
    // Number 1 gives the same tracking id as first, but pid 101 has no cohort. The process is part
    // of the key, and the id by itself finds nothing.
    EXPECT_EQ(capture.association(*makeWindow(WindowSpec{.number = 1, .pid = 101})), std::nullopt);
    EXPECT_EQ(WindowIdentityCaptureResolution::empty().association(*first), std::nullopt);
}

}  // namespace
}  // namespace corvane
