// Faults the deterministic runtime reports instead of hanging or passing
// silently, and how they reach the test.

#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Each test provokes a fault in a DeterministicRuntime and checks where it comes out: thrown as a
// RuntimeFault from a call the main thread makes, listed in faults(), or given to
// undeliveredFaultHandler while the runtime is destroyed. Most tests run a table of cases, where a
// case's function sets up the failing work and the test body then drives the runtime and inspects
// the outcome. expectMentions looks for each fragment separately and without stopping at a missing
// one, so a message may change its wording around the fragments, and one run shows all that are
// absent.
void expectMentions(const std::string& text, const std::vector<std::string>& mentions) {
    for (const std::string& mention : mentions) EXPECT_NE(text.find(mention), std::string::npos) << "missing \"" << mention << "\" in:\n" << text;
}

// A case whose provoke function itself blocks the main thread. The fault therefore has to be
// thrown out of provoke, and returning from it normally counts as a failure.
struct Deadlock {
    std::string name;
    std::function<void(DeterministicRuntime&, DispatchQueue& queue)> provoke;
    std::vector<std::string> mentions;
};

TEST(DeterministicFaults, DeadlockIsReportedNamingEachThreadAndWhatItWaitsFor) {
    const std::vector<Deadlock> cases{
        {"main thread waits on a semaphore nobody signals",
         [](DeterministicRuntime& runtime, DispatchQueue&) { runtime.makeSemaphore()->wait(); },
         {"deadlock", "corvane.main-thread: waits in semaphore wait"}},
        {"main thread syncs onto a queue whose block waits forever",
         [](DeterministicRuntime& runtime, DispatchQueue& queue) {
             // Copied into the block below, because the fault unwinds this function and its local
             // handle while the block may still be using the semaphore.
             auto never = runtime.makeSemaphore();
             queue.async([never] { never->wait(); });
             // The queue is serial, so this sync cannot start before the block ahead of it ends,
             // and that block never does. The main thread is stuck only through the worker, which
             // is why the report has to name both waits.
             queue.sync([] {});
         },
         {"corvane.main-thread: waits in sync onto \"corvane.test.a\" (running on corvane.test.a)", "corvane.test.a: waits in semaphore wait"}},
        {"cycle main thread -> queue -> main thread",
         [](DeterministicRuntime& runtime, DispatchQueue& queue) {
             // Runs on the queue's worker and needs the main thread, which by then waits in the
             // sync below for this very block to end. Neither side can take the first step.
             queue.async([&runtime] { runtime.mainQueue()->sync([] {}); });
             queue.sync([] {});
         },
         {"corvane.main-thread waits in sync onto \"corvane.test.a\"", "corvane.test.a waits in sync onto \"corvane.main-thread\""}},
        {"two threads that join each other",
         [](DeterministicRuntime& runtime, DispatchQueue&) {
             // Neither handle exists yet when the first thread's body is written, so the bodies
             // look each other up here when they run. Slot 1 must be filled before the first
             // thread reads it.
             auto slots = std::make_shared<std::vector<std::shared_ptr<Thread>>>();
             slots->push_back(runtime.startThread("corvane.test.t1", QualityOfService::utility, [slots] { (*slots)[1]->join(); }));
             slots->push_back(runtime.startThread("corvane.test.t2", QualityOfService::utility, [slots] { (*slots)[0]->join(); }));
             (*slots)[0]->join();
         },
         {"corvane.test.t1 waits in join thread \"corvane.test.t2\"", "corvane.test.t2 waits in join thread \"corvane.test.t1\""}},
        {"main loop that nothing can stop", [](DeterministicRuntime& runtime, DispatchQueue&) { runtime.runMainLoop(); },
         {"deadlock", "corvane.main-thread: waits in main loop until stopped"}},
        {"running until idle while a block waits for a signal that cannot come",
         [](DeterministicRuntime& runtime, DispatchQueue& queue) {
             // Here the main thread waits for nothing in particular. runUntilIdle has to tell a
             // queue with no work left from one whose block can never end, and throw for the
             // latter instead of returning.
             auto never = runtime.makeSemaphore();
             queue.async([never] { never->wait(); });
             runtime.runUntilIdle();
         },
         {"deadlock", "corvane.test.a: waits in semaphore wait"}},
    };
    for (const Deadlock& deadlock : cases) {
        SCOPED_TRACE(deadlock.name);
        // A fresh runtime for each case keeps one deadlock's faults out of the next case's count.
        // The seed is fixed, so each deadlock is met in one interleaving only.
        DeterministicRuntime runtime(deterministicTestOptions(3));
        auto queue = runtime.makeSerialQueue("corvane.test.a");
        try {
            deadlock.provoke(runtime, *queue);
            ADD_FAILURE() << "no deadlock reported";
        } catch (const RuntimeFault& fault) {
            expectMentions(fault.what(), deadlock.mentions);
        }
        // One deadlock is one fault, even where two or three threads are caught in it.
        EXPECT_EQ(runtime.faults().size(), 1u);
        // The threads caught in it were unwound: the queue serves again.
        bool served = false;
        queue->async([&] { served = true; });
        // The limit is virtual time. If the queue were still blocked, the call would return false
        // after one virtual second and fail the test instead of hanging it.
        EXPECT_TRUE(runtime.runMainLoopUntil([&] { return served; }, 1.0));
    }
}

