/*
 * Replays recorded automatic proposals against an abstract window model and checks what each
 * replay reports: the rebuilt proposal, rule violations, attempted and successful writes, and the
 * model before and after. With planner inputs the proposal comes from an assembler, here a fake
 * that hands back the recorded one; without them the assembler is not asked. Mutations then change
 * the model, and a violation or an injected fault puts it back as it was. The last tests cover
 * whole traces and the JSON form of a result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomationTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceTraceReplay.hpp"
#include "Support/automatic/FakeAutomaticProposalAssembler.hpp"

namespace corvane {
namespace {

using testing::kProfile;
using testing::passingObservation;
using testing::uuidNumber;

// The one window most tests act on. Mutations reach it either by this key or by kTracked, and the
// two meet only where a context binds them.
const AutomaticWindowKey kReplayWindowKey{412, 9031};
const Uuid kTracked = uuidNumber(1);

// Planner inputs with WorkAreas 1 and 2 and window 412/9031 bound to kTracked.
AutomaticProposalAssemblyContext context(bool bound = true) {
    // Only WorkAreas 1 and 2 exist, so a placement into 7 is one into an unknown WorkArea. Without
    // the binding, a mutation by key has no tracking id to carry over to.
    AutomaticProposalAssemblyContext context;
    context.state.profileID = kProfile;
    context.state.workAreaFrames = {{1, Rect(0, 25, 720, 875)}, {2, Rect(720, 25, 720, 875)}};
    if (bound) context.trackingIDByWindowKey = {{kReplayWindowKey, kTracked}};
    return context;
}

class TraceReplay : public ::testing::Test {
protected:
    // The assembler rebuilds exactly the recorded proposal.
    AutomaticTraceReplayResult replayRebuildingRecorded(const AutomaticUpdateProposal& recorded,
                                                        const std::optional<AutomaticProposalAssemblyContext>& plannerInputs,
                                                        const std::optional<AutomaticReplayFault>& fault = std::nullopt) {
        // The answer ignores its arguments and holds its own copy of the proposal. It must be set
        // before replayEntry() asks for it.
        assembler.answerWith([recorded](const auto&, const auto&) { return recorded; });
        // The starting model comes from the same inputs the assembler sees, so a test sets up both
        // through one context.
        return replay.replayEntry(passingObservation(recorded.eventID), recorded, plannerInputs, AutomaticReplayModel::fromContext(plannerInputs),
                                  fault);
    }

    FakeAutomaticProposalAssembler assembler;
    // Declared after the assembler because it is built from it; the tests then read the
    // assembler's calls to see whether the replay asked it.
    WorkspaceTraceReplay replay{assembler};
};

TEST_F(TraceReplay, WithoutPlannerInputsTooManyWritesAreWithheldAndNothingIsAttempted) {
    AutomaticUpdateProposal recorded{5, kProfile, {}, std::nullopt};
    // Nine writes to nine different windows, 400 to 408, are enough to trip the breaker.
    for (int index = 0; index < 9; ++index) recorded.mutations.push_back(AutomaticMutation::writeFrame(400 + index, 1, Rect(0, 25, 100, 100)));
    const auto result = replay.replayEntry(passingObservation(5), recorded, std::nullopt, AutomaticReplayModel{});
    EXPECT_EQ(result.rebuiltProposal, recorded.withheld("automatic write circuit breaker"));
    // The recorded proposal was not withheld, so the withheld one that takes its place cannot
    // match it.
    EXPECT_FALSE(result.proposalMatches);
    EXPECT_TRUE(result.effects.attempted.empty());
    EXPECT_FALSE(result.modelRolledBack);
    EXPECT_TRUE(result.violations.empty());
    EXPECT_TRUE(assembler.calls().empty());
}

TEST_F(TraceReplay, WithPlannerInputsTheAssemblerRebuildsTheProposal) {
    const auto inputs = context();
    const AutomaticUpdateProposal recorded{5, kProfile, {AutomaticMutation::place(412, 9031, kProfile, 1)}, std::nullopt};
    const auto result = replayRebuildingRecorded(recorded, inputs);
    // One call, carrying the context unchanged and the observation of event 5, shows that the
    // inputs reach the assembler as given.
    ASSERT_EQ(assembler.calls().size(), 1u);
    EXPECT_EQ(assembler.calls()[0].context, inputs);
    EXPECT_EQ(assembler.calls()[0].observation.event.id, 5u);
    EXPECT_TRUE(result.proposalMatches);
    EXPECT_EQ(result.modelAfter.keyedPlacements.at(kReplayWindowKey), WindowPlacement::assigned(kProfile, 1));
    // The mutation names only the key; the tracked placement follows because the context binds
    // that key to kTracked.
    EXPECT_EQ(result.modelAfter.trackedPlacements.at(kTracked), WindowPlacement::assigned(kProfile, 1));
}

TEST_F(TraceReplay, APlacementIntoAnUnknownWorkAreaIsReportedTwiceAndRolledBack) {
    const AutomaticUpdateProposal recorded{5,
                                           kProfile,
                                           {AutomaticMutation::place(412, 9031, kProfile, 7), AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 1, 1))},
                                           std::nullopt};
    const auto result = replayRebuildingRecorded(recorded, context(false));
    // The unbound key leaves a single keyed placement, yet the bad WorkArea is reported twice.
    // Tests that compare the whole list have to count such repeats.
    EXPECT_EQ(result.violations, (std::vector<std::string>{"assigned-work-area-missing", "assigned-work-area-missing"}));
    EXPECT_TRUE(result.modelRolledBack);
    EXPECT_EQ(result.modelAfter, result.modelBefore);
    // The frame write in the same proposal is not attempted either: a violation stops the effects
    // as well as the model change.
    EXPECT_TRUE(result.effects.attempted.empty());

    // The same proposal without planner inputs has no WorkArea list to be measured against, so the
    // placement into 7 stands and the write goes through.
    const auto withoutInputs = replay.replayEntry(passingObservation(5), recorded, std::nullopt, AutomaticReplayModel{});
    EXPECT_TRUE(withoutInputs.violations.empty());
    EXPECT_FALSE(withoutInputs.modelRolledBack);
    EXPECT_EQ(withoutInputs.modelAfter.keyedPlacements.at(kReplayWindowKey), WindowPlacement::assigned(kProfile, 7));
    EXPECT_EQ(withoutInputs.effects.keyedFrames.at(kReplayWindowKey), Rect(0, 25, 1, 1));
}

TEST_F(TraceReplay, FocusFollowsAPlacementOnlyThroughABoundKey) {
    const AutomaticUpdateProposal recorded{
        5, kProfile, {AutomaticMutation::place(412, 9031, kProfile, 2), AutomaticMutation::setFocused(kTracked, 2)}, std::nullopt};

    const auto bound = replayRebuildingRecorded(recorded, context(true));
    EXPECT_TRUE(bound.violations.empty());
    // The placement by key also assigned kTracked to WorkArea 2, so the focus finds its window
    // there and makes it the front one too.
    EXPECT_EQ(bound.modelAfter.focusedTrackingID, kTracked);
    EXPECT_EQ(bound.modelAfter.focusedWorkAreaID, 2);
    EXPECT_EQ(bound.modelAfter.frontTrackingIDByWorkArea.at(2), kTracked);

    // Here the placement stays under the key alone. kTracked has no placement, so focusing it
    // breaks a rule and takes the valid placement back with it.
    const auto unbound = replayRebuildingRecorded(recorded, context(false));
    EXPECT_EQ(unbound.violations, (std::vector<std::string>{"focused-window-not-assigned"}));
    EXPECT_TRUE(unbound.modelRolledBack);
}

TEST_F(TraceReplay, MutationsChangeTheAbstractModel) {
    // Describes one row: expectedChange edits a copy of the starting model into the expected one.
    // For rows that list violations its result is not used, since the model must then equal the
    // starting one.
    struct Case {
        std::string name;
        std::vector<AutomaticMutation> mutations;
        std::function<void(AutomaticReplayModel&)> expectedChange;
        std::vector<std::string> violations{};
    };
    // The starting model: 412/9031 bound to kTracked, assigned to WorkArea 1,
    // focused and in front.
    auto inputs = context();
    inputs.state.placements = {{kReplayWindowKey, WindowPlacement::assigned(kProfile, 1)}};
    inputs.state.focusedWindow = kReplayWindowKey;
    // Authorizes window 5, not kTracked. That tells the two retire rows apart: a bound key retires
    // the window it is bound to, and only an unbound key falls back on the authorization.
    const auto authorization = testing::sampleAuthorization(uuidNumber(5));
    // A row's violations are compared in full, repeats included. The pending row reports its zero
    // event three times, as its key is bound and the placement sits under both key and tracking
    // id; placeTracked into another profile touches no key and reports twice.
    const std::vector<Case> cases{
        {"remove drops binding, placements and focus",
         {AutomaticMutation::remove(412, 9031)},
         [](AutomaticReplayModel& m) {
             // The starting model holds nothing but this window, so dropping it leaves an empty
             // model.
             m = AutomaticReplayModel{};
         }},
        {"retire of a bound key removes its tracked window",
         {AutomaticMutation::retire(412, 9031, authorization)},
         [](AutomaticReplayModel& m) { m = AutomaticReplayModel{}; }},
        {"retire of an unbound key removes the authorized tracking id",
         {AutomaticMutation::placeTracked(uuidNumber(5), kProfile, 2), AutomaticMutation::retire(77, 1, authorization)},
         [](AutomaticReplayModel&) {}},
        {"placeInLayer takes the window out of this layer's view",
         {AutomaticMutation::placeInLayer(412, 9031, kProfile, uuidNumber(8), 2)},
         [](AutomaticReplayModel& m) { m = AutomaticReplayModel{}; }},
        {"setTrackedUnassigned drops focus and front entry",
         {AutomaticMutation::setTrackedUnassigned(kTracked, UnassignedReason::excluded)},
         [](AutomaticReplayModel& m) {
             // The placement under the key is left at WorkArea 1: a mutation by tracking id does
             // not write back through the binding.
             m.trackedPlacements.insert_or_assign(kTracked, WindowPlacement::unassigned(UnassignedReason::excluded));
             m.focusedTrackingID.reset();
             m.focusedWorkAreaID.reset();
             m.frontTrackingIDByWorkArea.clear();
         }},
        {"setPending on a bound key with event 0",
         {AutomaticMutation::setPending(412, 9031, PendingReason::stability, 0)},
         [](AutomaticReplayModel&) {},
         {"pending-event-zero", "pending-event-zero", "pending-event-zero"}},
        {"bindIdentity and initializeProfile",
         {AutomaticMutation::bindIdentity(uuidNumber(6), 500, 1), AutomaticMutation::initializeProfile(kProfile)},
         [](AutomaticReplayModel& m) {
             // Binding a key adds no placement for it, so nothing else in the model may change.
             m.trackingIDByWindowKey[{500, 1}] = uuidNumber(6);
             m.initializedProfiles.insert(kProfile);
         }},
        {"front entry of a window in another WorkArea",
         {AutomaticMutation::setWorkAreaFront(kTracked, 2)},
         [](AutomaticReplayModel&) {},
         {"front-window-not-assigned"}},
        {"placeTracked into another profile",
         {AutomaticMutation::placeTracked(uuidNumber(5), "display:any|space-uuid:OTHER", 2)},
         [](AutomaticReplayModel&) {},
         {"assigned-profile-mismatch", "assigned-profile-mismatch"}},
        {"frame writes and foreign removals leave the model alone",
         {AutomaticMutation::writeTrackedFrame(kTracked, Rect(0, 25, 9, 9)), AutomaticMutation::removeTrackedFromProfile(kTracked, "other")},
         [](AutomaticReplayModel&) {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AutomaticUpdateProposal recorded{5, kProfile, testCase.mutations, std::nullopt};
        const auto result = replayRebuildingRecorded(recorded, inputs);
        // Makes sure the starting model really has the focus. Were it empty, rows that expect
        // focus to be dropped would pass without showing anything.
        ASSERT_EQ(result.modelBefore.focusedTrackingID, kTracked);
        auto expected = result.modelBefore;
        testCase.expectedChange(expected);
        EXPECT_EQ(result.violations, testCase.violations);
        EXPECT_EQ(result.modelRolledBack, !testCase.violations.empty());
        EXPECT_EQ(result.modelAfter, testCase.violations.empty() ? expected : result.modelBefore);
    }
}

TEST_F(TraceReplay, InjectedFaultsRollTheModelBackAfterTheWritesTheyAllowed) {
    const AutomaticUpdateProposal recorded{5,
                                           kProfile,
                                           {AutomaticMutation::place(412, 9031, kProfile, 1), AutomaticMutation::writeFrame(412, 9031, Rect(0, 25, 720, 875)),
                                            AutomaticMutation::writeTrackedFrame(kTracked, Rect(0, 25, 700, 800))},
                                           std::nullopt};
    // Effects are counted from 0 over the frame writes alone. The placement at index 0 is no
    // effect, so mutations[1] is effect 0 and mutations[2] is effect 1.
    const auto& first = recorded.mutations[1];
    const auto& second = recorded.mutations[2];
    struct Case {
        std::string name;
        std::optional<AutomaticReplayFault> fault;
        std::vector<AutomaticMutation> attempted;
        std::vector<AutomaticMutation> succeeded;
        bool rolledBack;
    };
    // A failing write counts as attempted but not succeeded, while a stop keeps the write after it
    // from being attempted. With two writes, a stop before effect 2 still takes hold once both are
    // done, and one before effect 3 is never reached. A failed commit comes before any write.
    const std::vector<Case> cases{
        {"no fault", std::nullopt, {first, second}, {first, second}, false},
        {"first write fails", AutomaticReplayFault::effectFailure(0), {first}, {}, true},
        {"second write fails", AutomaticReplayFault::effectFailure(1), {first, second}, {first}, true},
        {"stop before the second", AutomaticReplayFault::abortBeforeEffect(1), {first}, {first}, true},
        {"stop after the last", AutomaticReplayFault::abortBeforeEffect(2), {first, second}, {first, second}, true},
        {"stop past the end never happens", AutomaticReplayFault::abortBeforeEffect(3), {first, second}, {first, second}, false},
        {"commit fails", AutomaticReplayFault::commitFailure(), {}, {}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto result = replayRebuildingRecorded(recorded, context(), testCase.fault);
        EXPECT_EQ(result.effects.attempted, testCase.attempted);
        EXPECT_EQ(result.effects.succeeded, testCase.succeeded);
        EXPECT_EQ(result.modelRolledBack, testCase.rolledBack);
        // The context has no placements, so the placement must change the model; finding it equal
        // to the starting one therefore means it was rolled back.
        EXPECT_EQ(result.modelAfter == result.modelBefore, testCase.rolledBack);
        // Frames already written stay recorded after a rollback. The keyed write comes first, so
        // any success at all includes it.
        EXPECT_EQ(result.effects.keyedFrames.contains(kReplayWindowKey), !testCase.succeeded.empty());
        EXPECT_TRUE(result.violations.empty());
    }
}

TEST_F(TraceReplay, AStartingModelWithAPendingFocusedWindowHasNoFocus) {
    auto inputs = context();
    // Same setup as a focused window in place, except that the placement is pending: it names no
    // WorkArea, so there is none to focus or to put a window in front of.
    inputs.state.placements = {{kReplayWindowKey, WindowPlacement::pending(PendingReason::stability, 3)}};
    inputs.state.focusedWindow = kReplayWindowKey;
    const auto model = AutomaticReplayModel::fromContext(inputs);
    EXPECT_EQ(model.trackedPlacements.at(kTracked), WindowPlacement::pending(PendingReason::stability, 3));
    EXPECT_FALSE(model.focusedTrackingID || model.focusedWorkAreaID);
    EXPECT_TRUE(model.frontTrackingIDByWorkArea.empty());
    EXPECT_EQ(AutomaticReplayModel::fromContext(std::nullopt), AutomaticReplayModel{});
}

TEST_F(TraceReplay, AWholeTraceReplaysAsManyEntriesAsItHasPairs) {
    WorkspaceTrace trace;
    trace.observations = {passingObservation(1), passingObservation(2), passingObservation(3)};
    trace.proposals = {AutomaticUpdateProposal{1, kProfile, {}, std::nullopt}, AutomaticUpdateProposal{2, kProfile, {}, std::nullopt}};
    // Three observations, two proposals and one context: the shorter of the first two lists
    // decides, giving 2 results. The second entry has no context at all and is replayed like the
    // first, whose context is empty.
    trace.assemblyContexts = {std::nullopt};
    const auto results = replay.replayTrace(trace);
    ASSERT_EQ(results.size(), 2u);
    // An empty proposal has no writes to withhold, so it matches even without planner inputs.
    EXPECT_TRUE(results[0].proposalMatches);
    EXPECT_TRUE(results[1].proposalMatches);
    EXPECT_TRUE(assembler.calls().empty());

    const auto document = nlohmann::json::parse(textOf(WorkspaceTraceReplay::data(results)));
    ASSERT_EQ(document.size(), 2u);
    // Reads the second result back from the exported text, which also shows that the order is
    // kept.
    EXPECT_EQ(AutomaticTraceReplayResult::fromJSON(JSONValueReader(document[1])), results[1]);
}

TEST(AutomaticTraceReplayResultJSON, RoundTripsWithMapsAsFlatArraysAndFocusLeftOutWhenAbsent) {
    AutomaticTraceReplayResult result;
    result.recordedProposal = AutomaticUpdateProposal{1, kProfile, {AutomaticMutation::setFocused(kTracked, 2)}, std::nullopt};
    result.rebuiltProposal = result.recordedProposal;
    result.proposalMatches = true;
    // The second key has no window number, so the round trip also covers a key with an absent
    // part.
    result.modelAfter.keyedPlacements = {{kReplayWindowKey, WindowPlacement::assigned(kProfile, 2)}, {{412, std::nullopt}, WindowPlacement::unassigned(UnassignedReason::excluded)}};
    result.modelAfter.trackedPlacements = {{kTracked, WindowPlacement::assigned(kProfile, 2)}};
    result.modelAfter.trackingIDByWindowKey = {{kReplayWindowKey, kTracked}};
    result.modelAfter.initializedProfiles = {kProfile};
    result.modelAfter.focusedTrackingID = kTracked;
    result.modelAfter.focusedWorkAreaID = 2;
    result.modelAfter.frontTrackingIDByWorkArea = {{2, kTracked}};
    result.effects.keyedFrames = {{kReplayWindowKey, Rect(1, 2, 3, 4)}};
    result.effects.trackedFrames = {{kTracked, Rect(5, 6, 7, 8)}};
    result.violations = {"front-area-mismatch"};
    const auto json = result.toJSON();
    // Two placements give four elements, key and value in turn, because the keys are structures
    // and cannot be JSON member names. WorkArea numbers can, as text, so the front entries form an
    // object with member "2".
    EXPECT_EQ(json.at("modelAfter").at("keyedPlacements").size(), 4u);
    EXPECT_EQ(json.at("modelAfter").at("frontTrackingIDByWorkArea").at("2"), kTracked.uuidString());
    // modelBefore was left at its defaults, so its focus members must be missing rather than null.
    EXPECT_FALSE(json.at("modelBefore").contains("focusedTrackingID"));
    EXPECT_FALSE(json.at("modelBefore").contains("focusedWorkAreaID"));
    // Goes through dump() and parse(), so the comparison covers the written text and not just the
    // JSON value in memory.
    EXPECT_EQ(AutomaticTraceReplayResult::fromJSON(JSONValueReader(nlohmann::json::parse(json.dump()))), result);
}

}  // namespace
}  // namespace corvane
