#pragma once

// Enumerations that are written as the text of their case name. Each one
// specialises CaseNames with its names in declaration order; its cases must
// be the values 0, 1, 2, ... in that same order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace corvane {

template <class Enum>
struct CaseNames;  // static constexpr std::array<std::string_view, N> names;

template <class Enum>
constexpr std::string_view caseName(Enum value) {
    return CaseNames<Enum>::names[static_cast<std::size_t>(value)];
}

// The case whose name is exactly `text`, or none.
template <class Enum>
constexpr std::optional<Enum> caseNamed(std::string_view text) {
    const auto& names = CaseNames<Enum>::names;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == text) return static_cast<Enum>(index);
    }
    return std::nullopt;
}

}  // namespace corvane
