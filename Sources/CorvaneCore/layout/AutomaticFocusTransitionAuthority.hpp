#pragma once

// What an automatic focus transition's effects run under: the workspace
// operation generation and the known-intent revision taken when the
// transition began. Either moving on withdraws the authority.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

struct AutomaticFocusTransitionAuthority {
    AutomaticWorkspaceOperationLease operationLease{};
    std::uint64_t knownIntentRevision = 0;

    friend bool operator==(const AutomaticFocusTransitionAuthority&, const AutomaticFocusTransitionAuthority&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::AutomaticFocusTransitionAuthority> {
    std::size_t operator()(const corvane::AutomaticFocusTransitionAuthority& authority) const noexcept {
        return std::hash<std::uint64_t>{}(authority.operationLease.generation) * 31 + std::hash<std::uint64_t>{}(authority.knownIntentRevision);
    }
};
