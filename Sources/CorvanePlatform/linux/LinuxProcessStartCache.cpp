#include "CorvanePlatform/linux/LinuxProcessStartCache.hpp"

#include <array>
#include <cerrno>
#include <cstdint>

#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane {

namespace {

// A descriptor of the process now holding `pid`; -1 when there is none or the
// kernel offers no pidfds (the answers are then read each time).
int processStartCacheOpenPidfd(ProcessID pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

LinuxProcessStartCache::LinuxProcessStartCache(Reader reader, std::size_t capacity)
    : reader_(std::move(reader)), capacity_(capacity), exitWatch_(::epoll_create1(EPOLL_CLOEXEC)) {}

LinuxProcessStartCache::~LinuxProcessStartCache() {
    for (const auto& [pid, entry] : entries_) ::close(entry.pidfd);
    if (exitWatch_ >= 0) ::close(exitWatch_);
}

std::optional<unsigned long long> LinuxProcessStartCache::startTicks(ProcessID pid) { return startTicksOfEach({pid}).front(); }

std::vector<std::optional<unsigned long long>> LinuxProcessStartCache::startTicksOfEach(const std::vector<ProcessID>& pids) {
    std::vector<std::optional<unsigned long long>> answers(pids.size());
    if (exitWatch_ < 0) {
        for (std::size_t index = 0; index < pids.size(); ++index) answers[index] = reader_(pids[index]);
        return answers;
    }
    std::vector<std::size_t> unheld;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        dropExitedLocked();
        for (std::size_t index = 0; index < pids.size(); ++index) {
            const auto found = pids[index] < 1 ? entries_.end() : entries_.find(pids[index]);
            if (found == entries_.end()) {
                unheld.push_back(index);
            } else {
                answers[index] = found->second.ticks;
            }
        }
    }
    for (const std::size_t index : unheld) answers[index] = pids[index] < 1 ? reader_(pids[index]) : readAndKeep(pids[index]);
    return answers;
}

std::optional<unsigned long long> LinuxProcessStartCache::readAndKeep(ProcessID pid) {
    // The pidfd is taken before the read: should the process exit and its pid
    // be reused in between, the descriptor names the exited one, which the
    // next question drops before it answers, instead of keeping the old
    // start for the new process.
    const int pidfd = processStartCacheOpenPidfd(pid);
    const auto ticks = reader_(pid);
    if (pidfd < 0) return ticks;
    if (!ticks) {
        ::close(pidfd);
        return ticks;
    }
    keep(pid, Entry{*ticks, pidfd});
    return ticks;
}

std::size_t LinuxProcessStartCache::cachedCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    dropExitedLocked();
    return entries_.size();
}

void LinuxProcessStartCache::keep(ProcessID pid, Entry entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (entries_.size() >= capacity_) dropExitedLocked();
    // Another thread may have read the same process meanwhile.
    if (entries_.size() >= capacity_ || entries_.contains(pid)) {
        ::close(entry.pidfd);
        return;
    }
    epoll_event watch{};
    watch.events = EPOLLIN;
    watch.data.u64 = static_cast<std::uint64_t>(pid);
    if (::epoll_ctl(exitWatch_, EPOLL_CTL_ADD, entry.pidfd, &watch) != 0) {
        ::close(entry.pidfd);
        return;
    }
    entries_.emplace(pid, entry);
}

void LinuxProcessStartCache::dropExitedLocked() {
    if (entries_.empty()) return;
    // An exited pidfd stays readable until it is taken out of the set, so a
    // full batch means there may be more.
    std::array<epoll_event, 32> exited{};
    while (true) {
        const int count = ::epoll_wait(exitWatch_, exited.data(), static_cast<int>(exited.size()), 0);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // Which processes exited is unknown: none of the answers is sure.
            dropAllLocked();
            return;
        }
        for (int index = 0; index < count; ++index) dropLocked(static_cast<ProcessID>(exited[index].data.u64));
        if (count < static_cast<int>(exited.size())) return;
    }
}

void LinuxProcessStartCache::dropLocked(ProcessID pid) {
    const auto found = entries_.find(pid);
    if (found == entries_.end()) return;
    ::epoll_ctl(exitWatch_, EPOLL_CTL_DEL, found->second.pidfd, nullptr);
    ::close(found->second.pidfd);
    entries_.erase(found);
}

void LinuxProcessStartCache::dropAllLocked() {
    for (const auto& [pid, entry] : entries_) ::close(entry.pidfd);
    entries_.clear();
}

}  // namespace corvane