// Unlike the deadlocks above, provoke only hands work to other threads and returns. The fault
// arises on a worker or a started thread and has to cross over to the main thread, which receives
// it inside runUntilIdle.
TEST(DeterministicFaults, FaultOnAnotherThreadReachesTheMainThreadAtItsNextWait) {
    struct Case {
        std::string name;
        // The queue is passed as a shared pointer so that a block can keep its own reference to it
        // after provoke has returned.
        std::function<void(DeterministicRuntime&, std::shared_ptr<DispatchQueue>)> provoke;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases{
        {"sync onto a queue already on the worker's stack",
         [](DeterministicRuntime& runtime, std::shared_ptr<DispatchQueue> queue) {
             auto other = runtime.makeSerialQueue("corvane.test.b");
             // The outer block occupies a, syncs onto b, and from there syncs onto a again, which
             // is free only once the outer block ends. The message gives the chain of queues and
             // the one thread carrying it, since a sync runs its block on the caller's thread.
             queue->async([queue, other] { other->sync([queue] { queue->sync([] {}); }); });
         },
         {"deadlock", "\"corvane.test.a\" -> \"corvane.test.b\"", "(on corvane.test.a)"}},
        {"locks taken against their ranks",
         [](DeterministicRuntime& runtime, std::shared_ptr<DispatchQueue> queue) {
             // The mutex names matter: the runtime finds the rank by name, here 400 for this one
             // and 200 for the next. Renaming either would take the case out of the rank check it
             // is about.
             auto frameWrite = runtime.makeMutex("corvane.frame-write");
             auto transaction = runtime.makeMutex("corvane.automatic-transaction");
             queue->async([frameWrite, transaction] {
                 std::lock_guard<Mutex> inner(*frameWrite);
                 // Asks for rank 200 while rank 400 is held, which is reported although no other
                 // thread wants either lock. The fault also leaves the block as an exception, yet
                 // the count below expects it to be recorded once, not once more for escaping.
                 std::lock_guard<Mutex> outer(*transaction);
             });
         },
         {"\"corvane.automatic-transaction\" (rank 200) while holding \"corvane.frame-write\" (rank 400)"}},
        {"an exception escaping a block",
         [](DeterministicRuntime&, std::shared_ptr<DispatchQueue> queue) {
             // A plain runtime_error, not a RuntimeFault. The test catches only RuntimeFault, so
             // the runtime has to wrap the exception and keep both its text and the queue's label.
             queue->async([] { throw std::runtime_error("window vanished"); });
         },
         {"\"corvane.test.a\"", "window vanished"}},
        {"an exception escaping a thread",
         [](DeterministicRuntime& runtime, std::shared_ptr<DispatchQueue>) {
             // Nobody keeps the thread's handle or joins it, so the report cannot depend on a
             // join.
             runtime.startThread("corvane.test.tap", QualityOfService::userInteractive, [] { throw std::runtime_error("tap refused"); });
         },
         {"corvane.test.tap", "tap refused"}},
    };
    // Once, under every interleaving: the main thread may take the fault
    // before the block it escapes from has ended.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        forEachSeed(500, [&](DeterministicRuntime& runtime, uint64_t) {
            auto queue = runtime.makeSerialQueue("corvane.test.a");
            testCase.provoke(runtime, queue);
            try {
                runtime.runUntilIdle();
                ADD_FAILURE() << "no fault reached the main thread";
            } catch (const RuntimeFault& fault) {
                expectMentions(fault.what(), testCase.mentions);
            }
            EXPECT_EQ(runtime.faults().size(), 1u);
            // A fault is delivered once. The second run must finish whatever the first one left
            // unfinished and must not throw the same fault again.
            EXPECT_NO_THROW(runtime.runUntilIdle());
        });
    }
}

