#pragma once

// How one candidate attempt chain ended, or why it goes on: the vocabulary
// shared by the attempt runner, the candidate scheduler and the
// controller's diagnostics. The text of each case is its name.

#include <array>
#include <optional>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class AutomaticCandidateOutcome {
    // The window was placed; the chain ends.
    committed,
    // Refused for good; the chain ends.
    terminal,
    // Refused or not yet confirmed; retried while attempts remain.
    transient,
    // Replaced, invalidated, refused a claim or stopped.
    superseded,
    // A transient outcome at the attempt limit.
    timedOut,
};

template <>
struct CaseNames<AutomaticCandidateOutcome> {
    static constexpr std::array<std::string_view, 5> names{"committed", "terminal", "transient", "superseded", "timedOut"};
};

inline std::optional<AutomaticCandidateOutcome> automaticCandidateOutcome(std::string_view text) {
    return caseNamed<AutomaticCandidateOutcome>(text);
}

}  // namespace corvane
