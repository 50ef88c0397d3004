// What only the production runtime does: the standard-error log, logging
// what it cannot throw to anyone, the turns of the main loop, and the ends
// of queues and of the runtime itself while work still runs.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/dispatch/ProductionTimers.hpp"
#include "CorvanePlatform/dispatch/StandardErrorSystemLog.hpp"
#include "Support/RecordingSystemLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvane {
namespace {

LogEntry entry(LogLevel level, std::string category, std::string message, double uptime) {
    LogEntry result;
    result.subsystem = std::string(kLogSubsystem);
    result.category = std::move(category);
    result.level = level;
    result.message = std::move(message);
    result.uptime = uptime;
    return result;
}

TEST(StandardErrorLog, FormatsOneLinePerEntryWithUptimeSubsystemCategoryAndLevel) {
    struct Case {
        std::string name;
        LogEntry entry;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a private message is written as it is", entry(LogLevel::notice, "app", "Corvane started.", 12.5),
         "12.500000 com.halvorne.corvane app notice: Corvane started.\n"},
        {"every level by its name", entry(LogLevel::fault, "layout", "[layout] Lost the model.", 0.0000004),
         "0.000000 com.halvorne.corvane layout fault: [layout] Lost the model.\n"},
        {"line breaks and tabs of another application's title stay on one line", entry(LogLevel::debug, "autotile", "a\nb\tc\rd", 1),
         "1.000000 com.halvorne.corvane autotile debug: a\\nb\\tc\\rd\n"},
        {"terminal control characters are escaped", entry(LogLevel::error, "hotkey", std::string("x\x1b[2Jy\x7f", 7), 2),
         "2.000000 com.halvorne.corvane hotkey error: x\\u{1B}[2Jy\\u{7F}\n"},
        {"text beyond ASCII passes through", entry(LogLevel::info, "menu", "Fenêtre ✓", 3), "3.000000 com.halvorne.corvane menu info: Fenêtre ✓\n"},
        {"bytes that are not UTF-8 are replaced, so the log stays text", entry(LogLevel::info, "app", "caf\xE9 \xC0\xAF\x1B", 4),
         "4.000000 com.halvorne.corvane app info: caf\uFFFD \uFFFD\uFFFD\\u{1B}\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(formatLogLine(testCase.entry), testCase.expected);
    }
}

TEST(StandardErrorLog, WritesEntriesFromItsMinimumLevelUp) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        StandardErrorSystemLog log(LogLevel::info, pipeEnds[1]);
        EXPECT_FALSE(log.writes(LogLevel::debug));
        EXPECT_TRUE(log.writes(LogLevel::info));
        log.write(entry(LogLevel::debug, "app", "uptime=1.000000 trace event=hidden", 1));
        log.write(entry(LogLevel::info, "app", "shown", 2));
        log.write(entry(LogLevel::fault, "app", "also shown", 3));
    }
    close(pipeEnds[1]);
    std::string written;
    char buffer[256];
    for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<size_t>(count));
    close(pipeEnds[0]);
    EXPECT_EQ(written, "2.000000 com.halvorne.corvane app info: shown\n3.000000 com.halvorne.corvane app fault: also shown\n");
}

// How often the threads of this process with the given name (the first 15
// characters of their queue's label) went to sleep
// and were woken: their voluntary context switches.
long wakeUpsOfThreadsNamed(const std::string& name) {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string threadName;
        std::getline(std::ifstream(task.path() / "comm"), threadName);
        if (threadName != name) continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            const std::string key = "voluntary_ctxt_switches:";
            if (line.starts_with(key)) total += std::stol(line.substr(key.size()));
        }
    }
    return total;
}

TEST(ProductionRuntime, ABlockGivenToAnIdleConcurrentQueueWakesOneWorkerNotAll) {
    // Waking every idle worker for every block made a burst of small reads
    // cost the width of the queue in wake-ups each.
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    auto queue = runtime.makeConcurrentQueue("corvane.test.idle", 4);
    auto done = runtime.makeSemaphore();
    const auto runOneBlock = [&] {
        queue->async([&] { done->signal(); });
        ASSERT_TRUE(done->wait(5.0));
    };
    runOneBlock();
    const long before = wakeUpsOfThreadsNamed("corvane.test.id");
    constexpr int kBlocks = 200;
    for (int block = 0; block < kBlocks; ++block) runOneBlock();
    const long wakeUps = wakeUpsOfThreadsNamed("corvane.test.id") - before;
    // One wake-up a block, and on a busy machine a few more where the woken
    // worker meets a held lock; four woken workers a block make 4 or more.
    EXPECT_LT(wakeUps, 3 * kBlocks) << "four idle workers woken for each block would make about " << 4 * kBlocks;
}

