#pragma once

// A launcher application the user added: its windows are launched into the
// WorkArea the user was in. The path is where the application was when it
// was added; it is stored and written back, never used to find or open it.

#include <optional>
#include <string>

namespace corvane {

struct UserLauncher {
    std::string bundleIdentifier;
    std::string displayName;
    std::optional<std::string> applicationPath;

    friend bool operator==(const UserLauncher&, const UserLauncher&) = default;
};

}  // namespace corvane
