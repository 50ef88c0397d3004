#pragma once

// The mutations of one fast enrollment, before the narrow validator sees
// them: bind the window's identity when it has none yet, place it in its
// WorkArea, write its frame and focus it. Binding names the window by its
// window-server number, so a candidate that must be bound but carries no
// number is withheld as "resolvedWindowIDMissing" instead.

#include <cstdint>
#include <string>

#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/ConfirmedEnrollmentCandidate.hpp"

namespace corvane {

inline constexpr const char* kConfirmedEnrollmentWindowIDMissing = "resolvedWindowIDMissing";

AutomaticUpdateProposal confirmedFocusedEnrollmentProposal(std::uint64_t eventID, const ConfirmedEnrollmentCandidate& candidate,
                                                           const std::string& descriptor);

}  // namespace corvane
