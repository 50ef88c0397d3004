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

inline bool isSupersededOperation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return isSupersededOperation(thrown);
    } catch (...) {
        return false;
    }
}

}  // namespace corvane
