#pragma once

// Where the coordinator stands around a sleep: retiring normally, asleep
// (no window of the quarantined Desktop leaves for being absent), or
// recovering after wake until the windows that existed before sleep are
// accounted for.

#include <array>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WindowRetirementQuarantineState { normal, sleeping, recovering };

template <>
struct CaseNames<WindowRetirementQuarantineState> {
    static constexpr std::array<std::string_view, 3> names{"normal", "sleeping", "recovering"};
};

}  // namespace corvane
