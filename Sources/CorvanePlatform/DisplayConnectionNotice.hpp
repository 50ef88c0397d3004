#pragma once

// The notice a platform posts on the default centre when it lost its
// connection to the display server, which nothing brings back: the
// display's name travels in the user info under kDisplayNameKey. Each of
// the platform's connections may post it, each at most once.

#include <string_view>

namespace corvane::default_notification {

inline constexpr std::string_view kDisplayConnectionWasLost = "corvane.display-connection-was-lost";
inline constexpr std::string_view kDisplayNameKey = "display";

}  // namespace corvane::default_notification
