#pragma once

#include <array>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

// How a verified focus commit ended: refused; accepted with the model
// already showing that focus (the baseline was still recorded); or the
// model and its baseline committed.
enum class VerifiedFocusCommitOutcome {
    exactObservationRejected,
    exactObservationVerifiedModelAlreadyCurrent,
    modelAndBaselineCommitted,
};

template <>
struct CaseNames<VerifiedFocusCommitOutcome> {
    static constexpr std::array<std::string_view, 3> names{"exactObservationRejected", "exactObservationVerifiedModelAlreadyCurrent",
                                                           "modelAndBaselineCommitted"};
};

}  // namespace corvane
