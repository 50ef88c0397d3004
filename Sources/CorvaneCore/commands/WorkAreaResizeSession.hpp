#pragma once

// The values a WorkArea resize session hands its caller: the session's id,
// which every later call of the session passes back, and what opening it
// shows.

#include "CorvaneCore/layout/WorkAreaResizePreview.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaResizeSessionID {
    Uuid rawValue;

    friend bool operator==(const WorkAreaResizeSessionID&, const WorkAreaResizeSessionID&) = default;
};

struct WorkAreaResizeSessionStart {
    WorkAreaResizeSessionID id;
    WorkAreaResizePreview preview;
};

}  // namespace corvane
