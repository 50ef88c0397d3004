#pragma once

// Sends one window to another Space and says whether the window server then
// reports it there. Restart moves know only this interface, so another mover
// can take the bridged one's place.

#include <cstdint>
#include <set>

namespace corvane {

class RestartRestoreWindowMoving {
public:
    virtual ~RestartRestoreWindowMoving() = default;

    // acceptedIDs: other ids under which the target Space may be reported.
    // Blocks until the window arrived or the mover gave up.
    virtual bool move(std::int64_t windowID, std::uint64_t toSpaceID, const std::set<std::uint64_t>& acceptedIDs) = 0;
    // False when no move can ever be sent: every move fails at once.
    virtual bool canMove() const = 0;
};

}  // namespace corvane
