#pragma once

// Why a window-closure attempt or preflight plan ended without returning
// focus to the closed window's successor: the authorisation was declined,
// the Desktop, ownership, generation, management or process changed, the
// destroyed window came back, the successor is gone, elsewhere or on several
// Desktops, the system did not confirm its focus or front order, another
// application stayed frontmost, or the closure expired or was superseded.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WindowClosureFailureCode {
    authorizationDeclined,
    activeSpaceChanged,
    canonicalOwnershipChanged,
    destroyedWindowBecameLive,
    focusTransitionBusy,
    generationChanged,
    managementUnavailable,
    processEpochChanged,
    successorForeignSpace,
    successorMultiSpace,
    successorUnavailable,
    focusNotVerified,
    frontmostProcessMismatch,
    zOrderNotVerified,
    expired,
    superseded,
};

template <>
struct CaseNames<WindowClosureFailureCode> {
    static constexpr std::array<std::string_view, 16> names{
        "authorizationDeclined",
        "activeSpaceChanged",
        "canonicalOwnershipChanged",
        "destroyedWindowBecameLive",
        "focusTransitionBusy",
        "generationChanged",
        "managementUnavailable",
        "processEpochChanged",
        "successorForeignSpace",
        "successorMultiSpace",
        "successorUnavailable",
        "focusNotVerified",
        "frontmostProcessMismatch",
        "zOrderNotVerified",
        "expired",
        "superseded",
    };
};

// The error that carries a failure code; its text is the code's name.
class WindowClosureFailure : public std::runtime_error {
public:
    explicit WindowClosureFailure(WindowClosureFailureCode code) : std::runtime_error(std::string(caseName(code))), code_(code) {}
    WindowClosureFailureCode code() const { return code_; }

private:
    WindowClosureFailureCode code_;
};

}  // namespace corvane
