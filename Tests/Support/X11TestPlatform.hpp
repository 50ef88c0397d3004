#pragma once

// The live platform on a test display, with no user storage: what the
// backend tests drive directly, without a running corvane.

#include "CorvanePlatform/x11/X11Platform.hpp"

#include <map>
#include <optional>
#include <string>

namespace corvane::testing {

// `environment` is the process environment the platform reads (where the
// desktop entries are, say).
inline std::optional<PlatformServices> makeTestX11Platform(Runtime& runtime, const std::string& displayName,
                                                           std::map<std::string, std::string> environment = {}) {
    SimulatedPlatformOptions options;
    options.userStorage = UserStorage{{}, nullptr};
    options.environment = std::move(environment);
    return makeX11Platform(runtime, std::move(options), displayName);
}

}  // namespace corvane::testing
