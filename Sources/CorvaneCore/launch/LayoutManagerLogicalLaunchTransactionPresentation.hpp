#pragma once

// Whether one presentation attempt's outcome was already delivered: set by
// the attempt's completion callback before anything else, read by the
// attempt's starter once the attempt returned. Shared by both, so it
// outlives either.

#include "CorvaneCore/launch/LayoutManagerLogicalLaunchTransaction.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct LayoutManagerLogicalLaunchTransaction::CompletionFlag {
    void set() {
        value.withLock([](bool& delivered) { delivered = true; });
    }
    bool isSet() const { return value.snapshot(); }

    StateLocked<bool> value{false, "logical-launch-presentation-completion"};
};

}  // namespace corvane
