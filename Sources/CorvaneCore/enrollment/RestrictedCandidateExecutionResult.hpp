#pragma once

// What one event-driven enrollment attempt of a candidate window came to:
// eligible but not yet stable, committed with its user message, refused with
// a reason, or superseded by a newer owner. Only `committed` leaves a change.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "CorvaneCore/enrollment/RestrictedCandidateRejection.hpp"
#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/layout/ClaimExactWindow.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

struct RestrictedCandidateExecutionResult {
    struct CandidateEligible {
        RestrictedWindowCandidate candidate;
        friend bool operator==(const CandidateEligible&, const CandidateEligible&) = default;
    };
    struct Committed {
        RestrictedWindowCandidate candidate;
        std::string message;
        // The number of the Desktop it was committed on.
        std::int64_t desktopNumber = 0;
        friend bool operator==(const Committed&, const Committed&) = default;
    };
    struct Rejected {
        RestrictedCandidateRejection rejection;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct Superseded {
        friend bool operator==(const Superseded&, const Superseded&) = default;
    };

    std::variant<CandidateEligible, Committed, Rejected, Superseded> value{Superseded{}};

    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }
    friend bool operator==(const RestrictedCandidateExecutionResult&, const RestrictedCandidateExecutionResult&) = default;
};

}  // namespace corvane
