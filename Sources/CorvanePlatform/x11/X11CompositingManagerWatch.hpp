#pragma once

// Whether a compositing manager runs on the connection's screen: while it
// runs it owns the selection _NET_WM_CM_S<screen>. XFixes reports each
// change of that owner (a manager starting, quitting or dying) as an event
// on the connection that asked for it.

#include "CorvanePlatform/x11/X11Connection.hpp"

#include <cstdint>

namespace corvane {

class X11CompositingManagerWatch {
public:
    // Asks for the selection owner's changes; without XFixes none arrive and
    // only a new read tells.
    void watch(X11Connection& connection);
    // Whether `event` reports a change of the selection's owner.
    bool isOwnerChange(const xcb_generic_event_t& event) const;
    // Asks the server whether the selection has an owner.
    static bool isRunning(X11Connection& connection);

private:
    bool hasXFixes_ = false;
    std::uint8_t eventBase_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

}  // namespace corvane
