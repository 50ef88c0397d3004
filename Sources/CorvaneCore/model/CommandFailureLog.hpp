#pragma once

// How a user's command that did not run is logged: in the words this
// platform names its Desktops with, and as information when the present
// state explains the refusal (the refusal text is then the command's
// answer), as an error otherwise.

#include <exception>
#include <string_view>

#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

class Logger;

void logCommandFailure(const Logger& logger, std::string_view prefix, const std::exception& error, const DesktopProfileErrorWords& words);
// The same for a held error; one that is no exception at all failed.
void logCommandFailure(const Logger& logger, std::string_view prefix, const std::exception_ptr& error, const DesktopProfileErrorWords& words);

}  // namespace corvane
