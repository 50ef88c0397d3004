#include "CorvaneCore/menubar/LaunchAtLoginEligibility.hpp"

#include <system_error>
#include <unistd.h>

#include "CorvanePlatform/ProcessServices.hpp"

namespace corvane {

std::optional<std::string> LaunchAtLoginEligibility::reason() const {
    if (const auto* explicitOnly = std::get_if<ExplicitOnly>(&value)) return explicitOnly->reason;
    if (const auto* unavailable = std::get_if<Unavailable>(&value)) return unavailable->reason;
    return std::nullopt;
}

namespace launch_at_login_eligibility {

namespace {

constexpr const char* kNotInstalledReason = "Open Corvane from a properly installed app bundle to use launch at login.";
constexpr const char* kIdentifierReason = "This copy does not have the expected Corvane bundle identifier.";
constexpr const char* kMalformedReason = "This Corvane app bundle is malformed.";
constexpr const char* kRemovableMediaReason = "Move Corvane off the mounted disk image before enabling it at login.";
constexpr const char* kDebugBuildReason = "Project-local and debug builds cannot replace the installed Corvane login item.";
constexpr const char* kExplicitOnlyReason = "For reliable launch-at-login behavior, move Corvane to Applications.";

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// The resolved path of a regular file the user may execute; absent otherwise.
std::optional<std::filesystem::path> executableFile(const std::string& path) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(canonical, error) || ::access(canonical.c_str(), X_OK) != 0) return std::nullopt;
    return canonical;
}

}  // namespace

bool isInside(const std::filesystem::path& path, const std::filesystem::path& directory) {
    const std::string candidate = resolved(path).string();
    std::string folder = resolved(directory).string();
    if (candidate == folder) return true;
    if (!folder.ends_with('/')) folder += '/';
    return candidate.starts_with(folder);
}

LaunchAtLoginEligibility resolve(const LaunchAtLoginEligibilityContext& context) {
    if (!context.executablePath || context.executablePath->empty()) return LaunchAtLoginEligibility::unavailable(kNotInstalledReason);
    if (context.bundleIdentifier != kExpectedBundleIdentifier) return LaunchAtLoginEligibility::unavailable(kIdentifierReason);
    const auto executable = executableFile(*context.executablePath);
    if (!executable) return LaunchAtLoginEligibility::unavailable(kMalformedReason);
    if (isInside(*executable, "/media") || isInside(*executable, "/run/media")) return LaunchAtLoginEligibility::unavailable(kRemovableMediaReason);
    if (context.isDebugBuild) return LaunchAtLoginEligibility::unavailable(kDebugBuildReason);
    const bool installed = isInside(*executable, "/usr") || isInside(*executable, "/opt") ||
                           (!context.homeDirectory.empty() && isInside(*executable, context.homeDirectory / ".local"));
    return installed ? LaunchAtLoginEligibility::automatic() : LaunchAtLoginEligibility::explicitOnly(kExplicitOnlyReason);
}

LaunchAtLoginEligibility production(const MainBundle& bundle, const std::map<std::string, std::string>& environment,
                                    const std::filesystem::path& homeDirectory) {
#ifdef NDEBUG
    constexpr bool isDebugBuild = false;
#else
    constexpr bool isDebugBuild = true;
#endif
    return resolve({
        .executablePath = bundle.executablePath.empty() ? std::nullopt : std::optional<std::string>(bundle.executablePath),
        .bundleIdentifier = bundle.identifier,
        .homeDirectory = homeDirectory,
        .isDebugBuild = isDebugBuild,
        .environment = environment,
    });
}

}  // namespace launch_at_login_eligibility

}  // namespace corvane
