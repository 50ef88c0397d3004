// What every runtime promises, run against the deterministic runtime (in
// virtual time) and the production runtime (with short real times).

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

enum class RuntimeKind { deterministic, production };

std::string kindName(const ::testing::TestParamInfo<RuntimeKind>& info) {
    return info.param == RuntimeKind::deterministic ? "Deterministic" : "Production";
}

class RuntimeContract : public ::testing::TestWithParam<RuntimeKind> {
protected:
    // Each test gets a new runtime, so queue labels, pending work and the virtual clock never
    // carry over from one test to the next.
    void SetUp() override {
        if (GetParam() == RuntimeKind::deterministic) {
            runtime_ = std::make_unique<DeterministicRuntime>(deterministicTestOptions(7));
        } else {
            runtime_ = std::make_unique<ProductionRuntime>(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
        }
    }

    Runtime& runtime() { return *runtime_; }

    // Generous for real threads; virtual time never gets near it.
    void runUntil(const std::function<bool()>& predicate) { ASSERT_TRUE(runtime().runMainLoopUntil(predicate, 10.0)); }

    // As a fixture member it outlives the locals of the test body: queues, locks and handles made
    // by a test are let go before the runtime is destroyed.
    std::unique_ptr<Runtime> runtime_;
};

// Every TEST_P is run once per kind, and kindName supplies the last part of its name, so a broken
// promise shows at once which runtime broke it.
INSTANTIATE_TEST_SUITE_P(Runtimes, RuntimeContract, ::testing::Values(RuntimeKind::deterministic, RuntimeKind::production), kindName);

TEST_P(RuntimeContract, SerialQueueRunsBlocksInSubmissionOrderAndSyncTakesItsTurn) {
    auto queue = runtime().makeSerialQueue("corvane.test.serial");
    // The entries are appended on the queue while the main thread polls them through snapshot(),
    // so the vector needs a lock of its own even though the queue is serial.
    Locked<std::vector<std::string>> order(runtime().makeMutex("order"));
    auto append = [&](std::string entry) { order.withLock([&](auto& entries) { entries.push_back(std::move(entry)); }); };
    // The index is captured by value because the block may run long after the loop has moved on;
    // the other captures are locals, which the wait for all 61 entries keeps valid.
    for (int index = 0; index < 30; ++index) queue->async([&, index] { append(std::to_string(index)); });
    // Returns only once it has run, so the second batch of 30 is submitted after it and "sync"
    // must be entry 30, counted from 0.
    queue->sync([&] { append("sync"); });
    for (int index = 30; index < 60; ++index) queue->async([&, index] { append(std::to_string(index)); });
    // A time-out in runUntil records a fatal failure but returns only from that helper, so the
    // comparison below still runs and shows which entries arrived.
    runUntil([&] { return order.snapshot().size() == 61; });

    std::vector<std::string> expected;
    for (int index = 0; index < 30; ++index) expected.push_back(std::to_string(index));
    expected.push_back("sync");
    for (int index = 30; index < 60; ++index) expected.push_back(std::to_string(index));
    EXPECT_EQ(order.snapshot(), expected);
}

TEST_P(RuntimeContract, SerialQueueNeverRunsTwoBlocksAtOnceWithManyProducers) {
    auto target = runtime().makeSerialQueue("corvane.test.target");
    auto pause = runtime().makeMutex("pause");
    std::atomic<int> inside{0}, mostInside{0}, finished{0};
    auto exclusiveWork = [&] {
        // Counts this block in and raises the recorded maximum to match. A failed exchange reloads
        // `seen`, so the loop ends when this thread has stored its value or another has stored one
        // at least as high. Two overlapping blocks would leave 2 here.
        const int now = ++inside;
        int seen = mostInside.load();
        while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
        }
        pause->lock();  // a point where another thread may run
        pause->unlock();
        // Leaving is counted before finishing, so once `finished` reaches 100 no block is still
        // inside and none touches `inside` or `mostInside` again.
        --inside;
        ++finished;
    };
    std::vector<std::shared_ptr<DispatchQueue>> producers;
    for (int producer = 0; producer < 4; ++producer) {
        producers.push_back(runtime().makeSerialQueue("corvane.test.producer-" + std::to_string(producer)));
        producers.back()->async([&, producer] {
            for (int index = 0; index < 25; ++index) {
                // Mixes both ways of submitting and shifts the pattern per producer: producer 0
                // syncs at 0, 3, 6 and so on, producer 1 at 2, 5, 8. Of the 100 blocks 34 go
                // through sync and 66 through async.
                if ((index + producer) % 3 == 0) {
                    target->sync(exclusiveWork);
                } else {
                    target->async(exclusiveWork);
                }
            }
        });
    }
    // Four producers with 25 blocks each make 100. The blocks refer to locals of this test, so it
    // must not return before the last one has finished.
    runUntil([&] { return finished.load() == 100; });
    EXPECT_EQ(mostInside.load(), 1);
}

