#pragma once

#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"

namespace corvane {

// A window reported gone: its Accessibility element and its identity.
struct ObservedWindowRemovalCandidate {
    AXElement element{};
    NativeWindowIdentity identity{};

    friend bool operator==(const ObservedWindowRemovalCandidate&, const ObservedWindowRemovalCandidate&) = default;
};

}  // namespace corvane