TEST(DeterministicFaults, FaultInterruptsTheMainThreadWhereItWaits) {
    DeterministicRuntime runtime(deterministicTestOptions());
    // The queue's handle is a temporary that is gone after this statement, so the test also relies
    // on delayed work still running when the caller holds no reference to its queue.
    runtime.makeSerialQueue("corvane.test.a")->asyncAfter(1.0, [] { throw std::runtime_error("late failure"); });
    EXPECT_THROW(runtime.runMainLoopFor(10.0), RuntimeFault);
    // The clock stands at the moment of the failure, not at the 10.0 the loop was asked for: the
    // throw ends the wait at once instead of being held back until the loop's end.
    EXPECT_EQ(runtime.uptime(), 1.0);
}

// No thread is crossed here, as the block runs on the main thread inside the loop call. The
// exception still arrives as a RuntimeFault carrying the thread's label, so callers need to catch
// just one type.
TEST(DeterministicFaults, ExceptionEscapingAMainQueueBlockIsThrownFromTheMainLoop) {
    DeterministicRuntime runtime(deterministicTestOptions());
    runtime.mainQueue()->async([] { throw std::runtime_error("overlay failed"); });
    try {
        runtime.runMainLoopFor(1.0);
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeFault& fault) {
        expectMentions(fault.what(), {"corvane.main-thread", "overlay failed"});
    }
}

TEST(DeterministicFaults, FaultThatNeverReachedTheMainThreadGoesToTheHandlerAtDestruction) {
    // Declared outside the inner scope because the handler writes to it from the runtime's
    // destructor, and it is read only after that.
    std::vector<std::string> undelivered;
    {
        auto options = deterministicTestOptions();
        options.undeliveredFaultHandler = [&](const std::string& fault) { undelivered.push_back(fault); };
        DeterministicRuntime runtime(options);
        auto frameWrite = runtime.makeMutex("corvane.frame-write");
        auto gate = runtime.makeMutex("corvane.explicit-operation-gate");
        runtime.makeSerialQueue("corvane.test.a")->async([&] {
            try {
                std::lock_guard<Mutex> inner(*frameWrite);
                // The first fault: this lock may not be taken while frame-write is held. The block
                // catches the exception, but catching it does not take the fault off the runtime's
                // record.
                std::lock_guard<Mutex> outer(*gate);
            } catch (const std::exception&) {
                // Swallowed by the block, still recorded by the runtime.
            }
            throw std::runtime_error("second failure");
        });
        // One throw carries one fault. Two are recorded, the first is delivered here, and the
        // second is left for the handler, which is why exactly one entry containing "second
        // failure" is expected below.
        EXPECT_THROW(runtime.runUntilIdle(), RuntimeFault);
        EXPECT_EQ(runtime.faults().size(), 2u);
    }
    ASSERT_EQ(undelivered.size(), 1u);
    expectMentions(undelivered.front(), {"second failure"});
}

