#pragma once

// The proof of one application activation, carried by the fast enrollment
// of that application's focused window.

#include <cstdint>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct AutomaticActivationToken {
    Uuid id{};
    // The Space-ownership generation right after the activation was noted.
    std::uint64_t generation = 0;
    std::string sourceSpaceDescriptor{};
    std::uint64_t sourceSpaceID = 0;
    std::string sourceDisplayIdentifier{};
    double createdAtUptime = 0;

    friend bool operator==(const AutomaticActivationToken&, const AutomaticActivationToken&) = default;
};

}  // namespace corvane
