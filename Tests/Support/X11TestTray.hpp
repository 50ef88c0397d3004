#pragma once

// A system tray on a test display, as a desktop panel hosts one: it owns the
// screen's tray selection, says so to every client, and docks each icon that
// asks (the XEmbed tray protocol) into a strip of its own at the top right
// of the screen, where no managed window covers it.

#include <xcb/xcb.h>

#include "CorvanePlatform/AXElement.hpp"

#include <string>
#include <vector>

namespace corvane::testing {

class X11TestTray {
public:
    // Throws std::runtime_error when it cannot connect to `displayName` or
    // another client owns the tray.
    explicit X11TestTray(const std::string& displayName);
    ~X11TestTray();
    X11TestTray(const X11TestTray&) = delete;
    X11TestTray& operator=(const X11TestTray&) = delete;

    // The docked icon of the process, or 0; docks every icon that asked by
    // now, and raises the strip above the windows mapped since.
    xcb_window_t dockedIconOf(ProcessID pid);
    // The strip the icons are docked in.
    xcb_window_t window() const { return strip_; }

private:
    xcb_atom_t atom(const std::string& name) const;
    void takeInRequests();
    void dock(xcb_window_t icon);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t strip_ = 0;
    xcb_atom_t opcode_ = 0;
    std::vector<xcb_window_t> icons_;
};

}  // namespace corvane::testing
