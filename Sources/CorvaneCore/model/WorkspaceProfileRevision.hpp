#pragma once

// The optimistic revision of one Desktop profile: an incarnation that is new
// for every profile object and a sequence that each published change moves
// forward by one. Work that runs long takes a revision first and commits only
// while the profile still holds exactly that revision.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkspaceProfileRevision {
    Uuid incarnation{};
    std::uint64_t sequence = 0;

    friend bool operator==(const WorkspaceProfileRevision&, const WorkspaceProfileRevision&) = default;

    // "<INCARNATION>:<sequence>", for traces.
    std::string diagnosticValue() const { return incarnation.uuidString() + ":" + std::to_string(sequence); }
};

}  // namespace corvane

template <>
struct std::hash<corvane::WorkspaceProfileRevision> {
    std::size_t operator()(const corvane::WorkspaceProfileRevision& revision) const noexcept {
        return std::hash<corvane::Uuid>{}(revision.incarnation) * 31 + std::hash<std::uint64_t>{}(revision.sequence);
    }
};
