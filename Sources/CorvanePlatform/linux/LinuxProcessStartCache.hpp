#pragma once

// The start times of the processes asked about, so that the watchdog's
// rounds and the callbacks that re-check a process's identity do not read
// /proc/<pid>/stat again and again. A process's start time never changes
// while it lives; each entry holds a pidfd of the process it was read for,
// and the pidfd turns readable once that process has exited, so a pid taken
// over by a new process is read afresh. The pidfds sit in one epoll set:
// every question first takes the exited processes out, all of them in one
// non-blocking call, however many processes are held.

#include "CorvanePlatform/AXElement.hpp"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvane {

class LinuxProcessStartCache {
public:
    // Reads a process's start in clock ticks since boot; absent when there
    // is no such process.
    using Reader = std::function<std::optional<unsigned long long>(ProcessID)>;

    // Each entry holds a file descriptor: past `capacity` live processes the
    // answers are read each time instead.
    explicit LinuxProcessStartCache(Reader reader, std::size_t capacity = kDefaultCapacity);
    ~LinuxProcessStartCache();
    LinuxProcessStartCache(const LinuxProcessStartCache&) = delete;
    LinuxProcessStartCache& operator=(const LinuxProcessStartCache&) = delete;

    // Callable from any thread.
    std::optional<unsigned long long> startTicks(ProcessID pid);
    // What startTicks answers for each pid, in order, with the exited
    // processes taken out once for all of them.
    std::vector<std::optional<unsigned long long>> startTicksOfEach(const std::vector<ProcessID>& pids);

    std::size_t cachedCount();

    static constexpr std::size_t kDefaultCapacity = 512;

private:
    struct Entry {
        unsigned long long ticks = 0;
        int pidfd = -1;
    };

    // Reads a process the cache does not hold and keeps the answer.
    std::optional<unsigned long long> readAndKeep(ProcessID pid);
    // Keeps the answer when there is room; closes the descriptor otherwise.
    void keep(ProcessID pid, Entry entry);
    void dropExitedLocked();
    void dropLocked(ProcessID pid);
    void dropAllLocked();

    Reader reader_;
    std::size_t capacity_;
    // The epoll set of the entries' pidfds; -1 when there is none (nothing is
    // kept then).
    int exitWatch_;
    std::mutex mutex_;
    std::unordered_map<ProcessID, Entry> entries_;
};

}  // namespace corvane
