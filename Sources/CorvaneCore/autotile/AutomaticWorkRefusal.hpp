#pragma once

// Automatic work that stopped because newer work took over or management
// paused (its leases changed, a newer focus superseded it, its effects
// were withheld), or because the window it placed closed meanwhile or did
// not answer in time, ended as designed: the next pass carries it on. It is
// told as information; anything else is an error.

#include <exception>

namespace corvane {

bool isAutomaticWorkRefusal(const std::exception& error);

}  // namespace corvane
