/*
 * Runs a single restricted window candidate through the real AutomaticWorkspaceCoordinator, with a
 * fake model and a fake capture around it. An attempt passes checks before the capture, takes the
 * capture, is checked again, and only then reaches the model, whose answer is handed back. The
 * fakes count captures and model calls, so the tests can see how far an attempt came as well as
 * what it answered. Hooks that run during the capture change the state between the two rounds of
 * checks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane {
namespace {

using testing::FakeAutomaticObservationCapturing;
using testing::FakeAutomaticWorkspaceModel;
using Result = RestrictedCandidateExecutionResult;
using Rejection = RestrictedCandidateRejection;

struct AttemptWorld {
    // The coordinator is built from runtime, log, operations and capturing, so these must stay
    // declared ahead of it: members are initialised in the order of declaration.
    explicit AttemptWorld(bool scopedCapture = false)
        : coordinator({runtime, log, operations, capturing, scopedCapture}) {
        model.restrictedResult = {Result::Committed{RestrictedWindowCandidate{}, "Committed."}};
        // Any value other than the 9 set during a capture further down would do; the difference
        // tells which reading reached the model.
        model.intentRevision = 7;
    }

    // A hint whose routing names the window's process launch, so a scoped
    // capture can be made for it.
    static WindowCandidateHint validHint() {
        WindowCandidateHint hint;
        // The pid 412 is repeated in the event, the process identity and the window address, so
        // that the parts of the hint agree with one another.
        hint.event.pid = 412;
        hint.event.routingHint = WindowCandidateRoutingHint{.pid = 412, .process = ProcessInstanceIdentity{412, Date{5}},
                                                            .address = WindowServerAddress{412, 88},
                                                            .evidence = WindowCandidateRoutingEvidence::axWindowNumber};
        return hint;
    }
    Result attempt(const WindowCandidateHint& hint = validHint()) {
        // The predicate accepts whatever window it is asked about, so a refusal in these tests
        // cannot come from it.
        return coordinator.performRestrictedWindowCandidate({1, WorkspaceEventKind::windowServer, Date{}}, hint, model,
                                                            [](const AutomaticWindowKey&, const std::optional<NativeWindowIdentity>&) { return true; });
    }
    std::size_t modelCalls() const { return model.restrictedCalls.snapshot().size(); }

    DeterministicRuntime runtime{deterministicTestOptions(testSeed())};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<WorkspaceOperationCoordinator> operations = std::make_shared<WorkspaceOperationCoordinator>();
    std::shared_ptr<FakeAutomaticObservationCapturing> capturing = std::make_shared<FakeAutomaticObservationCapturing>();
    AutomaticWorkspaceCoordinator coordinator;
    FakeAutomaticWorkspaceModel model;
};

// One row of the table. captures and reachesModel together place the point where the attempt
// stopped: 0 and false is before the capture, 1 and false is between capture and model, 1 and true
// is a full run.
struct AttemptCase {
    const char* name;
    bool scopedCapture;
    std::function<void(AttemptWorld&)> arrange;
    Result expected;
    int captures;
    bool reachesModel;
    // Comes last and has a default, so a row names a hint only when it needs another one, as the
    // scope mismatch row does with an empty hint.
    WindowCandidateHint hint = AttemptWorld::validHint();
};

Result rejectedWith(Rejection rejection) { return {Result::Rejected{rejection}}; }

TEST(RestrictedCandidateAttempt, AdmissionAndRecheckTable) {
    // Equal to the answer the fake model is set up with, so a match means that the coordinator
    // passed it on unchanged.
    const Result committed{Result::Committed{RestrictedWindowCandidate{}, "Committed."}};
    const std::vector<AttemptCase> cases{
        {"an admitted attempt hands the model's answer back", false, [](AttemptWorld&) {}, committed, 1, true},
        {"an explicit operation refuses before any capture", false,
         [](AttemptWorld& w) { ASSERT_TRUE(w.operations->beginExplicitOperation()); }, rejectedWith(Rejection::explicitOperation), 0, false},
        {"shutting down counts as an explicit operation", false, [](AttemptWorld& w) { w.operations->beginShutdown(); },
         rejectedWith(Rejection::explicitOperation), 0, false},
        {"a focus transition refuses before any capture", false, [](AttemptWorld& w) { w.model.focusTransitionCurrent = true; },
         rejectedWith(Rejection::focusTransition), 0, false},
        {"scoped capture without a valid request refuses without capturing", true, [](AttemptWorld&) {},
         rejectedWith(Rejection::captureScopeMismatch), 0, false, WindowCandidateHint{}},
        {"an explicit operation begun during the capture supersedes", false,
         [](AttemptWorld& w) { w.capturing->duringCapture = [&w] { (void)w.operations->beginExplicitOperation(); }; }, Result{Result::Superseded{}}, 1,
         false},
        {"a model shutting down refuses after the capture", false,
         [](AttemptWorld& w) { w.model.availability = EffectiveManagementAvailability::ShuttingDown{}; }, rejectedWith(Rejection::shutdown), 1, false},
        {"a user pause refuses after the capture", false,
         [](AttemptWorld& w) { w.model.availability = EffectiveManagementAvailability::GloballyPaused{}; }, rejectedWith(Rejection::managementPaused), 1,
         false},
        {"a safety pause refuses after the capture", false, [](AttemptWorld& w) { w.model.safetyPauseSource = "native-space"; },
         rejectedWith(Rejection::managementPaused), 1, false},
        {"an unmanaged Desktop is the model's to judge", false,
         [](AttemptWorld& w) { w.model.availability = EffectiveManagementAvailability::DesktopUnmanaged{NativeSpaceInfo{}}; }, committed, 1, true},
        {"a focus transition begun during the capture refuses", false,
         [](AttemptWorld& w) { w.capturing->duringCapture = [&w] { w.model.focusTransitionCurrent = true; }; }, rejectedWith(Rejection::focusTransition), 1,
         false},
    };
    for (const auto& c : cases) {
        // A fresh world for each row, because an operation begun or a shutdown started in one row
        // would refuse the next.
        AttemptWorld world(c.scopedCapture);
        // An ASSERT that fails inside arrange leaves only that lambda; the checks below still run
        // for the row.
        c.arrange(world);
        EXPECT_EQ(world.attempt(c.hint), c.expected) << c.name;
        EXPECT_EQ(world.capturing->broadCaptures, c.captures) << c.name;
        EXPECT_EQ(world.modelCalls(), c.reachesModel ? 1u : 0u) << c.name;
        // The outcome is returned to the caller, and no row may leave a recorded decision in the
        // model, not even a refused one.
        EXPECT_TRUE(world.model.recordedDecisions().empty()) << c.name;
    }
}

TEST(RestrictedCandidateAttempt, TheModelGetsTheCaptureOfTheRequestTheLeaseAndTheRevisionReadFirst) {
    for (const bool scoped : {false, true}) {
        AttemptWorld world(scoped);
        const auto generation = world.operations->currentGeneration();
        // The revision moves from 7 to 9 while the capture is under way. The model must still be
        // given 7, so the coordinator has to read it before capturing; reading it later would hide
        // that the intent changed meanwhile.
        world.capturing->duringCapture = [&world] { world.model.intentRevision = 9; };

        world.attempt();

        const auto calls = world.model.restrictedCalls.snapshot();
        // Fatal, because the checks below index the first call.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].capture.scope.isBroad(), !scoped);
        if (scoped) {
            // The scoped request has to equal one built from the same hint, which ties the capture
            // to the window that was asked for.
            EXPECT_EQ(*calls[0].capture.scope.candidateRequest(), AutomaticCandidateCaptureRequest(AttemptWorld::validHint()));
        }
        // The generation was taken before the attempt, so the lease must belong to the operation
        // state the attempt started from.
        EXPECT_EQ(calls[0].operationLease.generation, generation);
        EXPECT_EQ(calls[0].expectedKnownIntentRevision, 7u);
        ASSERT_TRUE(world.coordinator.latestCaptureDiagnostics());
    }
}

// The two errors are raised one after the other on the same coordinator, each cleared before the
// next step. The final attempt must commit, which shows that neither exception left the
// coordinator locked.
TEST(RestrictedCandidateAttempt, AModelErrorPassesThroughAndTheLockIsGivenBack) {
    AttemptWorld world;
    world.model.trackedWindowsError = "no Space selected";
    EXPECT_THROW(world.attempt(), std::runtime_error);
    world.model.trackedWindowsError.reset();
    world.capturing->captureError = "the window list cannot be read";
    EXPECT_THROW(world.attempt(), std::runtime_error);
    world.capturing->captureError.reset();
    EXPECT_EQ(world.attempt().as<Result::Committed>()->message, "Committed.");
}

}  // namespace
}  // namespace corvane
