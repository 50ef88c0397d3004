/*
 * Checks what is kept about an automatic update once it has ended, and that it can be read back.
 * The coordinator first receives the details of an update, then the recorder is called with the
 * event and outcome, finds the details by event id and fills the decision journal and the trace
 * store. Without matching details the recorder writes a bare proposal of its own. Further tests
 * cover the text signature of a model, the replay of stored traces and the JSON form of the
 * assembly context.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "CorvaneCore/automatic/AutomaticDecisionRecorder.hpp"
#include "CorvaneCore/automatic/AutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/automatic/AutomaticModelSignature.hpp"
#include "CorvaneCore/automatic/AutomaticSpaceOwnershipCoordinator.hpp"
#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane {
namespace {

// Ids differ only in their last byte, so each n gives a distinct id that is the same on every run.
Uuid recordID(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xC0;
    bytes[15] = n;
    return Uuid(bytes);
}

// The number n sets both the element and the tracking id, so two windows with different n differ
// in both while sharing process 412 and its launch date.
std::shared_ptr<ManagedWindow> recordWindow(std::uint8_t n) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(412, n),
        .appElement = AXElement::application(412),
        .pid = 412,
        .appName = "Mail",
        .title = "Inbox",
        .processLaunchDate = Date{1000},
        .trackingID = recordID(n),
    });
}

// The recorder is declared last because it is built from the coordinator, gate, ownership and
// clock above it.
struct RecordWorld {
    DeterministicRuntime runtime{deterministicTestOptions()};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<testing::FakeAutomaticObservationCapturing> capturing = std::make_shared<testing::FakeAutomaticObservationCapturing>();
    AutomaticWorkspaceCoordinator coordinator{{runtime, log, std::make_shared<WorkspaceOperationCoordinator>(), capturing, false}};
    AutomaticGeometryAuthorityGate gate;
    AutomaticSpaceOwnershipCoordinator ownership{runtime, std::make_shared<SeededUuidGenerator>(2), std::string("space-r")};
    // Read through a callback when a decision is recorded, so a test may change it after the world
    // is built.
    std::optional<std::string> selectedSpace = "space-r";
    // Supplies the second entry of modelDiffs; the first is the signature passed to record.
    std::string modelNow = "model-after";
    AutomaticDecisionRecorder recorder{{coordinator, gate, ownership, runtime.clock(), [this] { return selectedSpace; }, [this] { return modelNow; }}};

    WorkspaceEvent event(std::uint64_t id) const { return {id, WorkspaceEventKind::windowServer, Date{700'000'000}}; }
};

// The coordinator's details must be recorded before the recorder runs, as the recorder only looks
// them up. Both use event id 7, and that match is what carries the proposal, effects and mutations
// into the decision.
TEST(DecisionRecord, MatchingDetailsGiveProposalEffectsAndFrameWrites) {
    RecordWorld world;
    const auto write = AutomaticMutation::writeFrame(412, 8812, Rect(0, 25, 720, 875));
    const AutomaticUpdateProposal proposal{7, "space-r", {write}, std::nullopt};
    // Of these three effects only the two frame writes reach frameWrites, each as outcome and
    // rectangle: Rect(0, 25, 720, 875) becomes "attempted:{{0, 25}, {720, 875}}". The profile
    // initialization succeeded too but has no frame to list.
    world.coordinator.record({7, {}, std::nullopt, proposal, {write},
                              {{write, AutomaticEffectRecord::Outcome::attempted, 1, 2, std::nullopt},
                               {write, AutomaticEffectRecord::Outcome::succeeded, 1, 2, std::nullopt},
                               {AutomaticMutation::initializeProfile("space-r"), AutomaticEffectRecord::Outcome::succeeded, 1, 2, std::nullopt}}});
    // A latched gate makes the decision read ambiguous; with an untouched gate, as in the next
    // test, it reads authoritative.
    world.gate.latchSystemLayoutChange();
    world.recorder.record(world.event(7), "committed", std::nullopt, "Tiled", "model-before");

    const auto decisions = world.coordinator.decisionJournal().entries();
    ASSERT_EQ(decisions.size(), 1u);
    const auto& decision = decisions[0];
    EXPECT_EQ(decision.frameWrites, (std::vector<std::string>{"attempted:{{0, 25}, {720, 875}}", "succeeded:{{0, 25}, {720, 875}}"}));
    EXPECT_EQ(decision.modelDiffs, (std::vector<std::string>{"model-before", "model-after"}));
    EXPECT_EQ(decision.proposal, proposal);
    EXPECT_EQ(decision.committedMutations, std::vector<AutomaticMutation>{write});
    EXPECT_EQ(decision.geometryAuthority, "ambiguous");
    EXPECT_EQ(decision.proposedMutation, "Tiled");
    const auto trace = world.coordinator.traceStore().trace();
    ASSERT_EQ(trace.proposals.size(), 1u);
    EXPECT_EQ(trace.proposals[0], proposal);

    // Details of another event do not match.
    world.recorder.record(world.event(8), "withheld", "no mutation proposed", std::nullopt, std::nullopt);
    const auto second = world.coordinator.decisionJournal().entries()[1];
    EXPECT_EQ(second.proposal, std::nullopt);
    EXPECT_TRUE(second.frameWrites.empty());
    // modelNow still has a value here, but without a signature from before there is nothing to
    // compare, so the list stays empty instead of holding one side.
    EXPECT_TRUE(second.modelDiffs.empty());
}

// No details are recorded, so the recorder builds the proposal from the event id, the selected
// Space and the reason, with no mutations.
TEST(DecisionRecord, AStandAloneProposalKeepsTheReasonOnlyWhenWithheld) {
    struct Case {
        const char* name;
        std::string outcome;
        std::optional<std::string> selectedSpace;
        std::optional<std::string> expectedReason;
        std::string expectedSpace;
    };
    const std::vector<Case> cases{
        {"withheld keeps its reason", "withheld", "space-r", "global pause", "space-r"},
        {"committed keeps none", "committed", "space-r", std::nullopt, "space-r"},
        {"no selected Space reads unknown", "withheld", std::nullopt, "global pause", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordWorld world;
        world.selectedSpace = c.selectedSpace;
        // Every case passes the same reason, so only the outcome decides whether the proposal
        // keeps it.
        world.recorder.record(world.event(3), c.outcome, "global pause", std::nullopt, std::nullopt);
        const auto trace = world.coordinator.traceStore().trace();
        ASSERT_EQ(trace.proposals.size(), 1u);
        EXPECT_EQ(trace.proposals[0], (AutomaticUpdateProposal{3, c.expectedSpace, {}, c.expectedReason}));
        // The observation keeps a missing Space as nullopt, while the proposal, whose Space is
        // plain text, says "unknown".
        EXPECT_EQ(trace.observations[0].spaceDescriptor, c.selectedSpace);
        EXPECT_TRUE(trace.observations[0].geometryIsAuthoritative);
        EXPECT_EQ(trace.assemblyContexts[0], std::nullopt);
        EXPECT_EQ(world.coordinator.decisionJournal().entries()[0].geometryAuthority, "authoritative");
    }
}

// A missing profile has a fixed text. Otherwise each window adds its tracking id and its place,
// joined by a bar, so moving a window changes the signature.
TEST(DecisionRecord, ModelSignatureNamesEveryWindowsPlace) {
    EXPECT_EQ(automaticModelSignature(nullptr), "profile:none");

    const auto profile = DesktopProfile::make(3, "display:any|space-uuid:D3", "D3", "display-1");
    const auto main = profile->activeLayer();
    main->setWorkAreas({{2, WorkArea::make(2, 0, 0, 1, 1)}});
    // Window 1 goes into WorkArea 2 of the profile made with number 3, which gives the ending
    // "assigned:3:2".
    main->runtimeWindowRegistry()->replaceStack({recordWindow(1)}, 0, {}, 2, main->profileID());
    const auto back = DesktopLayer::make(recordID(90), "Back", false, profile->nativeSpaceID());
    profile->installLayers({main, back}, main->id());
    // Window 2 has no WorkArea, so its part names the layer that holds it.
    back->runtimeWindowRegistry()->replaceUnassigned({recordWindow(2)});

    const std::string first = recordID(1).uuidString() + ":assigned:3:2";
    const std::string second = recordID(2).uuidString() + ":unassigned:layer:" + recordID(90).uuidString();
    EXPECT_EQ(automaticModelSignature(profile.get()), first + "|" + second);
}

TEST(DecisionRecord, ReplayDataPlansEveryRecordedEntryAgain) {
    WorkspaceTraceStore empty;
    // An empty store still has to give a valid JSON array, not null or empty text.
    EXPECT_EQ(nlohmann::json::parse(textOf(AutomaticDecisionRecorder::traceReplayData(empty))), nlohmann::json::array());

    WorkspaceTraceStore store;
    for (std::uint64_t id = 1; id <= 3; ++id) {
        WorkspaceObservation observation;
        observation.event = {id, WorkspaceEventKind::windowServer, Date{700'000'000}};
        observation.spaceDescriptor = "space-r";
        observation.geometryIsAuthoritative = true;
        std::optional<AutomaticProposalAssemblyContext> context;
        // Entries 1 and 2 get a context and entry 3 gets none. The count of 3 below shows that an
        // entry without context still yields a result.
        if (id < 3) context = AutomaticProposalAssemblyContext{};
        store.record(observation, AutomaticUpdateProposal{id, "space-r", {}, std::nullopt}, context);
    }
    const auto results = nlohmann::json::parse(textOf(AutomaticDecisionRecorder::traceReplayData(store)));
    ASSERT_TRUE(results.is_array());
    EXPECT_EQ(results.size(), 3u);
}

// A missing window number is a value of its own and must not be folded into 0, in comparison, hash
// or JSON.
TEST(DecisionRecord, AWindowKeyWithoutNumberDiffersFromNumberZeroAndSurvivesJSON) {
    const AutomaticWindowKey unnumbered{42, std::nullopt};
    const AutomaticWindowKey zero{42, 0};
    EXPECT_NE(unnumbered, zero);
    EXPECT_NE(std::hash<AutomaticWindowKey>{}(unnumbered), std::hash<AutomaticWindowKey>{}(zero));
    AutomaticProposalAssemblyContext context;
    // Both keys go into one map, so if JSON wrote them alike, an entry would be lost or changed
    // and the round trip would not compare equal.
    context.trackingIDByWindowKey = {{unnumbered, recordID(1)}, {zero, recordID(2)}};
    // A set that is present but empty differs from an absent one, so it has to be written as an
    // array.
    context.state.suppressedDriftWindows = std::set<AutomaticWindowKey>{};
    const auto json = context.toJSON();
    EXPECT_EQ(AutomaticProposalAssemblyContext::fromJSON(JSONValueReader(json)), context);
    EXPECT_TRUE(json["state"]["suppressedDriftWindows"].is_array());
}

}  // namespace
}  // namespace corvane
