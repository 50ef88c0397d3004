/*
 * Drives ExplicitOperationGate with a real operation coordinator, a recording model and a small
 * closure binding, and checks which commands it admits, in what order, and what remains when they
 * end. For each command the gate reads the closure revision, later asks the binding to accept that
 * same revision, and runs the body with a capability that carries both the operation and the
 * closure intent. GateWorld joins these parts for one test. Tests about threads use the seeded
 * deterministic runtime, while the others call the gate directly from the test.
 */
#include "CorvaneCore/commands/ExplicitOperationGate.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "CorvaneCore/model/ExplicitLayoutAdmissionError.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/commands/RecordingExplicitWorkspaceModel.hpp"

namespace corvane {
namespace {

// The closure arbiter's side of the binding: a known-intent revision that
// moves on at each recorded intent and at each admitted operation.
struct ClosureIntents {
    // Starts at 0, so a test can read from it how many intents and admitted operations were
    // counted.
    StateLocked<std::uint64_t> revision{0, "test-closure-revision"};

    // Both callbacks capture this and use the one revision. The first reads it without changing
    // it; the second accepts an operation only if nothing has moved it since that read.
    void install(ExplicitLayoutController& gate) {
        gate.setCaptureClosureIntentRevision([this] { return revision.snapshot(); });
        gate.setOnExplicitOperation([this](const ExplicitWorkspaceOperationAuthority& authority, std::uint64_t expected) {
            // Compare and advance happen under one lock, so no intent can slip between them. With
            // a revision of 4 read earlier and still 4 here, it becomes 5 and the returned intent
            // carries 5; had recordIntent made it 5 meanwhile, the answer is empty and it stays 5.
            return revision.withLock([&](std::uint64_t& current) -> std::optional<WindowClosureExplicitIntentAuthority> {
                if (current != expected) return std::nullopt;
                current = expected + 1;
                return WindowClosureExplicitIntentAuthority{Uuid{}, authority, current};
            });
        });
    }
    void recordIntent() {
        revision.withLock([](std::uint64_t& current) { ++current; });
    }
};

struct GateWorld {
    explicit GateWorld(Runtime& runtime)
        : operations(std::make_shared<WorkspaceOperationCoordinator>()),
          model(std::make_shared<testing::RecordingExplicitWorkspaceModel>()),
          gate(runtime, operations, model) {
        // The closure is declared after the gate, so it can be installed only here, once both
        // exist.
        closure.install(gate);
    }

    // Infers the answer from whether the coordinator grants an automatic lease, so it is a yes or
    // no, not a count: several operations would also give 1.
    std::size_t activeOperations() {
        const auto lease = operations->automaticOperationLease();
        return lease ? 0 : 1;
    }

