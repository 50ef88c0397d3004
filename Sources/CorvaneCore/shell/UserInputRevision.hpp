#pragma once

// A counter of the user's own input: presses of keys and mouse buttons and
// scrolls. Comparing two readings tells whether the user did something in
// between, without subscribing to input; it says nothing about how much time
// passed. One instance is built at start-up and shared by the input monitors
// that advance it and the components that read it.

#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>

namespace corvane {

class UserInputRevision {
public:
    // Presses and scrolls are the user acting; releases, moves, drags and
    // modifier changes only continue or accompany an action already counted.
    static bool countsAsUserInput(InputEventType type);

    void advance();
    // Advances when the event counts as user input; returns whether it did.
    bool advance(InputEventType type);
    std::uint64_t current() const;

private:
    StateLocked<std::uint64_t> value_{0, "user-input-revision"};
};

}  // namespace corvane
