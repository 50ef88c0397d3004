#pragma once

// Which windows and processes changed what a window list shows of them, so
// that a list asked for after a few changed rewrites the rows of those
// alone. Each change takes the next stamp of one clock; a list notes the
// stamp before it reads what it is made of, and asks later what changed
// since. Only the latest stamp of each window and process is kept, so the
// log grows with the windows and processes there are, not with their
// changes; past a bound the oldest are dropped, and a stamp older than what
// was dropped is told nothing (the list is then made afresh).

#include "CorvanePlatform/ProcessServices.hpp"

#include <xcb/xproto.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace corvane {

// Twice the longest client list a display holds, as for the gone windows.
inline constexpr std::size_t kX11MostListedChangesKept = 8192;

struct X11ListedChanges {
    std::vector<xcb_window_t> windows;
    // A process begun or ended changes the owner name of its windows' rows.
    std::vector<ProcessID> processes;
};

class X11ListedChangeLog {
public:
    X11ListedChangeLog() = default;
    explicit X11ListedChangeLog(std::size_t capacity) : capacity_(capacity) {}

    std::uint64_t stamp() const { return clock_; }
    void noteWindow(xcb_window_t window) { note(windows_, window); }
    void noteProcess(ProcessID pid) { note(processes_, pid); }
    // A change to everything at once (the display lost): nothing before it
    // is told one by one.
    void noteEverything() { untoldUpTo_ = ++clock_; }

    // What changed after `stamp`; absent when the log cannot tell.
    std::optional<X11ListedChanges> since(std::uint64_t stamp) const {
        if (stamp < untoldUpTo_ || stamp > clock_) return std::nullopt;
        X11ListedChanges changes;
        for (auto entry = windows_.byStamp.upper_bound(stamp); entry != windows_.byStamp.end(); ++entry) changes.windows.push_back(entry->second);
        for (auto entry = processes_.byStamp.upper_bound(stamp); entry != processes_.byStamp.end(); ++entry) changes.processes.push_back(entry->second);
        return changes;
    }

private:
    template <class Id>
    struct Stamps {
        std::map<Id, std::uint64_t> byId;
        std::map<std::uint64_t, Id> byStamp;
    };

    template <class Id>
    void note(Stamps<Id>& stamps, Id id) {
        const std::uint64_t stamp = ++clock_;
        const auto [found, isNew] = stamps.byId.try_emplace(id, stamp);
        if (!isNew) {
            stamps.byStamp.erase(found->second);
            found->second = stamp;
        }
        stamps.byStamp.emplace(stamp, id);
        if (stamps.byId.size() <= capacity_) return;
        const auto oldest = stamps.byStamp.begin();
        untoldUpTo_ = std::max(untoldUpTo_, oldest->first);
        stamps.byId.erase(oldest->second);
        stamps.byStamp.erase(oldest);
    }

    std::size_t capacity_ = kX11MostListedChangesKept;
    std::uint64_t clock_ = 0;
    // A stamp below this may have missed a change that is no longer kept.
    std::uint64_t untoldUpTo_ = 0;
    Stamps<xcb_window_t> windows_;
    Stamps<ProcessID> processes_;
};

}  // namespace corvane
