/*
 * Runs performConfirmedFocusedEnrollment against a fake model and checks what a run leaves behind:
 * the returned message, the decision the model was given and the trace of a withheld transaction.
 * The first test is a table in which each case gets a fresh world, bends one condition in it and
 * then enrolls once. The second test takes the paths outside that table: an explicit operation
 * that is already running, and a body that throws. Coordinator and test share the log and the
 * operations object, so a case can step in while a run is under way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane {
namespace {

using testing::FakeAutomaticObservationCapturing;
using testing::FakeAutomaticWorkspaceModel;

// The decision carries this same general reason whichever condition withheld the run. Where a
// narrower cause is reported, such as operationLease, it stands in the trace line instead.
constexpr const char* kFastWithheld = "restricted candidate or lease unavailable";

// Members are built in the order they are declared: the log needs the clock, the system log and
// the health monitor, and the coordinator needs the runtime, the log and the operations object.
// Keep each below what it uses.
struct FastDriverWorld {
    // The model holds a pointer to this object's own coordinator, so a world has to stay where it
    // was built.
    FastDriverWorld() { model.coordinator = &coordinator; }

    // Process 412 and the activation's Space 31 come back as pid and spaceID in the trace. Event
    // id 9 reaches the body, which can file details under it.
    std::optional<std::string> enroll() {
        return coordinator.performConfirmedFocusedEnrollment(activation, 412, {9, WorkspaceEventKind::activation, Date{}}, model);
    }
    std::vector<std::string> withheldTraces() const {
        std::vector<std::string> lines;
        for (const auto& line : systemLog.traceLines()) {
            if (line.find("event=autotile.fast.transaction-withheld") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    DeterministicRuntime runtime{deterministicTestOptions(testSeed())};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<WorkspaceOperationCoordinator> operations = std::make_shared<WorkspaceOperationCoordinator>();
    AutomaticWorkspaceCoordinator coordinator{{runtime, log, operations, std::make_shared<FakeAutomaticObservationCapturing>(), true}};
    FakeAutomaticWorkspaceModel model;
    AutomaticActivationToken activation{.id = RandomUuidGenerator{}.makeUuid(), .generation = 3, .sourceSpaceID = 31};
};

TEST(ConfirmedFocusedEnrollmentDriver, eachRunEndsInOneDecision) {
    struct Case {
        const char* name;
        std::function<void(FastDriverWorld&)> arrange;
        std::optional<std::string> message;
        std::string outcome;
        // Reason in the decision; nullopt for a commit.
        std::optional<std::string> reason;
        // Narrow cause expected in the trace; empty means that no withheld line may be written at
        // all.
        std::string tracedReason;
        // How often the model's body was entered. 0 shows that the run stopped at an earlier
        // check, 1 that the body itself decided the outcome.
        int bodies;
    };
    const std::vector<Case> cases{
        {"a committed enrollment", [](FastDriverWorld& w) { w.model.fastBody = [](const WorkspaceEvent&) { return std::optional<std::string>("Fast."); }; },
         "Fast.", "committed", std::nullopt, "", 1},
        {"a user operation that began after the admission",
         [](FastDriverWorld& w) { w.model.onOperationLeaseRead = [&w] { (void)w.operations->beginExplicitOperation(); }; }, std::nullopt, "withheld",
         kFastWithheld, "operationLease", 0},
        {"a rejected candidate", [](FastDriverWorld& w) { w.model.fastCandidate = FastEnrollmentRejection::notVisible; }, std::nullopt, "withheld",
         kFastWithheld, "candidate:notVisible", 0},
        {"no lease yet", [](FastDriverWorld& w) { w.model.fastLease.reset(); }, std::nullopt, "withheld", kFastWithheld, "", 0},
        {"a body that withheld", [](FastDriverWorld&) {}, std::nullopt, "withheld", kFastWithheld, "", 1},
        {"a body whose frame write failed after the commit",
         [](FastDriverWorld& w) {
             // The body returns no message, which alone would read as withheld. The failed effect
             // recorded under the same event id turns the outcome into failed, and the effect's
             // message becomes the decision's reason.
             w.model.fastBody = [&w](const WorkspaceEvent& event) {
                 AutomaticTransactionDetails details;
                 details.eventID = event.id;
                 details.effects = {{AutomaticMutation::writeFrame(412, 88, Rect(0, 0, 10, 10)), AutomaticEffectRecord::Outcome::failed, 1, 1,
                                     "the window refused its frame"}};
                 w.coordinator.record(details);
                 return std::optional<std::string>();
             };
         },
         std::nullopt, "failed", "the window refused its frame", "", 1},
    };
    for (const auto& c : cases) {
        FastDriverWorld world;
        c.arrange(world);
        EXPECT_EQ(world.enroll(), c.message) << c.name;
        const auto decisions = world.model.recordedDecisions();
        // Must be an ASSERT, since the lines below read element 0.
        ASSERT_EQ(decisions.size(), 1u) << c.name;
        EXPECT_EQ(decisions[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(decisions[0].reason, c.reason) << c.name;
        EXPECT_EQ(decisions[0].proposedMutation, c.message) << c.name;
        EXPECT_EQ(decisions[0].modelBefore, std::nullopt) << c.name;
        EXPECT_EQ(world.model.fastBodies, c.bodies) << c.name;
        const auto traces = world.withheldTraces();
        if (c.tracedReason.empty()) {
            EXPECT_TRUE(traces.empty()) << c.name;
        } else {
            ASSERT_EQ(traces.size(), 1u) << c.name;
            EXPECT_NE(traces[0].find("reason=" + c.tracedReason), std::string::npos) << traces[0];
            EXPECT_NE(traces[0].find("pid=412"), std::string::npos) << traces[0];
            EXPECT_NE(traces[0].find("spaceID=31"), std::string::npos) << traces[0];
        }
    }
}

TEST(ConfirmedFocusedEnrollmentDriver, anExplicitOperationLeavesNoDecisionAndAFailureIsRecordedAndPassedOn) {
    {
        FastDriverWorld world;
        // The operation begins before enroll and is not ended in this block, so the run is turned
        // away at admission and leaves neither decision nor trace. In the table the operation
        // starts only at the lease read, after admission, and there a withheld decision is
        // recorded.
        ASSERT_TRUE(world.operations->beginExplicitOperation());
        EXPECT_EQ(world.enroll(), std::nullopt);
        EXPECT_TRUE(world.model.recordedDecisions().empty());
        EXPECT_TRUE(world.withheldTraces().empty());
    }
    {
        FastDriverWorld world;
        world.model.fastBody = [](const WorkspaceEvent&) -> std::optional<std::string> { throw std::runtime_error("the store refused the commit"); };
        // The exception has to reach the caller, yet the decision is still recorded first, with
        // the exception's text as its reason.
        EXPECT_THROW(world.enroll(), std::runtime_error);
        const auto decisions = world.model.recordedDecisions();
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].outcome, "failed");
        EXPECT_EQ(decisions[0].reason, "the store refused the commit");
        // The lock was given back.
        world.model.fastBody = nullptr;
        EXPECT_EQ(world.enroll(), std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
