/*
 * Runs passes, destruction notes and sleep or wake transitions from three serial queues against
 * one coordinator, repeated under 32 seeds, to show that they finish without deadlock or
 * lock-order fault. The permitted order is closure lock, then the coordinator's commit, then the
 * model's leaf lock inside the callable. A last test takes the closure lock from inside the commit
 * instead and expects a fault.
 */
#include "RetirementTestSupport.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::editorCapture;
using testing::retirementTrackingID;
using testing::windowIdentity;

// Both tests create their closure mutex under this one name, so the permitted and the inverted
// order concern the same lock.
constexpr const char* kClosureStateLock = "corvane.window-closure.state";

// The closure coordinator's commit gate holds its state lock while the
// judge commits; the model change inside takes only leaf locks.
bool commitUnderClosureLock(WindowRetirementCoordinator& coordinator, Mutex& closureState, Mutex& modelLeaf,
                            const WindowRetirementAuthorization& authorization, double now) {
    // Held for the whole call, so the callable runs with the closure lock already taken and must
    // not ask for it again.
    std::lock_guard<Mutex> gate(closureState);
    // The signature presented is the authorisation's own. The result only says whether the
    // callable ran to its end; the workers ignore it, since losing to another queue is a normal
    // outcome.
    return coordinator
        .commitIfCurrent({{.authorization = authorization,
                           .profileID = authorization.profileID,
                           .nativeIdentity = authorization.nativeIdentity,
                           .captureHealth = WindowRetirementCaptureHealth::stableAuthoritative,
                           .captureSignature = authorization.captureSignature,
                           .targetProcessEvidenceIsPresent = true}},
                         now,
                         [&] {
                             std::lock_guard<Mutex> model(modelLeaf);
                             return true;
                         })
        .has_value();
}

TEST(RetirementConcurrency, ConcurrentPassesNotesTransitionsAndCommitsNeitherDeadlockNorBreakLockRanks) {
    // Everything is built anew for each seed, so no state carries over between runs.
    forEachSeed(32, [](DeterministicRuntime& runtime, std::uint64_t) {
        TestClock clock{0};
        RecordingSystemLog systemLog;
        SessionHealthMonitor sessionHealth;
        AppLog log{clock, systemLog, sessionHealth};
        // The coordinator reads the runtime's uptime, the same clock the workers sleep on and
        // stamp their calls with.
        WindowRetirementCoordinator coordinator(runtime, log, {}, [&runtime] { return runtime.uptime(); });
        const auto closureState = runtime.makeMutex(kClosureStateLock);
        const auto modelLeaf = runtime.makeMutex("test.model-registry");
        const auto done = runtime.makeSemaphore();

        const auto automatic = runtime.makeSerialQueue("test.automatic");
        const auto closure = runtime.makeSerialQueue("test.closure");
        const auto system = runtime.makeSerialQueue("test.system");
        // The workers capture the locals by reference. That holds because the body waits for all
        // three signals before those locals go out of scope.
        automatic->async([&] {
            for (int pass = 0; pass < 20; ++pass) {
                const auto dispositions = coordinator.observe({testing::observation({.number = 11}), testing::observation({.number = 12})},
                                                              WindowRetirementCaptureHealth::stableAuthoritative, editorCapture(),
                                                              WorkspaceEventKind::timer, runtime.uptime());
                for (const auto& disposition : dispositions) {
                    if (const auto authorization = testing::authorizationOf(disposition)) {
                        commitUnderClosureLock(coordinator, *closureState, *modelLeaf, *authorization, runtime.uptime());
                    }
                }
                // Twenty passes of 0.06 s span about 1.2 s; the notes and the transitions each
                // span about 1.0 s, so the three loops overlap.
                runtime.sleep(0.06);
            }
            done->signal();
        });
        closure->async([&] {
            for (int note = 0; note < 20; ++note) {
                // Notes alternate between the windows: note 0 names 11, note 1 names 12. Each
                // deadline lies 0.05 s ahead, one sleep of this loop.
                coordinator.recordAXDestruction(windowIdentity(11 + note % 2), "windowDestroyed", runtime.uptime(), runtime.uptime() + 0.05,
                                                WindowDestructionEvidence::corroboratedWindowRemoval);
                // May fetch the same authorisation that the automatic queue is about to commit,
                // which puts two committers in competition.
                if (const auto authorization = coordinator.currentAuthorization(retirementTrackingID(11))) {
                    commitUnderClosureLock(coordinator, *closureState, *modelLeaf, *authorization, runtime.uptime());
                }
                runtime.sleep(0.05);
            }
            done->signal();
        });
        system->async([&] {
            for (int transition = 0; transition < 10; ++transition) {
                // The generation returned here ties the cohort to this particular sleep.
                const auto generation = coordinator.enterSleepingQuarantine();
                coordinator.recordPreSleepCohort(generation, "A", {retirementTrackingID(11)});
                runtime.sleep(0.03);
                coordinator.reinforceWakeRecovery("A", {retirementTrackingID(12)});
                // The results are dropped; these reads are made to interleave with the other
                // queues.
                coordinator.diagnostics();
                coordinator.requiresRetry();
                runtime.sleep(0.07);
            }
            done->signal();
        });
        for (int worker = 0; worker < 3; ++worker) done->wait();
        // Ten iterations raise the generation by two each, giving 20 under every seed. A lost
        // update would show up here.
        EXPECT_EQ(coordinator.diagnostics().transitionGeneration, 20u);
    });
}

TEST(RetirementConcurrency, ACommitThatReachesBackForTheClosureLockIsAFault) {
    testing::RetirementWorld world;
    const auto closureState = world.runtime.makeMutex(kClosureStateLock);
    const auto authorization =
        world.coordinator.authorizeProcessTermination(testing::kEditorProcess, {testing::observation({.number = 11})}, 100.0).front();
    // No other thread holds the closure lock, so the fault comes from the order of acquisition and
    // not from waiting. It is raised inside the callable, so the commit unwinds before recording
    // anything.
    EXPECT_THROW(world.coordinator.commitIfCurrent({{.authorization = authorization, .profileID = "A", .nativeIdentity = authorization.nativeIdentity}},
                                                   100.0,
                                                   [&] {
                                                       std::lock_guard<Mutex> inverted(*closureState);
                                                       return true;
                                                   }),
                 RuntimeFault);
    EXPECT_TRUE(world.coordinator.currentAuthorization(retirementTrackingID(11))) << "nothing was recorded";
}

}  // namespace
}  // namespace corvane
