#pragma once

// The switches the process reads from its environment once at start-up,
// gathered into one immutable record that the start-up hands to the
// components that need it. Changing a variable takes effect at the next launch.

#include "CorvaneCore/shell/EnvironmentSwitches.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvanePlatform/PlatformLaunchers.hpp"

namespace corvane {

// The signature half of every global hot key's identifier: the
// four-character code "VIVA", first byte most significant.
inline constexpr std::uint32_t hotKeySignature = (std::uint32_t{'V'} << 24) | (std::uint32_t{'I'} << 16) | (std::uint32_t{'V'} << 8) | std::uint32_t{'A'};

struct AppConfiguration {
    bool hotKeysEnabled = true;
    bool startupBootstrapEnabled = true;
    bool autoTileEnabled = true;
    bool confirmedFastEnrollmentEnabled = true;
    bool eventDrivenAutoTileEnabled = true;
    bool privateAXWindowIDEnabled = true;
    bool canonicalIdentityEnabled = true;
    bool candidateScopedCaptureEnabled = true;
    std::set<std::string> ignoredBundleIdentifiers = defaultIgnoredBundleIdentifiers();
    std::set<std::string> ignoredAppNames = defaultIgnoredAppNames();

    bool operator==(const AppConfiguration&) const = default;

    // Never fails: every value is accepted and unknown variables are ignored.
    // The platform's launchers are the ones ignored unless the environment
    // names others.
    static AppConfiguration load(const Environment& environment, const PlatformLaunchers& launchers = {});

    // The launcher applications whose windows are never managed, unless the
    // environment names others.
    static std::set<std::string> defaultIgnoredBundleIdentifiers(const PlatformLaunchers& launchers = {});
    static std::set<std::string> defaultIgnoredAppNames(const PlatformLaunchers& launchers = {});

private:
    // A comma-separated list: absent or blank gives the defaults; otherwise
    // the trimmed, non-empty pieces (which may be none at all).
    static std::set<std::string> stringSet(const std::optional<std::string>& value, const std::set<std::string>& defaults);
};

}  // namespace corvane
