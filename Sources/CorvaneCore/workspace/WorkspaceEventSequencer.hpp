#pragma once

// Issues workspace event ids: one more than the last, starting at 1. The
// event loop has one; the layout manager keeps a second, independent one for
// the events it makes itself, so an id alone does not name one submission.

#include <cstdint>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class WorkspaceEventSequencer {
public:
    // The id of the next event. Ids wrap past the largest value, which no
    // process reaches.
    std::uint64_t nextEventID() {
        return nextID_.withLock([](std::uint64_t& last) { return ++last; });
    }

private:
    // The id of the last event issued.
    StateLocked<std::uint64_t> nextID_{0, "workspace-event-sequencer"};
};

}  // namespace corvane
