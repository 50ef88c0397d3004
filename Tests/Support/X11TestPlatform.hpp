#pragma once

// The live platform on a test display, with no user storage: what the
// backend tests drive directly, without a running corvane.

#include "CorvanePlatform/x11/X11Platform.hpp"

#include <optional>
#include <string>

namespace corvane::testing {

inline std::optional<PlatformServices> makeTestX11Platform(Runtime& runtime, const std::string& displayName) {
    SimulatedPlatformOptions options;
    options.userStorage = UserStorage{{}, nullptr};
    return makeX11Platform(runtime, std::move(options), displayName);
}

}  // namespace corvane::testing