TEST(ProductionRuntime, RepeatingTimersFireOnTheMultiplesOfTheirIntervalSoThatTheyShareWakeUps) {
    struct Case {
        std::string name;
        double fired, interval, now, expected;
    };
    const std::vector<Case> cases{
        {"on a multiple, the next one", 6.0, 3.0, 6.001, 9.0},
        {"a first firing early in a period steps onto the grid early", 0.1, 3.0, 0.1, 3.0},
        {"a first firing just short of a multiple does not fire again at once", 2.99, 3.0, 2.99, 6.0},
        {"a multiple computed a little short is still that multiple", 5.999999999, 3.0, 6.0, 9.0},
        {"after a stall, the next multiple after now", 3.0, 3.0, 10.5, 12.0},
        {"a 2 s timer meets a 3 s one at 6 s", 4.0, 2.0, 4.0, 6.0},
        {"and the 3 s one meets it there", 3.2, 3.0, 3.2, 6.0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(production::TimerThread::nextRepeatingDeadline(testCase.fired, testCase.interval, testCase.now), testCase.expected);
    }
}

TEST(ProductionRuntime, DelayedWorkLaterThanTheNextDeadlineOrCancelledDoesNotWakeTheTimerThread) {
    // Each block scheduled used to wake the timer thread to look again at
    // its earliest deadline, though almost all come after it; and it woke at
    // the deadline of a timer already cancelled.
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    auto queue = runtime.makeSerialQueue("corvane.test.timers");
    auto fired = runtime.makeSemaphore();
    const auto nearest = queue->asyncAfter(60, [] {});
    // Lets the thread start and go to sleep on the first deadline.
    queue->asyncAfter(0, [&] { fired->signal(); });
    ASSERT_TRUE(fired->wait(5.0));
    const long before = wakeUpsOfThreadsNamed("corvane.timers");
    constexpr int kLaterBlocks = 200;
    for (int block = 0; block < kLaterBlocks; ++block) queue->asyncAfter(120 + block, [] {});
    // Cancelled well before they are due, however slowly a loaded machine
    // or a sanitizer runs this loop: a deadline that passed before its
    // cancel would rightly wake the thread.
    constexpr double kCancelledFrom = 0.5;
    std::vector<std::shared_ptr<WorkHandle>> cancelled;
    for (int block = 0; block < kLaterBlocks; ++block) cancelled.push_back(queue->asyncAfter(kCancelledFrom + 0.001 * block, [] {}));
    for (const auto& handle : cancelled) handle->cancel();
    // Something due after the cancelled deadlines still fires.
    queue->asyncAfter(kCancelledFrom + 0.001 * kLaterBlocks + 0.1, [&] { fired->signal(); });
    ASSERT_TRUE(fired->wait(5.0));
    const long wakeUps = wakeUpsOfThreadsNamed("corvane.timers") - before;
    EXPECT_LT(wakeUps, 20) << "one wake-up per block scheduled would make about " << 2 * kLaterBlocks;
    nearest->cancel();
}

// A burst scheduled at once, latest first: its blocks still fire earliest
// first while the timers' storage shrinks behind them. A deadline is only
// known to lie between the clock read before its block was scheduled and
// the one after (a loaded machine or a sanitizer can stall a thread between
// the two for longer than the millisecond between two deadlines), so only
// blocks whose deadlines are known to be in order must fire in that order.
TEST(ProductionRuntime, ABurstOfDelayedWorkFiresInDeadlineOrder) {
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    auto queue = runtime.makeSerialQueue("corvane.test.timer-burst");
    auto done = runtime.makeSemaphore();
    constexpr int kBlocks = 400;
    struct Deadline {
        double earliest = 0;
        double latest = 0;
    };
    std::vector<Deadline> deadlines(kBlocks);
    std::vector<int> fired;
    for (int block = kBlocks - 1; block >= 0; --block) {
        const double delay = 0.2 + 0.001 * block;
        const double before = runtime.uptime();
        queue->asyncAfter(delay, [&, block] {
            fired.push_back(block);
            if (fired.size() == kBlocks) done->signal();
        });
        deadlines[static_cast<std::size_t>(block)] = {before + delay, runtime.uptime() + delay};
    }
    ASSERT_TRUE(done->wait(10.0));
    for (std::size_t first = 0; first < fired.size(); ++first) {
        for (std::size_t later = first + 1; later < fired.size(); ++later) {
            const Deadline& firedFirst = deadlines[static_cast<std::size_t>(fired[first])];
            const Deadline& firedLater = deadlines[static_cast<std::size_t>(fired[later])];
            ASSERT_FALSE(firedLater.latest < firedFirst.earliest) << "block " << fired[later] << " was due before block " << fired[first];
        }
    }
}

TEST(ProductionRuntime, ExceptionEscapingABlockIsLoggedAsAFaultAndTheQueueGoesOn) {
    auto log = std::make_shared<RecordingSystemLog>();
    ProductionRuntime runtime(ProductionRuntime::Options{log});
    auto queue = runtime.makeSerialQueue("corvane.test.failing");
    queue->async([] { throw std::runtime_error("window vanished"); });
    EXPECT_EQ(queue->syncResult([] { return 7; }), 7);
    ASSERT_EQ(log->entries().size(), 1u);
    const LogEntry logged = log->entries().front();
    EXPECT_EQ(logged.level, LogLevel::fault);
    EXPECT_EQ(logged.category, "runtime");
    EXPECT_NE(logged.message.find("\"corvane.test.failing\""), std::string::npos) << logged.message;
    EXPECT_NE(logged.message.find("window vanished"), std::string::npos) << logged.message;
}

TEST(ProductionRuntime, LoggerWritesTheEntryWithTheRuntimeUptime) {
    auto log = std::make_shared<RecordingSystemLog>();
    ProductionRuntime runtime(ProductionRuntime::Options{log});
    const double before = runtime.uptime();
    Logger(runtime, "app").notice("Corvane started.");
    ASSERT_EQ(log->entries().size(), 1u);
    const LogEntry logged = log->entries().front();
    EXPECT_EQ(logged.subsystem, "com.halvorne.corvane");
    EXPECT_EQ(logged.category, "app");
    EXPECT_EQ(logged.level, LogLevel::notice);
    EXPECT_EQ(logged.message, "Corvane started.");
    EXPECT_TRUE(logged.isPrivate);
    EXPECT_GE(logged.uptime, before);
    EXPECT_LE(logged.uptime, runtime.uptime());
}

TEST(ProductionRuntime, MainLoopTurnsBeginWithWakeUpAndEndBeforeSleeping) {
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    std::vector<std::string> seen;
    runtime.mainRunLoopObservers().addObserver(RunLoopActivity::afterWaiting, 0, [&] { seen.push_back("wake"); });
    runtime.mainRunLoopObservers().addObserver(RunLoopActivity::beforeWaiting, 0, [&] { seen.push_back("sleep"); });
    runtime.mainQueue()->async([&] { seen.push_back("first"); });
    runtime.mainQueue()->async([&] {
        seen.push_back("second");
        runtime.stopMainLoop();
    });
    runtime.runMainLoop();
    // Blocks already waiting run in one turn; the loop says it goes to sleep
    // before every wait, the first included.
    EXPECT_EQ(seen, (std::vector<std::string>{"sleep", "wake", "first", "second", "sleep"}));
}

std::string currentThreadName() {
    std::string name;
    std::getline(std::ifstream("/proc/thread-self/comm"), name);
    return name;
}

// A thread settles its memory once it has nothing more to do, on itself
// (the allocator's cache it may empty is that thread's): a queue's worker
// when it is about to sleep, after a burst's last block and not between its
// blocks; the timer thread after firing; the main thread whenever its loop
// goes to sleep.
TEST(ProductionRuntime, AThreadSettlesItsMemoryOnItselfBeforeItSleeps) {
    struct Settle {
        std::thread::id thread;
        std::string threadName;
        int blocksRunBefore = 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Settle> settles;
    int blocksRun = 0;
    std::thread::id blockThread;
    bool allPosted = false;
    ProductionRuntime runtime(ProductionRuntime::Options{.systemLog = std::make_shared<RecordingSystemLog>(), .settleMemoryBeforeSleeping = [&] {
        const std::string name = currentThreadName();
        std::lock_guard<std::mutex> guard(mutex);
        settles.push_back({std::this_thread::get_id(), name, blocksRun});
        changed.notify_all();
    }});
    const auto locked = [&](const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return condition();
    };
    const auto waitFor = [&](const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), condition);
    };
    const auto settlesOn = [&](const std::string& threadName) {
        return std::count_if(settles.begin(), settles.end(), [&](const Settle& settle) { return settle.threadName == threadName; });
    };
    // Every block of a burst waits until the whole burst is posted, so that
    // the queue cannot run dry in the middle of it.
    const auto block = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return allPosted; });
        ++blocksRun;
        blockThread = std::this_thread::get_id();
        changed.notify_all();
    };
    const auto setPosted = [&](bool posted) {
        std::lock_guard<std::mutex> guard(mutex);
        allPosted = posted;
        changed.notify_all();
    };

    const auto queue = runtime.makeSerialQueue("corvane.test.settle");
    setPosted(false);
    for (int index = 0; index < 40; ++index) queue->async(block);
    setPosted(true);
    ASSERT_TRUE(waitFor([&] { return settlesOn("corvane.test.se") > 0; }));
    EXPECT_TRUE(locked([&] { return settles.size() == 1 && settles[0].thread == blockThread && settles[0].blocksRunBefore == 40; }));
    // One block at a time, the queue running dry after each.
    for (int index = 1; index <= 3; ++index) {
        queue->async(block);
        ASSERT_TRUE(waitFor([&] { return settles.size() == static_cast<std::size_t>(1 + index); }));
        EXPECT_TRUE(locked([&] { return settles.back().blocksRunBefore == 40 + index && settles.back().thread == blockThread; }));
    }

    // The timer thread, after each firing, before it sleeps again.
    queue->asyncAfter(0.01, block);
    queue->asyncAfter(0.2, block);
    ASSERT_TRUE(waitFor([&] { return blocksRun == 45; }));
    EXPECT_TRUE(waitFor([&] { return settlesOn("corvane.timers") >= 2; }));

    // The main loop sleeps before its first turn and after its blocks.
    {
        std::lock_guard<std::mutex> guard(mutex);
        settles.clear();
        blocksRun = 0;
    }
    for (int index = 0; index < 3; ++index) runtime.mainQueue()->async(block);
    runtime.mainQueue()->async([&] { runtime.stopMainLoop(); });
    runtime.runMainLoop();
    std::vector<Settle> onMain;
    {
        std::lock_guard<std::mutex> guard(mutex);
        std::copy_if(settles.begin(), settles.end(), std::back_inserter(onMain),
                     [](const Settle& settle) { return settle.thread == std::this_thread::get_id(); });
    }
    ASSERT_EQ(onMain.size(), 2u);
    EXPECT_EQ(onMain[0].blocksRunBefore, 0);
    EXPECT_EQ(onMain[1].blocksRunBefore, 3);
}

