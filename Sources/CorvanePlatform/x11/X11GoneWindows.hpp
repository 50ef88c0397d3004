#pragma once

// The window ids the backend no longer asks the server about, having heard
// they name no window. Ids keep coming in over a long session (windows gone
// before they were read, ids of no window written into a client list), so
// the set holds a bounded number: once full it forgets them all, which
// costs each id still listed one more question before it is kept again.

#include <xcb/xproto.h>

#include <cstddef>
#include <unordered_set>

namespace corvane {

// Twice the longest client list a display holds (X11Desktop_Reads.cpp): the
// ids of one damaged list fit with room to spare, so it is asked about once
// per fill rather than at every read.
inline constexpr std::size_t kX11MostGoneWindowsRemembered = 8192;

class X11GoneWindows {
public:
    X11GoneWindows() = default;
    explicit X11GoneWindows(std::size_t capacity) : capacity_(capacity) {}

    bool contains(xcb_window_t window) const { return windows_.contains(window); }
    void insert(xcb_window_t window) {
        if (windows_.size() >= capacity_ && !windows_.contains(window)) windows_.clear();
        windows_.insert(window);
    }
    // An event named the id: a window may have been made with it anew.
    void erase(xcb_window_t window) { windows_.erase(window); }
    std::size_t size() const { return windows_.size(); }

private:
    std::size_t capacity_ = kX11MostGoneWindowsRemembered;
    std::unordered_set<xcb_window_t> windows_;
};

}  // namespace corvane
