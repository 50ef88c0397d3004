#pragma once

// Why a closing window's successor may be focused, as the coordinator found
// it just before a plan is armed or a lease claimed: the basis, the known
// intent it was found under, the window the system focused instead, what
// became of that fallback focus, and whether that window already existed.

#include <cstdint>
#include <optional>

#include "CorvaneCore/closure/WindowClosurePreflightFocusPlan.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct WindowClosureFocusAuthorization {
    WindowClosureFocusAuthorizationBasis basis{};
    std::uint64_t knownIntentRevision = 0;
    std::optional<NativeWindowIdentity> fallbackNativeIdentity{};
    WindowClosureFallbackAccounting fallbackAccounting{};
    bool fallbackWasPreexistingCanonical = false;

    friend bool operator==(const WindowClosureFocusAuthorization&, const WindowClosureFocusAuthorization&) = default;
};

}  // namespace corvane
