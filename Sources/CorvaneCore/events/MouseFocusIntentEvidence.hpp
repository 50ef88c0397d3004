#pragma once

// One pointer press on a window of another application: when it happened
// (system uptime), with which button, where (global window-server
// coordinates) and which window was under the pointer.

#include <cstdint>

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct MouseFocusIntentEvidence {
    double observedAtUptime = 0;
    std::int64_t buttonNumber = 0;
    Point location{};
    NativeWindowIdentity clickedNativeIdentity{};

    friend bool operator==(const MouseFocusIntentEvidence&, const MouseFocusIntentEvidence&) = default;
};

}  // namespace corvane
