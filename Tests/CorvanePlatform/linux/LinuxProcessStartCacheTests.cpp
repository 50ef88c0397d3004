// The cache of process start times answers as a fresh read of /proc would:
// a live process is read once, an exited process (whose pid a new process may
// take) is read again, and past the cache's room the answers are read each
// time rather than wrong.

#include "CorvanePlatform/linux/LinuxProcessStartCache.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

// A child that waits to be killed; reaped by `reap`.
class PausedChild {
public:
    PausedChild() : pid_(::fork()) {
        if (pid_ == 0) {
            while (true) ::pause();
        }
    }
    ~PausedChild() { reap(); }
    ProcessID pid() const { return pid_; }
    // Leaves a zombie: the pid stays taken until `reap`.
    void kill() { ::kill(pid_, SIGKILL); }
    void reap() {
        if (reaped_) return;
        kill();
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// Stands for /proc: the start each pid has now, and how often it was read.
struct ProcessTableStandIn {
    std::map<ProcessID, unsigned long long> starts;
    std::map<ProcessID, int> reads;

    LinuxProcessStartCache::Reader reader() {
        return [this](ProcessID pid) -> std::optional<unsigned long long> {
            ++reads[pid];
            const auto found = starts.find(pid);
            if (found == starts.end()) return std::nullopt;
            return found->second;
        };
    }
};

TEST(LinuxProcessStartCache, ALiveProcessIsReadOnceAndAnExitedOneIsReadAgain) {
    ProcessTableStandIn table;
    LinuxProcessStartCache cache(table.reader());
    PausedChild child;
    ASSERT_GT(child.pid(), 0);
    table.starts[child.pid()] = 100;

    for (int asked = 0; asked < 5; ++asked) EXPECT_EQ(cache.startTicks(child.pid()), 100u);
    EXPECT_EQ(table.reads[child.pid()], 1);

    // Exited but not reaped: a new start under the same pid (a reused pid)
    // must be seen, and an exited process is not kept.
    child.kill();
    ::waitid(P_PID, static_cast<id_t>(child.pid()), nullptr, WEXITED | WNOWAIT);
    table.starts[child.pid()] = 200;
    EXPECT_EQ(cache.startTicks(child.pid()), 200u);
    EXPECT_EQ(cache.startTicks(child.pid()), 200u);
    EXPECT_EQ(table.reads[child.pid()], 3);
    EXPECT_EQ(cache.cachedCount(), 0u);

    child.reap();
    table.starts.erase(child.pid());
    EXPECT_EQ(cache.startTicks(child.pid()), std::nullopt);
    EXPECT_EQ(cache.startTicks(child.pid()), std::nullopt);
    EXPECT_EQ(table.reads[child.pid()], 5);
}

TEST(LinuxProcessStartCache, PastItsRoomItReadsEachTimeUntilAnExitedEntryMakesRoom) {
    ProcessTableStandIn table;
    LinuxProcessStartCache cache(table.reader(), 1);
    PausedChild first;
    PausedChild second;
    table.starts[first.pid()] = 1;
    table.starts[second.pid()] = 2;

    for (int asked = 0; asked < 3; ++asked) {
        EXPECT_EQ(cache.startTicks(first.pid()), 1u);
        EXPECT_EQ(cache.startTicks(second.pid()), 2u);
    }
    EXPECT_EQ(table.reads[first.pid()], 1);
    EXPECT_EQ(table.reads[second.pid()], 3);

    first.reap();
    for (int asked = 0; asked < 3; ++asked) EXPECT_EQ(cache.startTicks(second.pid()), 2u);
    EXPECT_EQ(table.reads[second.pid()], 4);
    EXPECT_EQ(cache.cachedCount(), 1u);
}

TEST(LinuxProcessStartCache, EveryProcessThatExitedIsReadAgainHoweverManyExitedAtOnce) {
    ProcessTableStandIn table;
    LinuxProcessStartCache cache(table.reader());
    // More than one batch of exit notifications, so that a question that
    // took only the first batch would still answer for exited processes.
    std::vector<std::unique_ptr<PausedChild>> children;
    for (int index = 0; index < 70; ++index) {
        children.push_back(std::make_unique<PausedChild>());
        ASSERT_GT(children.back()->pid(), 0);
        table.starts[children.back()->pid()] = 1;
        EXPECT_EQ(cache.startTicks(children.back()->pid()), 1u);
    }
    PausedChild survivor;
    table.starts[survivor.pid()] = 7;
    EXPECT_EQ(cache.startTicks(survivor.pid()), 7u);

    for (const auto& child : children) {
        child->kill();
        ::waitid(P_PID, static_cast<id_t>(child->pid()), nullptr, WEXITED | WNOWAIT);
        table.starts[child->pid()] = 2;
    }
    // One question takes every exited process out; the survivor stays.
    EXPECT_EQ(cache.startTicks(survivor.pid()), 7u);
    EXPECT_EQ(cache.cachedCount(), 1u);
    for (const auto& child : children) {
        EXPECT_EQ(cache.startTicks(child->pid()), 2u);
        EXPECT_EQ(table.reads[child->pid()], 2);
    }
    EXPECT_EQ(table.reads[survivor.pid()], 1);
}

TEST(LinuxProcessStartCache, AQuestionAboutSeveralProcessesAnswersAsOneQuestionAboutEach) {
    ProcessTableStandIn table;
    LinuxProcessStartCache cache(table.reader());
    PausedChild held;
    PausedChild exiting;
    PausedChild unasked;
    table.starts[held.pid()] = 10;
    table.starts[exiting.pid()] = 20;
    table.starts[unasked.pid()] = 30;
    EXPECT_EQ(cache.startTicks(held.pid()), 10u);
    EXPECT_EQ(cache.startTicks(exiting.pid()), 20u);

    // The exited process's pid now names another start, which is read;
    // a pid below 1 is passed to the reader as a single question would.
    exiting.kill();
    ::waitid(P_PID, static_cast<id_t>(exiting.pid()), nullptr, WEXITED | WNOWAIT);
    table.starts[exiting.pid()] = 21;
    const std::vector<ProcessID> pids{held.pid(), exiting.pid(), unasked.pid(), 0, held.pid()};
    const std::vector<std::optional<unsigned long long>> expected{10u, 21u, 30u, std::nullopt, 10u};
    EXPECT_EQ(cache.startTicksOfEach(pids), expected);
    EXPECT_EQ(table.reads[held.pid()], 1);
    EXPECT_EQ(table.reads[exiting.pid()], 2);
    EXPECT_EQ(table.reads[unasked.pid()], 1);

    // What the batch read is kept for the next question.
    EXPECT_EQ(cache.startTicksOfEach({unasked.pid()}), std::vector<std::optional<unsigned long long>>{30u});
    EXPECT_EQ(table.reads[unasked.pid()], 1);
}

}  // namespace
}  // namespace corvane
