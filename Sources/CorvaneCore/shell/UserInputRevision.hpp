#pragma once

// A counter of the user's own input: presses of keys and mouse buttons and
// scrolls. Comparing two readings tells whether the user did something in
// between, without subscribing to input; a reading also carries when the
// latest press happened, for a press taken in later than events it caused
// (the key that closed a window, read after the window's end). One instance
// is built at start-up and shared by the input monitors that advance it and
// the components that read it.

#include "CorvaneCore/shell/UserInputMark.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <optional>

namespace corvane {

class UserInputRevision {
public:
    // Presses and scrolls are the user acting; releases, moves, drags and
    // modifier changes only continue or accompany an action already counted.
    static bool countsAsUserInput(InputEventType type);

    // A press whose time is not known.
    void advance();
    // Advances when the event counts as user input; returns whether it did.
    // `happenedAtUptime` is when the event happened, which may be well
    // before it is taken in here.
    bool advance(InputEventType type, std::optional<double> happenedAtUptime = std::nullopt);
    std::uint64_t current() const;
    UserInputMark mark() const;

private:
    void record(std::optional<double> happenedAtUptime);

    StateLocked<UserInputMark> value_{{}, "user-input-revision"};
};

}  // namespace corvane