TEST_P(RuntimeContract, ConcurrentQueueRunsUpToItsWidthAndNeverMore) {
    auto queue = runtime().makeConcurrentQueue("corvane.test.concurrent", 4);
    auto release = runtime().makeSemaphore();
    std::atomic<int> inside{0}, mostInside{0}, finished{0};
    for (int index = 0; index < 8; ++index) {
        queue->async([&] {
            const int now = ++inside;
            int seen = mostInside.load();
            while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
            }
            // Holds the block inside so that the others pile up behind it. Without this hold,
            // blocks could finish one by one and the width would never be reached.
            release->wait(10.0);
            --inside;
            ++finished;
        });
    }
    // Four of the eight blocks get in and stay, as nothing has been signalled yet. A narrower
    // queue would time out here; a wider one would leave 5 or more in `mostInside`.
    runUntil([&] { return inside.load() == 4; });
    // One signal per block, sent before the last four have begun to wait: the semaphore has to
    // keep the surplus for them.
    for (int index = 0; index < 8; ++index) release->signal();
    runUntil([&] { return finished.load() == 8; });
    EXPECT_EQ(mostInside.load(), 4);
}

TEST_P(RuntimeContract, DelayedWorkRunsInDeadlineOrderThenSubmissionOrder) {
    auto queue = runtime().makeSerialQueue("corvane.test.delayed");
    Locked<std::vector<std::string>> order(runtime().makeMutex("order"));
    // Deadlines 50 ms apart, so that a thread preempted between two
    // submissions cannot reorder them on a busy machine.
    const std::vector<std::pair<std::string, double>> submissions{
        {"c", 0.15}, {"a1", 0.05}, {"b1", 0.1}, {"b2", 0.1}, {"a2", 0.05}, {"d", 0.2},
    };
    // Submitted as c, a1, b1, b2, a2, d. The two 0.05 delays come first, then the two of 0.1, and
    // equal delays keep the order in which they were submitted, so a1 precedes a2 although b1 and
    // b2 were submitted between them.
    for (const auto& [name, delay] : submissions) {
        queue->asyncAfter(delay, [&, name] { order.withLock([&](auto& entries) { entries.push_back(name); }); });
    }
    runUntil([&] { return order.snapshot().size() == submissions.size(); });
    EXPECT_EQ(order.snapshot(), (std::vector<std::string>{"a1", "a2", "b1", "b2", "c", "d"}));
}

TEST_P(RuntimeContract, CancelledDelayedWorkNeverRuns) {
    auto queue = runtime().makeSerialQueue("corvane.test.cancel");
    std::atomic<bool> cancelledRan{false}, markerRan{false};
    // The queue is held busy until the handle is cancelled, so the work
    // cannot start first however late this thread gets there.
    auto gate = runtime().makeSemaphore();
    queue->async([&] { gate->wait(10.0); });
    auto handle = queue->asyncAfter(0.01, [&] { cancelledRan = true; });
    // Due 0.02 after the cancelled work on the same serial queue, so once the marker has run, the
    // other block's turn has passed and its absence means something.
    queue->asyncAfter(0.03, [&] { markerRan = true; });
    handle->cancel();
    gate->signal();
    // Cancelling a second time, now with the queue running again, has to be harmless and leave the
    // handle cancelled.
    handle->cancel();
    EXPECT_TRUE(handle->isCancelled());
    runUntil([&] { return markerRan.load(); });
    EXPECT_FALSE(cancelledRan.load());
}

TEST_P(RuntimeContract, RepeatingTimerRunsUntilCancelled) {
    auto queue = runtime().makeSerialQueue("corvane.test.timer");
    std::atomic<int> firings{0};
    std::atomic<bool> markerRan{false};
    std::shared_ptr<WorkHandle> timer;
    auto timerMutex = runtime().makeMutex("timer-slot");
    // Held until `timer` is assigned. On real threads the timer may fire before
    // scheduleRepeatingTimer has returned its handle to this thread, and the third firing reads
    // that handle.
    timerMutex->lock();
    timer = runtime().scheduleRepeatingTimer(queue, 0.01, 0.01, [&] {
        // The timer is cancelled from inside its own firing. The marker follows 0.05 later, room
        // for about five more intervals of 0.01, and any firing in that time would still raise the
        // count above 3.
        if (++firings == 3) {
            std::lock_guard<Mutex> guard(*timerMutex);
            timer->cancel();
            queue->asyncAfter(0.05, [&] { markerRan = true; });
        }
    });
    timerMutex->unlock();
    runUntil([&] { return markerRan.load(); });
    EXPECT_EQ(firings.load(), 3);
}

