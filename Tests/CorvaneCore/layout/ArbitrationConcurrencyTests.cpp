/*
 * Runs explicit commands, automatic updates and closure focus changes at the same time against one
 * shared revision, under many seeded schedules. Explicit and automatic work each take a snapshot,
 * ask the arbitration to commit one step from it, and count the commits that were accepted;
 * closure work changes the focus state they depend on. At the end the revision must equal the
 * count, so a lost step and a step left behind by a refused commit both show up.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <variant>

#include "ArbitrationTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using testing::ArbitrationHarness;
using testing::kIncarnation;
using State = WindowClosureFocusCoordinator::State;
using Unit = std::monostate;

// Explicit commands on the main thread and the command queue, automatic
// updates on the workspace-event queue and closure work on its own queue all
// commit into one Desktop model and write effects, taking the transaction
// locks in the system's order. Whatever the interleaving, nothing deadlocks
// or breaks a lock rank, every accepted commit publishes exactly one
// revision, every refused or rejected one leaves the model as it was, and an
// automatic commit is never accepted once an explicit operation overtook it.
struct Desktop {
    explicit Desktop(DeterministicRuntime& runtime)
        : harness(runtime),
          explicitGate(runtime.makeMutex("corvane.explicit-operation-gate")),
          automaticTransaction(runtime.makeMutex("corvane.automatic-transaction")),
          frameWrite(runtime.makeMutex("corvane.frame-write")) {}

    // Bundles the callbacks of one commit. The second lets it through only while the caller's
    // authority holds and the model still equals the source; the third advances the revision, and
    // the last puts the source back. With source 4, a commit that finds the model at 5 is refused
    // rather than writing 5 a second time.
    WorkspaceAutomaticCommitOperation<Unit> commitOneStep(std::function<bool()> authorityIsCurrent, WorkspaceProfileRevision source) {
        return {[] { return true; },
                [this, authorityIsCurrent, source] { return authorityIsCurrent() && model.snapshot() == source; },
                [this] {
                    // Increment and copy share one lock, so the revision reported is the one this
                    // commit made and not a later one.
                    const auto revision = model.withLock([](WorkspaceProfileRevision& current) {
                        ++current.sequence;
                        return current;
                    });
                    return WorkspaceAutomaticCommitResult<Unit>{{}, revision, WindowClosureFocusBaselineSnapshot{"space-1", revision, {}, {}}, false};
                },
                [this, source] { model.withLock([&](WorkspaceProfileRevision& current) { current = source; }); }};
    }

    ModelCommitRequest request(WorkspaceProfileRevision source, std::uint64_t generation, std::uint64_t knownIntent,
                               std::optional<WindowClosureExplicitIntentAuthority> authority) {
        return {"space-1", {"space-1"}, source, generation, knownIntent, std::move(authority), {}};
    }

    void runExplicitCommands(DeterministicRuntime& runtime, int count) {
        for (int index = 0; index < count; ++index) {
            // The main queue and the hotkey queue both run this loop, and the gate lets one
            // explicit command through at a time. It is held to the end of the iteration, the
            // closing pause included.
            std::lock_guard<Mutex> serialized(*explicitGate);
            const auto token = *operations.beginExplicitOperation();
            const auto authority = *operations.explicitAuthority(token);
            WindowClosureExplicitIntentAuthority closureAuthority;
            // The raised intent revision and the authority that carries it are stored in a single
            // state change, so no other thread sees one without the other. If the revision was 4,
            // both hold 5 afterwards.
            harness.changeState([&](State& state) {
                closureAuthority = {uuids.makeUuid(), authority, ++state.knownIntentRevision};
                state.explicitIntentAuthority = closureAuthority;
            });
            const auto source = model.snapshot();
            const auto committed = harness.arbitration.commitMutationIfAuthorized(
                request(source, authority.generation, closureAuthority.knownIntentRevision, closureAuthority),
                commitOneStep([this, token, authority] { return operations.explicitAuthority(token) == authority; }, source));
            if (committed) {
                // The lease takes the focus ownership generation as it is now. Closure work may
                // raise it before the effect is authorised, so an accepted commit does not
                // guarantee that its effect runs.
                const auto lease = WindowClosureExplicitEffectLease{uuids.makeUuid(), closureAuthority, {"space-1"}, harness.state().focusOwnershipGeneration};
                std::optional<WindowClosureExplicitCompensationLease> compensation;
                // Lock order matters: the gate is taken first and the frame-write lock inside it.
                // The inner critical section enters the gate again on the same thread, so the gate
                // must allow nesting.
                const auto applied = harness.gate->withCriticalSection([&] {
                    return harness.arbitration.performExplicitEffectIfAuthorized(lease, compensation, WindowClosureExplicitEffectOperation<Unit>([&] {
                                                                                     std::lock_guard<Mutex> writing(*frameWrite);
                                                                                     runtime.sleep(0.001);
                                                                                     // A nested gated step, as a focus effect inside a layout write.
                                                                                     harness.gate->withCriticalSection([] {});
                                                                                     return Unit{};
                                                                                 }));
                });
                // An effect that did not run may hand back a compensation lease. It is used in a
                // critical section of its own, after the first has been left.
                if (!applied && compensation) {
                    harness.gate->withCriticalSection([&] {
                        return harness.arbitration.performExplicitCompensationIfAuthorized(*compensation,
                                                                                          WindowClosureExplicitEffectOperation<Unit>([] { return Unit{}; }));
                    });
                }
                // Counted whether or not the effect ran, because the commit has already advanced
                // the revision.
                ++acceptedCommits;
            }
            operations.endExplicitOperation(token);
            runtime.sleep(0.002);
        }
    }

    void runAutomaticUpdates(DeterministicRuntime& runtime, int count) {
        for (int index = 0; index < count; ++index) {
            std::lock_guard<Mutex> serialized(*automaticTransaction);
            // No lease means no automatic work in this round, so count limits the attempts and not
            // the commits.
            const auto lease = operations.automaticOperationLease();
            if (lease) {
                // Source and intent are read before the pause on purpose: an explicit command that
                // commits during it makes the source stale, and the commit below must then be
                // refused.
                const auto source = model.snapshot();
                const auto knownIntent = harness.state().knownIntentRevision;
                runtime.sleep(0.001);  // observing and planning, while an explicit command may begin
                const auto committed = harness.arbitration.commitMutationIfAuthorized(
                    request(source, lease->generation, knownIntent, std::nullopt),
                    commitOneStep([this, lease] { return operations.isCurrent(*lease); }, source));
                if (committed) {
                    ++acceptedCommits;
                    // The frame write checks both leases before it moves anything.
                    std::lock_guard<Mutex> writing(*frameWrite);
                    // The intent revision only grows in this test, so the current value may be
                    // above the one in the lease but not below it.
                    const bool closureStillAgrees =
                        harness.coordinator.state().withLock([&](const State& state) { return state.knownIntentRevision >= committed->effectLease.knownIntentRevision; });
                    EXPECT_TRUE(closureStillAgrees);
                    if (operations.isCurrent(*lease)) runtime.sleep(0.001);
                }
            }
            runtime.sleep(0.0015);
        }
    }

    // Takes and gives up focus ownership with a new generation in between, so the other loops meet
    // both states and leases that have gone out of date.
    void runClosureWork(DeterministicRuntime& runtime, int count) {
        for (int index = 0; index < count; ++index) {
            harness.coordinator.setFocusOwner("space-1", true);
            harness.changeState([](State& state) { ++state.focusOwnershipGeneration; });
            runtime.sleep(0.0007);
            harness.coordinator.setFocusOwner("space-1", false);
            runtime.sleep(0.003);
        }
    }

    ArbitrationHarness harness;
    WorkspaceOperationCoordinator operations;
    RandomUuidGenerator uuids;
    // Starts at sequence 0, which is what allows the final sequence to be compared directly with
    // the number of accepted commits.
    StateLocked<WorkspaceProfileRevision> model{{kIncarnation, 0}, "test-model"};
    std::shared_ptr<Mutex> explicitGate;
    std::shared_ptr<Mutex> automaticTransaction;
    std::shared_ptr<Mutex> frameWrite;
    // Atomic because the main, hotkey and workspace-event queues all add to it.
    std::atomic<int> acceptedCommits{0};
};

TEST(ModelCommitArbitration, ConcurrentExplicitAutomaticAndClosureWorkNeverDeadlocksOrLosesARevision) {
    forEachSeed(64, [](DeterministicRuntime& runtime, std::uint64_t) {
        Desktop desktop(runtime);
        runtime.mainQueue()->async([&] { desktop.runExplicitCommands(runtime, 3); });
        runtime.makeSerialQueue("corvane.hotkeys.commands")->async([&] { desktop.runExplicitCommands(runtime, 3); });
        runtime.makeSerialQueue("corvane.workspace-events")->async([&] { desktop.runAutomaticUpdates(runtime, 8); });
        runtime.makeSerialQueue("corvane.window-closure.coordinator")->async([&] { desktop.runClosureWork(runtime, 4); });
        // All four loops refer to the local desktop, so they must have finished before the lambda
        // returns.
        ASSERT_TRUE(runtime.runUntilIdle(60));
        EXPECT_TRUE(runtime.faults().empty());
        // At most 14 commits are possible: 2 x 3 explicit commands and 8 automatic attempts.
        // Refused ones add to neither side.
        EXPECT_EQ(desktop.model.snapshot().sequence, static_cast<std::uint64_t>(desktop.acceptedCommits.load()));
        // The bound of 6 allows one unused compensation lease for each explicit command.
        EXPECT_TRUE(desktop.harness.state().availableExplicitCompensationLeaseIDs.size() <= 6u);
    });
}

}  // namespace
}  // namespace corvane
