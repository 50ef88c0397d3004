#pragma once

// How one focus or clear delivery ended; each delivery reports exactly one.
// Its text form, used in traces, is the case name.

#include <array>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class FocusPresentationOutcome {
    applied,
    alreadyAbsentOrDifferentOwner,
    supersededByNewerEpoch,
    supersededByDesktopChange,
    abandonedByPresentationHide,
    abandonedWithoutPresentationHandler,
    abandonedWithoutPresentationTarget,
    abandonedDuringShutdown,
};

template <>
struct CaseNames<FocusPresentationOutcome> {
    static constexpr std::array<std::string_view, 8> names{"applied",
                                                           "alreadyAbsentOrDifferentOwner",
                                                           "supersededByNewerEpoch",
                                                           "supersededByDesktopChange",
                                                           "abandonedByPresentationHide",
                                                           "abandonedWithoutPresentationHandler",
                                                           "abandonedWithoutPresentationTarget",
                                                           "abandonedDuringShutdown"};
};

// The overlay changed as asked, or it was decided that it must not: the
// abandonments are not settled.
constexpr bool isSettled(FocusPresentationOutcome outcome) {
    return outcome == FocusPresentationOutcome::applied || outcome == FocusPresentationOutcome::alreadyAbsentOrDifferentOwner ||
           outcome == FocusPresentationOutcome::supersededByNewerEpoch || outcome == FocusPresentationOutcome::supersededByDesktopChange;
}

}  // namespace corvane