    std::shared_ptr<WorkspaceOperationCoordinator> operations;
    std::shared_ptr<testing::RecordingExplicitWorkspaceModel> model;
    ExplicitOperationGate gate;
    ClosureIntents closure;
};

// Every refusal has to look the same to the caller, in type, code and text. An exception of
// another type is not caught and fails the calling test.
void expectRefused(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "the gate admitted the operation";
    } catch (const ExplicitLayoutAdmissionError& error) {
        EXPECT_EQ(error.code(), ExplicitLayoutAdmissionError::Code::authorityUnavailable);
        EXPECT_STREQ(error.what(), "Another workspace operation is in progress.");
    }
}

// Two queues each send the same command once. Their order is left open, so the checks speak of the
// first and second admitted, not of a particular queue.
TEST(ExplicitOperationGate, CommandsFromTwoThreadsRunOneAfterTheOtherWithTheGenerationMovedByOne) {
    forEachSeed(48, [](DeterministicRuntime& runtime, std::uint64_t) {
        GateWorld world(runtime);
        auto recordLock = runtime.makeMutex("test-admitted-operations");
        std::vector<ExplicitWorkspaceOperationCapability> admitted;
        // Holds how many bodies are running. fetch_add returns the value before the addition, so a
        // body that enters alone sees 0 and one that enters beside another sees 1 or more.
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        const auto command = [&] {
            world.gate.perform([&](const ExplicitWorkspaceOperationCapability& capability) {
                if (inside.fetch_add(1) != 0) overlapped = true;
                EXPECT_TRUE(world.operations->isCurrent(capability.workspaceOperation));
                // Keeps the body open for a while, giving the other command the chance to enter if
                // the gate let it.
                runtime.sleep(0.001);
                {
                    // The list has its own lock, so a gate that let both in would show up as an
                    // overlap and not as a damaged vector.
                    std::lock_guard<Mutex> guard(*recordLock);
                    admitted.push_back(capability);
                }
                inside.fetch_sub(1);
            });
        };
        runtime.mainQueue()->async(command);
        runtime.makeSerialQueue("corvane.hotkeys.commands")->async(command);
        // Asserted, because the checks below read what both commands have written; the size check
        // likewise guards the two index accesses.
        ASSERT_TRUE(runtime.runUntilIdle(10));
        EXPECT_TRUE(runtime.faults().empty());
        ASSERT_EQ(admitted.size(), 2u);
        EXPECT_FALSE(overlapped);
        // Exactly one step: if the first ran at generation 7, the second runs at 8, so ending an
        // operation does not move the generation by itself.
        EXPECT_EQ(admitted[1].workspaceOperation.generation, admitted[0].workspaceOperation.generation + 1);
        EXPECT_FALSE(world.operations->isCurrent(admitted[0].workspaceOperation));
        EXPECT_EQ(world.activeOperations(), 0u);
    });
}

// Covers three reasons for a refusal: a stale closure revision, a coordinator that is shutting
// down, and an empty binding callback. All must give the same error before the body is called.
TEST(ExplicitOperationGate, RefusesWithoutRunningTheBodyAndLeavesNoOperationActive) {
    DeterministicRuntime runtime(deterministicTestOptions());
    struct Case {
        const char* name;
        std::function<void(GateWorld&)> arrange;
    };
    const std::vector<Case> cases{
        {"closure intent recorded between the revision read and the binding",
         [](GateWorld& world) {
             // Moves the revision just after reading it: the gate gets 0 while the revision is
             // already 1, so the binding compares 1 with 0 and declines.
             world.gate.setCaptureClosureIntentRevision([&world] {
                 const std::uint64_t read = world.closure.revision.snapshot();
                 world.closure.recordIntent();
                 return read;
             });
         }},
        {"workspace shutting down", [](GateWorld& world) { world.operations->beginShutdown(); }},
        {"no closure binding installed", [](GateWorld& world) { world.gate.setOnExplicitOperation({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh world, since arrange changes it for good, for instance by
        // starting a shutdown.
        GateWorld world(runtime);
        c.arrange(world);
        bool ran = false;
        expectRefused([&] { world.gate.perform([&](const ExplicitWorkspaceOperationCapability&) { ran = true; }); });
        EXPECT_FALSE(ran);
    }
}

// The body's own error must reach the caller unchanged, and the operation must still be closed on
// the way out. An operation left open would withhold the automatic lease that activeOperations
// asks for.
TEST(ExplicitOperationGate, ABodyThatThrowsEndsItsOperationAndTheNextCommandIsAdmitted) {
    DeterministicRuntime runtime(deterministicTestOptions());
    GateWorld world(runtime);
    EXPECT_THROW(world.gate.perform([](const ExplicitWorkspaceOperationCapability&) { throw std::runtime_error("body failed"); }),
                 std::runtime_error);
    EXPECT_EQ(world.activeOperations(), 0u);
    EXPECT_EQ(world.gate.focusWorkArea(WorkAreaFocusDirection::left, *world.model), "Done.");
    EXPECT_EQ(world.activeOperations(), 0u);
}

// Calls several entry points against one recording model, first with an answer, then with an
// error, then during shutdown. The order matters, as each phase changes the world for the next.
TEST(ExplicitOperationGate, EntryPointsCarryTheRunningOperationsCapabilityAndPassResultsAndErrorsOn) {
    DeterministicRuntime runtime(deterministicTestOptions());
    GateWorld world(runtime);
    world.model->message = "Focused WorkArea 2.";
    // The model's message is set once and has to come back unaltered through each entry point that
    // returns text.
    EXPECT_EQ(world.gate.focusActive(2, *world.model), "Focused WorkArea 2.");
    EXPECT_EQ(world.gate.setLayout("split-30-70", std::nullopt, *world.model), "Focused WorkArea 2.");
    EXPECT_EQ(world.gate.cycleFocusInActiveWorkArea(StackCycleDirection::previous, *world.model), "Focused WorkArea 2.");
    EXPECT_TRUE(world.gate.visitActiveDesktopProfile(std::nullopt, FocusTransitionID{}, *world.model).externalIntentAdopted);
    // Pins the names, order and number of calls, so the loop below is known to have pairs to
    // compare.
    EXPECT_EQ(world.model->operations(), (std::vector<std::string>{"focusActive 2", "setLayout split-30-70", "cycle previous", "visit"}));
    // Each call ran as an operation of its own, bound to the closure arbiter.
    for (std::size_t i = 1; i < world.model->calls.size(); ++i) {
        // Compares neighbours: each generation is one above that of the call before it, which
        // shows that no two calls shared an operation. The closure intent must name the same
        // operation as the capability it came with.
        const auto& previous = world.model->calls[i - 1].capability;
        const auto& current = world.model->calls[i].capability;
        EXPECT_EQ(current.workspaceOperation.generation, previous.workspaceOperation.generation + 1);
        EXPECT_EQ(current.closureIntent.workspaceAuthority, current.workspaceOperation);
    }

    // From here the model throws. focusWorkArea lets the error through, while
    // applyUserAppExclusions turns it into a count of 0.
    world.model->error = std::make_exception_ptr(std::runtime_error("No window to focus."));
    EXPECT_THROW(world.gate.focusWorkArea(WorkAreaFocusDirection::up, *world.model), std::runtime_error);
    // Applying exclusions never fails: a failure or a refusal detaches nothing.
    EXPECT_EQ(world.gate.applyUserAppExclusions({"com.example.a", "com.example.b"}, *world.model), 0);
    world.model->error = nullptr;
    // The same two identifiers as in the failing call, now counted as 2, so the 0 before came from
    // the error and not from the arguments.
    EXPECT_EQ(world.gate.applyUserAppExclusions({"com.example.a", "com.example.b"}, *world.model), 2);
    // Kept for the end, as this world admits no command afterwards. The exclusions answer a
    // refusal with 0, where applyLayout throws it.
    world.operations->beginShutdown();
    EXPECT_EQ(world.gate.applyUserAppExclusions({"com.example.a"}, *world.model), 0);
    expectRefused([&] { world.gate.applyLayout(*world.model); });
}

// A focus key toward no WorkArea does nothing: it must not supersede the
// closure focus work in flight nor withhold automatic work, so it begins no
// operation and binds no intent.
TEST(ExplicitOperationGate, AFocusKeyTowardNoWorkAreaAnswersWithoutBeginningAnOperation) {
    DeterministicRuntime runtime(deterministicTestOptions());
    GateWorld world(runtime);
    world.model->noWorkAreaAnswer = "No visible WorkArea left of Desktop 1, WorkArea 1.";
    // Taken before the key so that it can act as a probe: an operation begun by the key would move
    // the generation and make this lease stale.
    const auto leaseBefore = world.operations->automaticOperationLease();
    EXPECT_EQ(world.gate.focusWorkArea(WorkAreaFocusDirection::left, *world.model), "No visible WorkArea left of Desktop 1, WorkArea 1.");
    EXPECT_TRUE(world.model->calls.empty());
    // Still 0, so the binding was never asked to accept an operation.
    EXPECT_EQ(world.closure.revision.snapshot(), 0u);
    ASSERT_TRUE(leaseBefore);
    EXPECT_TRUE(world.operations->isCurrent(*leaseBefore));

    // With a WorkArea that way the key runs as one operation, as any command.
    world.model->noWorkAreaAnswer.reset();
    // The same key now goes the full way: the model records one call and the revision goes from 0
    // to 1.
    EXPECT_EQ(world.gate.focusWorkArea(WorkAreaFocusDirection::left, *world.model), "Done.");
    EXPECT_EQ(world.model->operations(), (std::vector<std::string>{"focusWorkArea left"}));
    EXPECT_EQ(world.closure.revision.snapshot(), 1u);
}

// Puts a command in the middle of a running automatic transaction. Through perform its body runs
// beside the transaction; through performExclusive it waits for the transaction's lock.
TEST(ExplicitOperationGate, AnExclusiveOperationWaitsForTheAutomaticTransactionAndAPlainOneWithholdsIt) {
    forEachSeed(24, [](DeterministicRuntime& runtime, std::uint64_t) {
        for (const bool exclusive : {false, true}) {
            GateWorld world(runtime);
            auto transactionLock = runtime.makeMutex("corvane.automatic-transaction");
            std::atomic<bool> transactionRunning{false};
            std::atomic<bool> transactionDone{false};
            std::atomic<bool> bodyOverlappedTransaction{false};
            std::atomic<bool> leaseStayedCurrent{false};
            runtime.makeSerialQueue("corvane.workspace-events")->async([&] {
                std::lock_guard<Mutex> transaction(*transactionLock);
                // The lease is taken before transactionRunning is set, so the command, which waits
                // for that flag, is sure to begin after it.
                const auto lease = world.operations->automaticOperationLease();
                transactionRunning = true;
                runtime.sleep(0.01);
                // Checked while the transaction still holds its lock. A stale lease in the
                // exclusive run therefore means that the generation moved before the command got
                // the lock, not after.
                leaseStayedCurrent = lease && world.operations->isCurrent(*lease);
                transactionDone = true;
            });
            // Polls every 0.001 seconds while the transaction sleeps for 0.01, so the command
            // arrives with the transaction still under way.
            runtime.makeSerialQueue("corvane.hotkeys.commands")->async([&] {
                while (!transactionRunning) runtime.sleep(0.001);
                const auto body = [&](const ExplicitWorkspaceOperationCapability&) {
                    // transactionDone is set before the lock is released, so a body that waited
                    // for the lock always finds it true.
                    if (!transactionDone) bodyOverlappedTransaction = true;
                };
                if (exclusive) {
                    world.gate.performExclusive(*transactionLock, body);
                } else {
                    world.gate.perform(body);
                }
            });
            ASSERT_TRUE(runtime.runUntilIdle(10));
            EXPECT_TRUE(runtime.faults().empty());
            // Expects an overlap for the plain command and none for the exclusive one. The plain
            // half shows that the set-up can overlap at all, without which the exclusive half
            // would prove little.
            EXPECT_EQ(bodyOverlappedTransaction.load(), !exclusive) << (exclusive ? "exclusive" : "plain");
            // Either way the command moved the generation, so the transaction
            // leased before it is withheld.
            EXPECT_FALSE(leaseStayedCurrent.load()) << (exclusive ? "exclusive" : "plain");
        }
    });
}

// The slot holds one step or none: replacing overwrites what was there, and taking returns the
// step and empties the slot.
TEST(ExplicitOperationGate, KeepsOnlyTheLatestUndoStep) {
    DeterministicRuntime runtime(deterministicTestOptions());
    GateWorld world(runtime);
    EXPECT_FALSE(world.gate.takeUndoOperation());
    ExplicitUndoOperation first;
    first.name = "Move window";
    ExplicitUndoOperation second;
    second.name = "Apply layout";
    world.gate.replaceUndoOperation(first);
    world.gate.replaceUndoOperation(second);
    const auto taken = world.gate.takeUndoOperation();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "Apply layout");
    EXPECT_FALSE(world.gate.takeUndoOperation());
    world.gate.replaceUndoOperation(first);
    // Replacing with nothing clears the slot, so the step stored just before cannot be taken.
    world.gate.replaceUndoOperation(std::nullopt);
    EXPECT_FALSE(world.gate.takeUndoOperation());
}

}  // namespace
}  // namespace corvane
