#pragma once

// A burst of events about one thing is handled once. An application that
// retitles a window many times a second, or a window manager that moves a
// window through an animation, sends one event per change; the handlers read
// the current values from the server anyway, so only the last event of each
// kind for one window and property in a batch read at once counts, in the
// place it had among the others.

#include "CorvanePlatform/x11/X11Connection.hpp"

#include <vector>

namespace corvane {

// `oneProperty` lists properties whose changes count as changes of one (a
// window's title in its two forms): only one change of any of them for one
// window is kept, in the place of the last: the last of the first named
// property when it changed, else the last of any. `everyChange` lists
// properties whose handler counts their writes (the desktop shown, which a
// quick round trip writes away and back before it is read): none of their
// changes is merged.
X11EventBatch x11CoalesceEventsJoining(X11EventBatch events, const std::vector<xcb_atom_t>& oneProperty,
                                       const std::vector<xcb_atom_t>& everyChange = {});
X11EventBatch x11CoalesceEvents(X11EventBatch events);

}  // namespace corvane
