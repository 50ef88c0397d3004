/*
 * Runs the search for windows moved between Spaces through the real AutomaticWorkspaceCoordinator,
 * with a fake model and a fake capture. An attempt carries the Space and operation generations it
 * was armed with; these, the pauses, focus transitions and explicit operations are checked before
 * the capture. Changes made while the capture runs are caught by a second check, and only then are
 * the model's candidates answered. The capture count shows which of the two checks stopped an
 * attempt.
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
#include "Support/automatic/FakeAutomaticWorkspaceModel.hpp"

namespace corvane {
namespace {

using testing::FakeAutomaticObservationCapturing;
using testing::FakeAutomaticWorkspaceModel;
using DiscoveryResult = SpaceTransferDiscoveryCaptureResult;

struct DiscoveryAttemptWorld {
    // Scoped capture is switched on, yet the table counts broad captures: a discovery attempt
    // takes a broad one regardless of this setting.
    DiscoveryAttemptWorld() : coordinator({runtime, log, operations, capturing, true}) {
        // attempt falls back to the same 4, so an attempt without arguments matches the model.
        // Changing one of them alone would supersede the attempts that are meant to be admitted.
        model.ownershipGeneration = 4;
        model.discoveryCandidates = {SpaceTransferDiscoveryCandidate{NativeWindowIdentity{ProcessInstanceIdentity{412, Date{5}}, 88}, "display:A|space-uuid:B", "A"}};
    }

    // An attempt armed at the current generations unless told otherwise.
    DiscoveryResult attempt(std::optional<std::uint64_t> spaceGeneration = std::nullopt, std::optional<std::uint64_t> operationGeneration = std::nullopt) {
        // Leaving out the operation generation reads the current one at the time of the call, so
        // an operation begun earlier in a row does not by itself make the attempt outdated.
        return coordinator.performSpaceTransferDiscovery({1, WorkspaceEventKind::accessibility, Date{}}, spaceGeneration.value_or(4),
                                                         operationGeneration.value_or(operations->currentGeneration()), model);
    }

    DeterministicRuntime runtime{deterministicTestOptions(testSeed())};
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), runtime.systemLog(), sessionHealth};
    std::shared_ptr<WorkspaceOperationCoordinator> operations = std::make_shared<WorkspaceOperationCoordinator>();
    std::shared_ptr<FakeAutomaticObservationCapturing> capturing = std::make_shared<FakeAutomaticObservationCapturing>();
    AutomaticWorkspaceCoordinator coordinator;
    FakeAutomaticWorkspaceModel model;
};

TEST(SpaceTransferDiscoveryAttempt, AdmissionAndRecheckTable) {
    // Has the same contents as the candidate the fixture puts into the model, so the row also
    // shows that the answer is passed on unchanged.
    const DiscoveryResult found{DiscoveryResult::Candidates{{SpaceTransferDiscoveryCandidate{NativeWindowIdentity{ProcessInstanceIdentity{412, Date{5}}, 88}, "display:A|space-uuid:B", "A"}}}};
    const DiscoveryResult superseded{DiscoveryResult::Superseded{}};
    struct Case {
        const char* name;
        std::function<DiscoveryResult(DiscoveryAttemptWorld&)> run;
        DiscoveryResult expected;
        int captures;
    };
    const std::vector<Case> cases{
        {"an admitted attempt answers the model's candidates", [](DiscoveryAttemptWorld& w) { return w.attempt(); }, found, 1},
        {"a Space-ownership generation that moved supersedes without capturing", [](DiscoveryAttemptWorld& w) { return w.attempt(3); }, superseded, 0},
        {"an operation generation one behind supersedes without capturing",
         [](DiscoveryAttemptWorld& w) {
             const auto armed = w.operations->currentGeneration();
             // Beginning and ending an operation moves the generation on but leaves none active.
             // The attempt therefore fails for its outdated generation and not because an explicit
             // operation is running.
             w.operations->endExplicitOperation(*w.operations->beginExplicitOperation());
             return w.attempt(std::nullopt, armed);
         },
         superseded, 0},
        {"a user pause is unavailable", [](DiscoveryAttemptWorld& w) {
             // Unlike a restricted candidate, which meets a pause only after its capture, a
             // discovery attempt is turned away here with no capture taken.
             w.model.availability = EffectiveManagementAvailability::GloballyPaused{};
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::Unavailable{"managementPaused"}}, 0},
        {"a safety pause is unavailable", [](DiscoveryAttemptWorld& w) {
             w.model.safetyPauseSource = "native-space";
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::Unavailable{"managementPaused"}}, 0},
        {"a model shutting down counts as paused", [](DiscoveryAttemptWorld& w) {
             // Shutdown has no answer of its own here; it shares the reason managementPaused with
             // the two pauses.
             w.model.availability = EffectiveManagementAvailability::ShuttingDown{};
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::Unavailable{"managementPaused"}}, 0},
        {"a focus transition puts the attempt off", [](DiscoveryAttemptWorld& w) {
             w.model.focusTransitionCurrent = true;
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::FocusTransition{}}, 0},
        {"an active explicit operation is unavailable", [](DiscoveryAttemptWorld& w) {
             (void)w.operations->beginExplicitOperation();
             // The operation began before the attempt read the generation, so the generations
             // agree and the active operation is what gets reported.
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::Unavailable{"explicitOperation"}}, 0},
        {"an explicit operation begun during the capture supersedes", [](DiscoveryAttemptWorld& w) {
             // The same operation begun during the capture gives another answer: the armed
             // generation is now behind, which makes the attempt superseded instead of
             // unavailable.
             w.capturing->duringCapture = [&w] { (void)w.operations->beginExplicitOperation(); };
             return w.attempt();
         }, superseded, 1},
        {"a Space change during the capture supersedes", [](DiscoveryAttemptWorld& w) {
             // The model's generation goes from 4 to 5 after the first check has passed, so only
             // the check after the capture can notice it.
             w.capturing->duringCapture = [&w] { w.model.ownershipGeneration = 5; };
             return w.attempt();
         }, superseded, 1},
        {"a focus transition begun during the capture puts the attempt off", [](DiscoveryAttemptWorld& w) {
             // The answer is the same as for a transition already under way before the attempt;
             // only the capture count, 1 instead of 0, tells the two apart.
             w.capturing->duringCapture = [&w] { w.model.focusTransitionCurrent = true; };
             return w.attempt();
         }, DiscoveryResult{DiscoveryResult::FocusTransition{}}, 1},
    };
    for (const auto& c : cases) {
        DiscoveryAttemptWorld world;
        EXPECT_EQ(c.run(world), c.expected) << c.name;
        EXPECT_EQ(world.capturing->broadCaptures, c.captures) << c.name;
        // Discovery only answers its caller; no row may leave a recorded decision in the model.
        EXPECT_TRUE(world.model.recordedDecisions().empty()) << c.name;
    }
}

TEST(SpaceTransferDiscoveryAttempt, TheModelComparesAtTheArmedGenerationsAndACaptureErrorPassesThrough) {
    DiscoveryAttemptWorld world;
    const auto generation = world.operations->currentGeneration();
    world.attempt();
    const auto calls = world.model.discoveryComparisons.snapshot();
    ASSERT_EQ(calls.size(), 1u);
    // The model receives the generations the attempt was armed with, Space first and operation
    // second.
    EXPECT_EQ(calls[0], std::pair(std::uint64_t{4}, generation));
    EXPECT_TRUE(world.coordinator.latestCaptureDiagnostics());

    // The error has to reach the caller as an exception and not as an Unavailable answer. Once it
    // is cleared, the same coordinator must find candidates again, so the failed attempt left
    // nothing blocked.
    world.capturing->captureError = "the window list cannot be read";
    EXPECT_THROW(world.attempt(), std::runtime_error);
    world.capturing->captureError.reset();
    EXPECT_TRUE(world.attempt().as<DiscoveryResult::Candidates>());
}

}  // namespace
}  // namespace corvane