// The waiting block holds a lock that the test destroys before the runtime,
// as any component declared after its runtime is: the runtime must not
// resume or unwind that block once it goes.
TEST(DeterministicFaults, DestructionNeverResumesWaitingBlocksAndDropsWorkThatHasNotStarted) {
    // The flags outlive the runtime, since the question is whether its destructor sets them. They
    // are read only after the inner scope has closed.
    bool resumedAfterWait = false, droppedWorkRan = false, loopReturned = false;
    std::vector<std::string> undelivered;
    {
        auto options = deterministicTestOptions();
        options.undeliveredFaultHandler = [&](const std::string& fault) { undelivered.push_back(fault); };
        DeterministicRuntime runtime(options);
        auto never = runtime.makeSemaphore();
        // Declared after the runtime and captured by reference, so it is destroyed first.
        // Unwinding the waiting block later would make its guard unlock a mutex that no longer
        // exists.
        auto stateLock = runtime.makeMutex("corvane.test.component-state");
        runtime.makeSerialQueue("corvane.test.waiter")->async([&] {
            std::lock_guard<Mutex> guard(*stateLock);
            never->wait();
            resumedAfterWait = true;
        });
        auto loop = runtime.makeRunLoop("corvane.test.loop");
        // The thread keeps its own copy of the loop handle, while the flag is captured by
        // reference. Nothing ever stops the loop, so run() is still waiting when the runtime ends.
        runtime.startThread("corvane.test.loop-thread", QualityOfService::utility, [&, loop] {
            loop->run();
            loopReturned = true;
        });
        // Due at 5.0, but the runtime is driven only to 1.0, so this block is still pending at
        // destruction and has to be dropped, not run early.
        runtime.makeSerialQueue("corvane.test.later")->asyncAfter(5.0, [&] { droppedWorkRan = true; });
        runtime.runMainLoopFor(1.0);
        // The two waits are reported differently: a semaphore wait without a time-out needs a
        // signal that nobody will send, whereas a run loop with nothing to do is merely idle.
        expectMentions(runtime.threadReport(), {"corvane.test.waiter: waits in semaphore wait", "corvane.test.loop-thread: waits in idle"});
    }
    EXPECT_FALSE(resumedAfterWait);
    EXPECT_FALSE(droppedWorkRan);
    EXPECT_FALSE(loopReturned);
    // A single report for the whole runtime. Neither the dropped block nor the idle loop adds one
    // of its own.
    ASSERT_EQ(undelivered.size(), 1u);
    expectMentions(undelivered.front(), {"stuck", "corvane.test.waiter waits in semaphore wait"});
}

// The main queue's end, as the application's loop ends: what waits on it
// and what is given to it later never runs, a worker's sync onto it is told
// the runtime stopped instead of waiting for good, and the other queues go on.
TEST(DeterministicFaults, AClosedMainQueueRunsNothingMoreAndASyncOntoItIsAFault) {
    DeterministicRuntime runtime(deterministicTestOptions());
    bool queuedRan = false, delayedRan = false, laterRan = false, syncRan = false, toldTheRuntimeStopped = false, workerWentOn = false;
    runtime.mainQueue()->async([&] { queuedRan = true; });
    runtime.mainQueue()->asyncAfter(1.0, [&] { delayedRan = true; });
    auto worker = runtime.makeSerialQueue("corvane.test.worker");
    worker->async([&] {
        try {
            runtime.mainQueue()->sync([&] { syncRan = true; });
        } catch (const RuntimeFault& fault) {
            // The outcome is kept in a flag and checked on the main thread at the end. It tests
            // the message as well as the type, because other faults are RuntimeFaults too.
            toldTheRuntimeStopped = std::string(fault.what()).find("after the runtime stopped") != std::string::npos;
        }
        // In contrast to the sync, an async onto the closed queue must not throw. If it did,
        // workerWentOn would stay false.
        runtime.mainQueue()->async([&] { laterRan = true; });
        workerWentOn = true;
    });
    EXPECT_FALSE(runtime.mainQueue()->hasStopped());
    // Lets the worker run until it waits in its sync. advance does not serve the main queue, so
    // the blocks above stay queued and closing meets a sync already waiting, not one that has yet
    // to begin.
    runtime.advance(0);

    runtime.closeMainQueue();
    EXPECT_TRUE(runtime.mainQueue()->hasStopped());
    EXPECT_FALSE(worker->hasStopped());
    // True without a throw shows two things: the block delayed to 1.0 no longer counts as pending
    // work, and the fault the worker caught is not delivered to the main thread as well.
    EXPECT_TRUE(runtime.runUntilIdle());
    EXPECT_FALSE(queuedRan);
    EXPECT_FALSE(delayedRan);
    EXPECT_FALSE(syncRan);
    EXPECT_FALSE(laterRan);
    EXPECT_TRUE(toldTheRuntimeStopped);
    EXPECT_TRUE(workerWentOn);
}

