#include "CorvanePlatform/linux/LinuxProcessStartCache.hpp"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvane {

namespace {

// A descriptor of the process now holding `pid`; -1 when there is none or the
// kernel offers no pidfds (the answers are then read each time).
int processStartCacheOpenPidfd(ProcessID pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool processStartCacheHasExited(int pidfd) {
    pollfd entry{.fd = pidfd, .events = POLLIN, .revents = 0};
    return ::poll(&entry, 1, 0) != 0;
}

}  // namespace

LinuxProcessStartCache::LinuxProcessStartCache(Reader reader, std::size_t capacity) : reader_(std::move(reader)), capacity_(capacity) {}

LinuxProcessStartCache::~LinuxProcessStartCache() {
    for (const auto& [pid, entry] : entries_) ::close(entry.pidfd);
}

std::optional<unsigned long long> LinuxProcessStartCache::startTicks(ProcessID pid) {
    if (pid < 1) return reader_(pid);
    if (const auto cached = cachedTicks(pid)) return cached;
    // The pidfd is taken before the read: should the process exit and its pid
    // be reused in between, the descriptor names the exited one and the next
    // question reads again, instead of keeping the old start for the new one.
    const int pidfd = processStartCacheOpenPidfd(pid);
    const auto ticks = reader_(pid);
    if (pidfd < 0) return ticks;
    if (!ticks || processStartCacheHasExited(pidfd)) {
        ::close(pidfd);
        return ticks;
    }
    keep(pid, Entry{*ticks, pidfd});
    return ticks;
}

std::size_t LinuxProcessStartCache::cachedCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_.size();
}

std::optional<unsigned long long> LinuxProcessStartCache::cachedTicks(ProcessID pid) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = entries_.find(pid);
    if (found == entries_.end()) return std::nullopt;
    if (!processStartCacheHasExited(found->second.pidfd)) return found->second.ticks;
    ::close(found->second.pidfd);
    entries_.erase(found);
    return std::nullopt;
}

void LinuxProcessStartCache::keep(ProcessID pid, Entry entry) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (entries_.size() >= capacity_) dropExitedLocked();
    // Another thread may have read the same process meanwhile.
    if (entries_.size() >= capacity_ || entries_.contains(pid)) {
        ::close(entry.pidfd);
        return;
    }
    entries_.emplace(pid, entry);
}

void LinuxProcessStartCache::dropExitedLocked() {
    std::erase_if(entries_, [](const auto& item) {
        if (!processStartCacheHasExited(item.second.pidfd)) return false;
        ::close(item.second.pidfd);
        return true;
    });
}

}  // namespace corvane