TEST_P(RuntimeContract, SemaphoreWaitReturnsFalseAfterItsTimeOutAndTrueWhenSignalled) {
    auto semaphore = runtime().makeSemaphore();
    const double start = runtime().uptime();
    // Nothing signals yet, so the wait has to last its whole time-out; returning false early would
    // fail the check on the elapsed time.
    EXPECT_FALSE(semaphore->wait(0.05));
    EXPECT_GE(runtime().uptime() - start, 0.05);

    auto queue = runtime().makeSerialQueue("corvane.test.signal");
    const double signalWaitStart = runtime().uptime();
    queue->asyncAfter(0.02, [&] { semaphore->signal(); });
    EXPECT_TRUE(semaphore->wait(10.0));
    // The lower bound shows that the wait did not return before the signal was due, the upper one
    // that the signal ended it and not the time-out.
    EXPECT_GE(runtime().uptime() - signalWaitStart, 0.02);
    EXPECT_LT(runtime().uptime() - signalWaitStart, 10.0);
}

TEST_P(RuntimeContract, SyncReturnsTheResultAndPassesExceptionsToTheCaller) {
    auto queue = runtime().makeSerialQueue("corvane.test.sync");
    EXPECT_EQ(queue->syncResult([] { return 42; }), 42);
    // The block throws on the queue, yet the exception surfaces here in the caller. The next call
    // proves that the queue goes on working afterwards.
    EXPECT_THROW(queue->sync([] { throw std::runtime_error("refused"); }), std::runtime_error);
    EXPECT_EQ(queue->syncResult([] { return std::string("still serving"); }), "still serving");
}

TEST_P(RuntimeContract, QueuesKnowWhenTheyAreCurrentThroughNestedSyncs) {
    auto outer = runtime().makeSerialQueue("corvane.test.outer");
    auto inner = runtime().makeSerialQueue("corvane.test.inner");
    EXPECT_FALSE(outer->isCurrent());
    // The test body runs on the main thread, which counts as being on the main queue even while no
    // main loop is running.
    EXPECT_TRUE(runtime().mainQueue()->isCurrent());
    EXPECT_THROW(outer->assertCurrent("updateModel"), std::logic_error);

    std::atomic<bool> done{false};
    std::vector<bool> seen;
    outer->async([&] {
        seen.push_back(outer->isCurrent());
        seen.push_back(inner->isCurrent());
        // While `outer` waits in this sync, its block is still in progress, so both queues count
        // as current inside. The main queue does not, as the chain began with an async and not on
        // the main thread.
        inner->sync([&] {
            seen.push_back(outer->isCurrent());
            seen.push_back(inner->isCurrent());
            seen.push_back(runtime().mainQueue()->isCurrent());
        });
        // Set after the last push_back. `seen` is a plain vector, and the main thread reads it
        // only after it has seen this atomic flag.
        done = true;
    });
    runUntil([&] { return done.load(); });
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, true, false}));
}

TEST_P(RuntimeContract, MainQueueBlocksRunOnTheMainThreadOnlyInsideTheMainLoop) {
    std::atomic<bool> ran{false};
    runtime().mainQueue()->async([&] { ran = true; });
    // Submitting only queues the block: it must not run inside async, nor before this thread
    // enters the main loop.
    EXPECT_FALSE(ran.load());

    auto worker = runtime().makeSerialQueue("corvane.test.worker");
    // Minus one means no answer yet, which keeps "not run" apart from 0, "ran off the main
    // thread".
    std::atomic<int> syncAnswer{-1};
    // The worker blocks here until the main loop serves its block, so this completes only because
    // runUntil below runs that loop.
    worker->async([&] { syncAnswer = runtime().mainQueue()->syncResult([&] { return runtime().isMainThread() ? 1 : 0; }); });
    runUntil([&] { return ran.load() && syncAnswer.load() != -1; });
    EXPECT_EQ(syncAnswer.load(), 1);
    EXPECT_TRUE(runtime().isMainThread());
}