// Only runUntilIdle runs into a thread that waits for good; whatever else
// drove the runtime, its end reports it.
TEST(DeterministicFaults, ThreadLeftWaitingForGoodIsReportedAtDestructionWhateverDroveTheRuntime) {
    struct Case {
        std::string name;
        // Each driver ends by itself after one virtual second and must return normally although
        // two threads are stuck. The report is expected only from the destructor.
        std::function<void(DeterministicRuntime&)> drive;
    };
    const std::vector<Case> cases{
        {"main loop for a while", [](DeterministicRuntime& runtime) { runtime.runMainLoopFor(1.0); }},
        {"virtual time advanced", [](DeterministicRuntime& runtime) { runtime.advance(1.0); }},
        {"main loop until a condition that never holds",
         [](DeterministicRuntime& runtime) { EXPECT_FALSE(runtime.runMainLoopUntil([] { return false; }, 1.0)); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> undelivered;
        {
            auto options = deterministicTestOptions();
            options.undeliveredFaultHandler = [&](const std::string& fault) { undelivered.push_back(fault); };
            DeterministicRuntime runtime(options);
            auto never = runtime.makeSemaphore();
            auto lock = runtime.makeMutex("corvane.test.held-for-good");
            auto stuck = runtime.makeSerialQueue("corvane.test.stuck");
            auto blocked = runtime.makeSerialQueue("corvane.test.blocked");
            // Waits that end on their own or need only new work are fine.
            auto patient = runtime.makeSerialQueue("corvane.test.patient");
            auto idle = runtime.makeSerialQueue("corvane.test.idle");
            stuck->async([never, lock, blocked] {
                std::lock_guard<Mutex> guard(*lock);
                // Submitted while the lock is held, so the second queue cannot get it first. It
                // then waits for a lock whose holder waits for good, and both threads have to
                // appear in the report.
                blocked->async([lock] { std::lock_guard<Mutex> inner(*lock); });
                never->wait();
            });
            // This wait has a time-out of 60 virtual seconds and the drivers stop after one, so it
            // is still going on at destruction. It would end by itself and is therefore not stuck.
            patient->async([never] { never->wait(60.0); });
            idle->async([] {});
            testCase.drive(runtime);
        }
        ASSERT_EQ(undelivered.size(), 1u);
        expectMentions(undelivered.front(),
                       {"stuck", "corvane.test.stuck waits in semaphore wait", "corvane.test.blocked waits in lock \"corvane.test.held-for-good\""});
        // Two different texts cannot begin at the same position, so the results are equal only if
        // both are npos. One comparison thus checks that neither queue is reported.
        EXPECT_EQ(undelivered.front().find("corvane.test.patient waits"), undelivered.front().find("corvane.test.idle waits"));
    }
}

TEST(DeterministicFaults, RunningUntilIdleWhileTimeMovesOnForeverIsReportedAsARunaway) {
    struct Case {
        std::string name;
        // Starts work that always leaves a next deadline. No thread is blocked for good, so
        // deadlock detection has nothing to find and a different limit has to end the run.
        std::function<void(DeterministicRuntime&, std::shared_ptr<DispatchQueue>)> start;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases{
        {"a repeating timer",
         [](DeterministicRuntime& runtime, std::shared_ptr<DispatchQueue> queue) { runtime.scheduleRepeatingTimer(queue, 1.0, 1.0, [] {}); },
         {"runaway", "\"corvane.test.poller\""}},
        {"a loop that sleeps",
         [](DeterministicRuntime& runtime, std::shared_ptr<DispatchQueue> queue) {
             queue->async([&runtime] {
                 // Each sleep ends and the next begins half a virtual second later, so the block
                 // is always waiting for a time that will come and the queue never becomes idle.
                 for (;;) runtime.sleep(0.5);
             });
         },
         {"runaway", "corvane.test.poller: waits in sleep"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> undelivered;
        auto options = deterministicTestOptions();
        options.undeliveredFaultHandler = [&](const std::string& fault) { undelivered.push_back(fault); };
        DeterministicRuntime runtime(options);
        auto queue = runtime.makeSerialQueue("corvane.test.poller");
        testCase.start(runtime, queue);
        try {
            // Called without a horizon, this would follow the deadlines 1.0, 2.0, 3.0 and so on
            // without end. The runtime has to give up by itself and name the timer's queue or the
            // sleeping thread.
            runtime.runUntilIdle();
            ADD_FAILURE() << "running until idle returned";
        } catch (const RuntimeFault& fault) {
            expectMentions(fault.what(), testCase.mentions);
        }
        // A horizon still ends it as before.
        EXPECT_FALSE(runtime.runUntilIdle(10.0));
    }
}

TEST(DeterministicFaults, SemaphoreWaitUpTheQueueRanksIsReported) {
    DeterministicRuntime runtime(deterministicTestOptions());
    // Queue labels carry ranks just as mutex names do, so these two have to be labels the runtime
    // has ranks for.
    auto layout = runtime.makeSerialQueue("corvane.layout");
    auto focus = runtime.makeSerialQueue("corvane.focus-transition");

    // The model queue waiting for the focus queue goes down the ranks.
    auto done = runtime.makeSemaphore();
    layout->async([done, focus] {
        focus->async([done] { done->signal(); });
        // The wait is judged by which queue sends the signal. This one comes from the focus queue,
        // the permitted direction, so the run ends idle and without a fault.
        done->wait();
    });
    EXPECT_TRUE(runtime.runUntilIdle());

    // The model queue waiting for a main-queue block goes up them.
    auto answered = runtime.makeSemaphore();
    layout->async([&runtime, answered] {
        runtime.mainQueue()->async([answered] { answered->signal(); });
        // The signal does arrive, so this run would not hang. What is reported is the direction of
        // the wait, which could deadlock if the main thread were waiting for the layout queue at
        // the same time.
        answered->wait();
    });
    try {
        runtime.runUntilIdle();
        ADD_FAILURE() << "no fault";
    } catch (const RuntimeFault& fault) {
        expectMentions(fault.what(),
                       {"queue rank violation", "semaphore wait on \"corvane.layout\"", "signal from \"corvane.main-thread\"", "(on corvane.layout)"});
    }

    // A wait that gives up after its time-out cannot deadlock, so it may
    // let the main queue run first.
    auto drained = runtime.makeSemaphore();
    bool inTime = false;
    layout->async([&runtime, &inTime, drained] {
        runtime.mainQueue()->async([drained] { drained->signal(); });
        // The same direction as the faulty wait above, but bounded. The main block can run at once
        // and virtual time does not move while something can run, so the signal comes before 0.25
        // is up and the result is true.
        inTime = drained->waitGivingUpAfter(0.25);
    });
    EXPECT_TRUE(runtime.runUntilIdle());
    EXPECT_TRUE(inTime);

    // The test's own code on the main thread runs on no queue.
    auto released = runtime.makeSemaphore();
    layout->async([released] { released->wait(); });
    // Brings the layout block to its wait before the signal is sent. Otherwise the semaphore might
    // already be signalled when the block reaches it, and no wait would be tested.
    runtime.advance(0);
    released->signal();
    EXPECT_TRUE(runtime.runUntilIdle());
}

TEST(DeterministicFaultsDeathTest, FaultNeverReceivedEndsTheProcessWhenNoHandlerIsGiven) {
    // The threadsafe style starts the test program anew for the child process instead of only
    // forking, which matters because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The runtime is built with default options, so no handler is set. advance(0) gets the block
    // into its wait and does not throw, and the process is expected to end in the destructor, at
    // the closing brace of the statement.
    EXPECT_DEATH(
        {
            DeterministicRuntime runtime;
            auto never = runtime.makeSemaphore();
            auto queue = runtime.makeSerialQueue("corvane.test.a");
            queue->async([never] { never->wait(); });
            runtime.advance(0);
        },
        "never delivered to the main thread: stuck");
}

}  // namespace
}  // namespace corvane
