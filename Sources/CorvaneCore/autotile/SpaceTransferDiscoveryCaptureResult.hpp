#pragma once

// What one Space-transfer discovery capture came to: the windows found on
// another shown Desktop than their model's (possibly none), held back while
// management is paused or an explicit operation runs, put off while a focus
// transition is current, or superseded because the generations it was armed
// with moved on.

#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/autotile/SpaceTransferDiscoveryCandidate.hpp"

namespace corvane {

struct SpaceTransferDiscoveryCaptureResult {
    struct Candidates {
        std::vector<SpaceTransferDiscoveryCandidate> list;
        friend bool operator==(const Candidates&, const Candidates&) = default;
    };
    // "managementPaused" or "explicitOperation".
    struct Unavailable {
        std::string reason;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct FocusTransition {
        friend bool operator==(const FocusTransition&, const FocusTransition&) = default;
    };
    struct Superseded {
        friend bool operator==(const Superseded&, const Superseded&) = default;
    };

    std::variant<Candidates, Unavailable, FocusTransition, Superseded> value{Superseded{}};

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }
    friend bool operator==(const SpaceTransferDiscoveryCaptureResult&, const SpaceTransferDiscoveryCaptureResult&) = default;
};

}  // namespace corvane
