#pragma once

// How far focus has been restored in one WorkArea after a commit or a
// closure. The workspace state store and closure focus set it; a layer only
// keeps it per WorkArea, and an absent entry reads as `none`.

#include <array>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WorkAreaRestorationState { none, canonicalSuccessorPending, selectedUnfocused, verifiedFocused, empty };

template <>
struct CaseNames<WorkAreaRestorationState> {
    static constexpr std::array<std::string_view, 5> names{"none", "canonicalSuccessorPending", "selectedUnfocused", "verifiedFocused",
                                                           "empty"};
};

}  // namespace corvane
