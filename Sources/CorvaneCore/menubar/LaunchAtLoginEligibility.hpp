#pragma once

// Whether this copy of the program may be registered as a login item:
// automatically, only on the user's explicit request, or never; decided
// once from where and how the program is installed.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

struct MainBundle;

struct LaunchAtLoginEligibility {
    struct Automatic {
        friend bool operator==(const Automatic&, const Automatic&) = default;
    };
    struct ExplicitOnly {
        std::string reason;
        friend bool operator==(const ExplicitOnly&, const ExplicitOnly&) = default;
    };
    struct Unavailable {
        std::string reason;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };

    std::variant<Automatic, ExplicitOnly, Unavailable> value;

    static LaunchAtLoginEligibility automatic() { return {Automatic{}}; }
    static LaunchAtLoginEligibility explicitOnly(std::string reason) { return {ExplicitOnly{std::move(reason)}}; }
    static LaunchAtLoginEligibility unavailable(std::string reason) { return {Unavailable{std::move(reason)}}; }

    bool isAutomatic() const { return std::holds_alternative<Automatic>(value); }
    bool isExplicitOnly() const { return std::holds_alternative<ExplicitOnly>(value); }
    bool isUnavailable() const { return std::holds_alternative<Unavailable>(value); }
    // The text for the user; absent for an automatic copy.
    std::optional<std::string> reason() const;

    friend bool operator==(const LaunchAtLoginEligibility&, const LaunchAtLoginEligibility&) = default;
};

struct LaunchAtLoginEligibilityContext {
    std::optional<std::string> executablePath;
    std::optional<std::string> bundleIdentifier;
    std::filesystem::path homeDirectory;
    // True only in development builds.
    bool isDebugBuild = false;
    // Carried along; no rule reads it.
    std::map<std::string, std::string> environment{};
    friend bool operator==(const LaunchAtLoginEligibilityContext&, const LaunchAtLoginEligibilityContext&) = default;
};

namespace launch_at_login_eligibility {

inline constexpr const char* kExpectedBundleIdentifier = "com.halvorne.corvane";

// Checks in order, the first that fails decides: an executable path at all;
// the program's identifier; a regular executable file behind the path
// (symbolic links resolved); not on removable media; not a development
// build; installed under /usr, /opt or ~/.local for automatic registration.
// The reasons are the platform's texts. Where the platform's login items
// need an installed copy, the last two checks are one: the copy must not lie
// in a build folder (one holding CMakeCache.txt), wherever it is installed
// and whatever kind of build it is.
LaunchAtLoginEligibility resolve(const LaunchAtLoginEligibilityContext& context, const LoginItemTexts& texts = {});

// The running program's context: its main bundle, environment and home.
LaunchAtLoginEligibility production(const MainBundle& bundle, const std::map<std::string, std::string>& environment,
                                    const std::filesystem::path& homeDirectory, const LoginItemTexts& texts = {});

// Both paths with their symbolic links resolved as far as they exist; equal
// paths count as inside. A case-sensitive prefix test with a trailing "/",
// so "/usrx" is not inside "/usr".
bool isInside(const std::filesystem::path& path, const std::filesystem::path& directory);

}  // namespace launch_at_login_eligibility

}  // namespace corvane
