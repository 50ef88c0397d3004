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

X11EventBatch x11CoalesceEvents(X11EventBatch events);

}  // namespace corvane