TEST_P(RuntimeContract, StopMainLoopFromAnotherQueueEndsTheMainLoop) {
    auto queue = runtime().makeSerialQueue("corvane.test.stopper");
    std::atomic<bool> mainBlockRan{false};
    runtime().mainQueue()->async([&] { mainBlockRan = true; });
    queue->asyncAfter(0.02, [&] { runtime().stopMainLoop(); });
    // Has no predicate or time limit, so it returns only because the queue asks it to stop; the
    // main block submitted earlier must have run by then.
    runtime().runMainLoop();
    EXPECT_TRUE(mainBlockRan.load());
}

TEST_P(RuntimeContract, RunLoopThreadRunsPerformedBlocksUntilStopped) {
    auto loop = runtime().makeRunLoop("corvane.test.tap");
    std::atomic<int> performed{0};
    // Starts true and is only ever cleared, so one block running off the loop is enough to fail
    // the check at the end.
    std::atomic<bool> onLoop{true};
    auto thread = runtime().startThread("corvane.test.tap-thread", QualityOfService::userInteractive, [&] { loop->run(); });
    // The new thread may not have entered run() yet, so blocks handed over before the loop is
    // running must be kept and not dropped.
    for (int index = 0; index < 3; ++index) {
        loop->perform([&] {
            if (!loop->isCurrent()) onLoop = false;
            ++performed;
        });
    }
    loop->wake();
    runUntil([&] { return performed.load() == 3; });
    EXPECT_FALSE(loop->isCurrent());
    loop->stop();
    // Once joined, the thread has left run(), so the isRunning() check below cannot race with a
    // loop that is still winding down.
    thread->join();
    EXPECT_TRUE(onLoop.load());
    EXPECT_FALSE(loop->isRunning());
    EXPECT_FALSE(thread->isCurrent());
}

// One misuse to provoke: `provoke` must throw a RuntimeFault on the calling thread, and its
// message must contain each string in `mentions`.
struct ImmediateFault {
    std::string name;
    std::function<void(Runtime&)> provoke;
    std::vector<std::string> mentions;
};

TEST_P(RuntimeContract, ProgrammingErrorsAreReportedAtOnceWithEverythingInvolved) {
    const std::vector<ImmediateFault> cases{
        {"sync onto the queue the block runs on",
         [](Runtime& runtime) {
             auto queue = runtime.makeSerialQueue("corvane.test.self");
             // The fault arises in the block on the queue and reaches the test through the outer
             // sync, which passes exceptions to its caller.
             queue->sync([&] { queue->sync([] {}); });
         },
         {"deadlock", "corvane.test.self"}},
        {"sync onto the main queue from the main thread", [](Runtime& runtime) { runtime.mainQueue()->sync([] {}); },
         {"deadlock", std::string(kMainQueueLabel)}},
        {"sync up the queue ranks",
         [](Runtime& runtime) {
             auto model = runtime.makeSerialQueue("corvane.layout");
             auto autotile = runtime.makeSerialQueue("corvane.autotile");
             // Neither queue is waiting for the other, so this would not hang; the order of the
             // two labels alone is refused.
             model->sync([&] { autotile->sync([] {}); });
         },
         {"corvane.layout", "corvane.autotile"}},
        {"outer transaction lock taken inside an inner one",
         [](Runtime& runtime) {
             auto frameWrite = runtime.makeMutex("corvane.frame-write");
             auto gate = runtime.makeMutex("corvane.explicit-operation-gate");
             // The guard gives the lock back while the fault unwinds, which matters because all
             // cases share one runtime and one thread.
             std::lock_guard<Mutex> inner(*frameWrite);
             std::lock_guard<Mutex> outer(*gate);
         },
         {"corvane.frame-write", "corvane.explicit-operation-gate"}},
        {"two component state locks nested",
         [](Runtime& runtime) {
             auto first = runtime.makeMutex("corvane.test.first-state");
             auto second = runtime.makeMutex("corvane.test.second-state");
             // No other thread wants either mutex: holding one while taking the other is itself
             // the fault.
             std::lock_guard<Mutex> a(*first);
             std::lock_guard<Mutex> b(*second);
         },
         {"corvane.test.first-state", "corvane.test.second-state"}},
        {"plain mutex taken again by its holder",
         [](Runtime& runtime) {
             auto mutex = runtime.makeMutex("corvane.test.plain");
             std::lock_guard<Mutex> a(*mutex);
             mutex->lock();
         },
         {"corvane.test.plain"}},
        {"waiting while a state lock is held",
         [](Runtime& runtime) {
             StateLocked<int> record(0, "window-title");
             // With an initial count of 1 the wait would return at once, so it is refused for the
             // held lock and not because it would block.
             auto semaphore = runtime.makeSemaphore(1);
             record.withLock([&](int&) { semaphore->wait(); });
         },
         {"window-title", "semaphore"}},
    };
    for (const ImmediateFault& fault : cases) {
        SCOPED_TRACE(fault.name);
        try {
            fault.provoke(runtime());
            ADD_FAILURE() << "no fault reported";
        } catch (const RuntimeFault& error) {
            for (const std::string& mention : fault.mentions) EXPECT_NE(std::string(error.what()).find(mention), std::string::npos) << error.what();
        }
    }
}

