#pragma once

// The executable's storage on Linux: the XDG data folder as Application
// Support and the user defaults in their JSON file under the XDG config
// folder.

#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// Throws std::runtime_error when the environment names no folder for the
// user's files (neither the XDG variables nor HOME are usable).
UserStorage makeLinuxUserStorage(Runtime& runtime, const EnvironmentLookup& environment);

}  // namespace corvane
