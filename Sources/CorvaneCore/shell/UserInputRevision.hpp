#pragma once

// A counter of the user's own input: presses of keys and mouse buttons and
// scrolls. Comparing two readings tells whether the user did something in
// between, without subscribing to input; it says nothing about how much time
// passed. One instance is built at start-up and shared by the input monitors
// that advance it and the components that read it.

#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>

namespace corvane {

class UserInputRevision {
public:
    // Input events by the window system's event type numbers.
    enum class EventType : int {
        leftMouseDown = 1,
        leftMouseUp = 2,
        rightMouseDown = 3,
        rightMouseUp = 4,
        mouseMoved = 5,
        leftMouseDragged = 6,
        rightMouseDragged = 7,
        keyDown = 10,
        keyUp = 11,
        flagsChanged = 12,
        scrollWheel = 22,
        otherMouseDown = 25,
        otherMouseUp = 26,
        otherMouseDragged = 27,
    };

    // Presses and scrolls are the user acting; releases, moves, drags and
    // modifier changes only continue or accompany an action already counted.
    static bool countsAsUserInput(EventType type);

    void advance();
    // Advances when the event counts as user input; returns whether it did.
    bool advance(EventType type);
    std::uint64_t current() const;

private:
    StateLocked<std::uint64_t> value_{0, "user-input-revision"};
};

}  // namespace corvane
