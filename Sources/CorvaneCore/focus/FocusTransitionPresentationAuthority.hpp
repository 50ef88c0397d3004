#pragma once

// The token that names one focus transition's right to present: the
// transition and the id of its presentation capability, fresh for every
// transition. Presentations made for a transition carry it, and stay
// current only while the coordinator still answers the same token.

#include <cstddef>
#include <functional>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct FocusTransitionPresentationAuthority {
    FocusTransitionID id{};
    Uuid capabilityID{};

    friend bool operator==(const FocusTransitionPresentationAuthority&, const FocusTransitionPresentationAuthority&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::FocusTransitionPresentationAuthority> {
    std::size_t operator()(const corvane::FocusTransitionPresentationAuthority& authority) const noexcept {
        return std::hash<corvane::FocusTransitionID>{}(authority.id) * 31 + std::hash<corvane::Uuid>{}(authority.capabilityID);
    }
};
