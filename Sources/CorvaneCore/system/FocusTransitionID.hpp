#pragma once

// The id of one focus transition. Ids are issued in increasing order, so a
// larger id is a newer transition; traces write the decimal raw value.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

struct FocusTransitionID {
    std::uint64_t rawValue = 0;

    std::string traceText() const { return std::to_string(rawValue); }

    friend bool operator==(const FocusTransitionID&, const FocusTransitionID&) = default;
    friend auto operator<=>(const FocusTransitionID&, const FocusTransitionID&) = default;
};

}  // namespace corvane

template <>
struct std::hash<corvane::FocusTransitionID> {
    std::size_t operator()(const corvane::FocusTransitionID& id) const noexcept { return std::hash<std::uint64_t>{}(id.rawValue); }
};
