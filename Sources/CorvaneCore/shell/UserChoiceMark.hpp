#pragma once

// The user's input counter joined with the platform's count of activations
// other programs asked the window manager for (a pager, a taskbar, a
// script acting for the user). Either is the user choosing where the
// keyboard goes: a window activated after the focused one closed is no
// fallback of the window manager's once the user pressed a key or another
// program asked for it. A request carries no time, so it is never taken
// for the press that closed the window, read late.

#include "CorvaneCore/shell/UserInputMark.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace corvane {

class UserChoiceMark {
public:
    // `requestedActivations` may be empty where the platform does not see
    // such requests: the mark is then the input's own.
    UserChoiceMark(std::function<UserInputMark()> input, std::function<std::uint64_t()> requestedActivations);

    UserInputMark mark() const;

private:
    struct LatestRequest {
        std::uint64_t requestedActivations = 0;
        // The input's count when a reading first saw that request (none for
        // the requests made before the start): a press counted later is
        // newer than the request and brings its own time.
        std::optional<std::uint64_t> inputRevisionWhenSeen{};
    };

    std::function<UserInputMark()> input_;
    std::function<std::uint64_t()> requestedActivations_;
    mutable StateLocked<LatestRequest> latest_;
};

}  // namespace corvane
