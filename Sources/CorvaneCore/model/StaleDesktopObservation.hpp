#pragma once

// A shown Desktop that could not be named or read whole, or that changed,
// while a pass read it (as when the display goes): the pass has nothing to
// act on, and the next automatic pass reads the Desktop again. Nothing for
// a user to act on, so its line is information.

#include <exception>

#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

inline bool isStaleDesktopObservation(const std::exception& error) {
    const auto* refused = dynamic_cast<const DesktopProfileError*>(&error);
    return refused != nullptr && (refused->code() == DesktopProfileError::Code::activeSpaceChangedDuringObservation ||
                                  refused->code() == DesktopProfileError::Code::incompleteVisibleWindowObservation ||
                                  refused->code() == DesktopProfileError::Code::unknownCurrentDesktopProfile);
}

}  // namespace corvane
