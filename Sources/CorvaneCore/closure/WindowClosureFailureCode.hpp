#pragma once

// Why window-closure focus could not return focus to a closed window's
// successor, so that the closure transaction can settle: the successor is
// gone or no longer that WorkArea's window, the system did not confirm its
// focus, another application stayed frontmost, or the front order of the
// successor and the other WorkAreas' front windows did not settle.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CorvaneCore/model/CaseNames.hpp"

namespace corvane {

enum class WindowClosureFailureCode { successorUnavailable, focusNotVerified, frontmostProcessMismatch, zOrderNotVerified };

template <>
struct CaseNames<WindowClosureFailureCode> {
    static constexpr std::array<std::string_view, 4> names{"successorUnavailable", "focusNotVerified", "frontmostProcessMismatch", "zOrderNotVerified"};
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
