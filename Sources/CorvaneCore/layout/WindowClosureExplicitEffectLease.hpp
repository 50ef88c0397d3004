#pragma once

// The leases of an explicit user operation's effects: the right to write
// them while closure focus work has not overtaken the operation, and the
// one-shot right to undo an effect that was authorised.

#include <cstdint>
#include <set>
#include <string>

#include "CorvaneCore/layout/WindowClosureExplicitIntentAuthority.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

// Issued by the closure focus arbiter.
struct WindowClosureExplicitEffectLease {
    Uuid id{};
    WindowClosureExplicitIntentAuthority explicitIntentAuthority{};
    // Native Space ids.
    std::set<std::string> profileIDs{};
    std::uint64_t ownershipGeneration = 0;

    friend bool operator==(const WindowClosureExplicitEffectLease&, const WindowClosureExplicitEffectLease&) = default;
};

// Created each time an effect is authorised; consumed by the compensation
// it authorises, or retired when the same effect lease is authorised again.
struct WindowClosureExplicitCompensationLease {
    Uuid id{};
    // The id of the effect lease it compensates.
    Uuid forwardLeaseID{};
    WindowClosureExplicitIntentAuthority explicitIntentAuthority{};
    std::set<std::string> profileIDs{};

    friend bool operator==(const WindowClosureExplicitCompensationLease&, const WindowClosureExplicitCompensationLease&) = default;
};

}  // namespace corvane
