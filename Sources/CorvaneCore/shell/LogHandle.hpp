#pragma once

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// The shell's name for a category of the system log.
using LogHandle = Logger;

}  // namespace corvane