// Whether the thread `tid` of this process sleeps (blocked in a wait).
bool threadSleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto afterName = line.rfind(')');
    return afterName != std::string::npos && afterName + 2 < line.size() && line[afterName + 2] == 'S';
}

// A caller of sync waiting at the front when the worker's block ends runs its
// block itself: the worker has nothing it can start and sleeps, so it
// settles then, not only when the queue is empty.
TEST(ProductionRuntime, AWorkerSettlesBeforeSleepingWhileACallerOfSyncHoldsTheFront) {
    std::atomic<int> workerSettles{0};
    ProductionRuntime runtime(ProductionRuntime::Options{.systemLog = std::make_shared<RecordingSystemLog>(), .settleMemoryBeforeSleeping = [&] {
        if (currentThreadName() == "corvane.test.sy") ++workerSettles;
    }});
    const auto queue = runtime.makeSerialQueue("corvane.test.sync-front");
    std::atomic<pid_t> callerThread{0};
    auto callerStarted = runtime.makeSemaphore();
    auto blockDone = runtime.makeSemaphore();
    std::thread caller;
    queue->async([&] {
        caller = std::thread([&] {
            callerThread = gettid();
            callerStarted->signal();
            queue->sync([] {});
        });
        ASSERT_TRUE(callerStarted->wait(5.0));
        // The caller sleeps once its turn is queued behind this block.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!threadSleeps(callerThread) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        blockDone->signal();
    });
    ASSERT_TRUE(blockDone->wait(5.0));
    caller.join();
    queue->sync([] {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (workerSettles == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(workerSettles, 1);
}

// The worker of a queue whose last reference its own block drops outlives
// the queue: it must end without touching it (AddressSanitizer and
// ThreadSanitizer builds report it otherwise).
TEST(ProductionRuntime, QueueReleasedByItsOwnBlockLetsItsWorkerEndWithoutTouchingIt) {
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    auto workerEnded = runtime.makeSemaphore();
    auto owner = std::make_shared<std::shared_ptr<DispatchQueue>>(runtime.makeSerialQueue("corvane.test.self-released"));
    (*owner)->async([owner, workerEnded] {
        // Signals once the worker thread has left its loop and ends.
        struct ThreadEnd {
            std::shared_ptr<Semaphore> signalled;
            ~ThreadEnd() {
                if (signalled) signalled->signal();
            }
        };
        thread_local ThreadEnd threadEnd;
        threadEnd.signalled = workerEnded;
        owner->reset();
    });
    owner.reset();
    EXPECT_TRUE(workerEnded->wait(10.0));
}

// Such a worker still runs its block, and then its thread's exit handlers:
// the runtime's end waits for both, or a library's per-thread state (the TLS
// library's, for one) is still held by a thread that has not finished when
// the process ends, and a leak check reports it.
TEST(ProductionRuntime, AWorkerReleasedByItsOwnBlockHasEndedOnceTheRuntimeIsGone) {
    static std::atomic<bool> threadEnded{false};
    threadEnded = false;
    {
        ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
        auto released = runtime.makeSemaphore();
        auto mayEnd = runtime.makeSemaphore();
        auto owner = std::make_shared<std::shared_ptr<DispatchQueue>>(runtime.makeSerialQueue("corvane.test.self-released"));
        (*owner)->async([owner, released, mayEnd] {
            struct ThreadEnd {
                bool armed = false;
                ~ThreadEnd() {
                    if (armed) threadEnded = true;
                }
            };
            thread_local ThreadEnd threadEnd;
            threadEnd.armed = true;
            owner->reset();
            released->signal();
            mayEnd->wait(10.0);
        });
        owner.reset();
        ASSERT_TRUE(released->wait(10.0));
        mayEnd->signal();
    }
    EXPECT_TRUE(threadEnded);
}

// What a component's end may skip once the runtime ended its work: a queue
// tells it has stopped only then, once the block it was running has ended,
// and a sync onto it is still the fault it was.
TEST(ProductionRuntime, AQueueTellsItHasStoppedOnceTheRuntimeEndedItsWork) {
    ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
    auto queue = runtime.makeSerialQueue("corvane.test.stopping");
    auto started = runtime.makeSemaphore();
    auto mayEnd = runtime.makeSemaphore();
    std::atomic<bool> blockEnded{false};
    queue->async([&, started, mayEnd] {
        started->signal();
        mayEnd->wait(10.0);
        blockEnded = true;
    });
    ASSERT_TRUE(started->wait(10.0));
    EXPECT_FALSE(queue->hasStopped());
    EXPECT_FALSE(runtime.mainQueue()->hasStopped());

    mayEnd->signal();
    runtime.endAllWork();
    EXPECT_TRUE(blockEnded);
    EXPECT_TRUE(queue->hasStopped());
    EXPECT_TRUE(runtime.mainQueue()->hasStopped());
    EXPECT_THROW(queue->sync([] {}), RuntimeFault);
}

TEST(ProductionRuntime, DestructionLetsGoOfAWorkerThatSyncsOntoTheMainQueue) {
    bool syncRan = false;
    bool toldTheRuntimeStopped = false;
    // Outlives the runtime, so that the runtime's end is what lets go.
    std::shared_ptr<DispatchQueue> queue;
    {
        ProductionRuntime runtime(ProductionRuntime::Options{std::make_shared<RecordingSystemLog>()});
        auto mainQueue = runtime.mainQueue();
        auto started = runtime.makeSemaphore();
        queue = runtime.makeSerialQueue("corvane.test.waits-for-main");
        queue->async([&, mainQueue, started] {
            started->signal();
            try {
                mainQueue->sync([&] { syncRan = true; });
            } catch (const RuntimeFault&) {
                toldTheRuntimeStopped = true;
            }
        });
        ASSERT_TRUE(started->wait(10.0));
        // The main loop never runs again: the runtime goes while the worker
        // waits for it, and destruction must not wait for the worker forever.
    }
    EXPECT_FALSE(syncRan);
    EXPECT_TRUE(toldTheRuntimeStopped);
}

}  // namespace
}  // namespace corvane
