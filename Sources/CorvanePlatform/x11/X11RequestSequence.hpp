#pragma once

// Every request on a connection has a number, one more than the last, and
// every event the server sends carries the number of the last request of
// that connection it had handled when it made the event: an event tells
// whether it came before or after a request of the connection it is read on.

#include <cstdint>
#include <functional>

namespace corvane {

// Told the number of a request as it is issued, before its outcome is awaited.
using X11RequestIssued = std::function<void(std::uint32_t sequence)>;

// Whether an event numbered `eventSequence` was made once the server had
// handled the request numbered `requestSequence`. The numbers wrap around:
// an earlier event has a number a little below the request's.
inline bool x11EventFollowsRequest(std::uint32_t eventSequence, std::uint32_t requestSequence) {
    return static_cast<std::int32_t>(eventSequence - requestSequence) >= 0;
}

}  // namespace corvane
