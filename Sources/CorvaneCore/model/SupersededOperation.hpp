#pragma once

// An operation a newer focus transition superseded ended as it should: the
// newer one carries the user's intent on. Its log line is information, not
// an error the user should act on.

#include "CorvaneCore/model/DesktopProfileError.hpp"

#include <exception>

namespace corvane {

inline bool isSupersededOperation(const std::exception& error) {
    const auto* refused = dynamic_cast<const DesktopProfileError*>(&error);
    return refused != nullptr && refused->code() == DesktopProfileError::Code::focusTransitionSuperseded;
}

// Whether the error held is an exception the test accepts; none, or one
// that is no std::exception, never is.
template <class Test>
bool heldErrorSatisfies(const std::exception_ptr& error, Test&& test) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return test(thrown);
    } catch (...) {
        return false;
    }
}

inline bool isSupersededOperation(const std::exception_ptr& error) {
    return heldErrorSatisfies(error, [](const std::exception& thrown) { return isSupersededOperation(thrown); });
}

}  // namespace corvane