TEST_P(RuntimeContract, StateLocksReleasedOutOfOrderStopCountingAsHeld) {
    auto semaphore = runtime().makeSemaphore(1);
    {
        StateLock title("window-title");
        StateLock frame("window-frame");
        title.lock();
        frame.lock();
        // The lock taken first goes first, leaving only "window-frame" held. The fault must name
        // that one, not the one already released.
        title.unlock();
        try {
            semaphore->wait();
            ADD_FAILURE() << "a wait under a held state lock was allowed";
        } catch (const RuntimeFault& error) {
            EXPECT_NE(std::string(error.what()).find("window-frame"), std::string::npos) << error.what();
        }
        frame.unlock();
    }
    EXPECT_EQ(StateLock::heldByCurrentThread(), 0);
    // The refused wait must have left the semaphore's single count alone, or this one would never
    // return.
    EXPECT_NO_THROW(semaphore->wait());
}

// Deep nesting counts every lock, and releasing the outer ones first leaves
// the right innermost name.
TEST(StateLockNesting, CountsEveryHeldLockHoweverDeepAndInWhateverOrderReleased) {
    std::vector<std::unique_ptr<StateLock>> locks;
    for (int index = 0; index < 40; ++index) locks.push_back(std::make_unique<StateLock>("lock-" + std::to_string(index)));
    for (auto& lock : locks) lock->lock();
    EXPECT_EQ(StateLock::heldByCurrentThread(), 40);
    // Releases the five outermost locks, 0 to 4, while 35 inner ones stay held.
    for (int index = 0; index < 5; ++index) locks[static_cast<std::size_t>(index)]->unlock();
    EXPECT_EQ(StateLock::heldByCurrentThread(), 35);
    for (int index = 39; index >= 5; --index) {
        locks[static_cast<std::size_t>(index)]->unlock();
        // Locks 5 to 29 are left at this point, so the innermost is lock-29.
        if (index == 30) {
            EXPECT_EQ(*StateLock::innermostHeldName(), "lock-29");
        }
    }
    EXPECT_EQ(StateLock::heldByCurrentThread(), 0);
    EXPECT_EQ(StateLock::innermostHeldName(), nullptr);
}

// Real threads fighting over one state lock: every increment of the plain
// counter is made alone, and a waiter put to sleep is always woken (a lost
// wake-up would hang the join), try_lock included.
TEST(StateLockContention, ThreadsTakeTurnsAndSleepersAreWoken) {
    StateLock lock("contended");
    long counter = 0;
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < kRounds; ++round) {
                // One thread goes through try_lock on every other round and falls back to lock(),
                // so both ways of taking the lock meet real contention.
                if (thread == 0 && round % 2 == 0) {
                    if (!lock.try_lock()) lock.lock();
                } else {
                    lock.lock();
                }
                // The count belongs to the thread: it is 1 here however many other threads are
                // waiting for the same lock.
                EXPECT_EQ(StateLock::heldByCurrentThread(), 1);
                ++counter;
                lock.unlock();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Six threads of 20000 rounds make 120000; two increments overlapping on the plain long could
    // lose one.
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST_P(RuntimeContract, RecursiveMutexMayBeTakenAgainByItsHolder) {
    auto gate = runtime().makeRecursiveMutex("corvane.effect-application-gate");
    std::lock_guard<Mutex> outer(*gate);
    {
        std::lock_guard<Mutex> inner(*gate);
        EXPECT_TRUE(gate->isRecursive());
    }
    auto frameWrite = runtime().makeMutex("corvane.frame-write");
    // The outer hold on the gate is still in force, so this also shows that "corvane.frame-write"
    // may be taken inside it.
    EXPECT_TRUE(frameWrite->try_lock());
    frameWrite->unlock();
}

}  // namespace
}  // namespace corvane
