#pragma once

// What makes two candidate hints the same piece of work: the generations
// they were made under, the window or process they concern and the launch
// session they belong to. At most one attempt waits per key.

#include <cstdint>
#include <functional>
#include <optional>

#include "CorvaneCore/identity/WindowCandidateScopeKey.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WindowCandidateCoalescingKey {
    std::uint64_t spaceGeneration = 0;
    std::uint64_t operationGeneration = 0;
    WindowCandidateScopeKey scope = WindowCandidateScopeKey::pid(0);
    std::optional<Uuid> launchSessionID{};
    std::optional<Uuid> launchDestinationRevision{};

    friend bool operator==(const WindowCandidateCoalescingKey&, const WindowCandidateCoalescingKey&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::WindowCandidateCoalescingKey> {
    std::size_t operator()(const corvane::WindowCandidateCoalescingKey& key) const noexcept {
        std::size_t hash = std::hash<std::uint64_t>{}(key.spaceGeneration);
        hash = hash * 31 + std::hash<std::uint64_t>{}(key.operationGeneration);
        hash = hash * 31 + std::hash<corvane::WindowCandidateScopeKey>{}(key.scope);
        if (key.launchSessionID) hash = hash * 31 + std::hash<corvane::Uuid>{}(*key.launchSessionID);
        if (key.launchDestinationRevision) hash = hash * 31 + std::hash<corvane::Uuid>{}(*key.launchDestinationRevision);
        return hash;
    }
};
