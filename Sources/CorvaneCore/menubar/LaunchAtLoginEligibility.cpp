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

// The project's build folder holds CMakeCache.txt at its top; a program
// anywhere below one is what the next build replaces, not an installation.
bool isInsideBuildTree(const std::filesystem::path& executable) {
    std::error_code error;
    for (std::filesystem::path folder = executable.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / "CMakeCache.txt", error)) return true;
        if (folder == folder.root_path()) break;
    }
    return false;
}

}  // namespace

bool isInside(const std::filesystem::path& path, const std::filesystem::path& directory) {
    const std::string candidate = resolved(path).string();
    std::string folder = resolved(directory).string();
    if (candidate == folder) return true;
    if (!folder.ends_with('/')) folder += '/';
    return candidate.starts_with(folder);
}

LaunchAtLoginEligibility resolve(const LaunchAtLoginEligibilityContext& context, const LoginItemTexts& texts) {
    using Eligibility = LaunchAtLoginEligibility;
    if (!context.executablePath || context.executablePath->empty()) return Eligibility::unavailable(texts.notInstalledReason);
    if (context.bundleIdentifier != kExpectedBundleIdentifier) return Eligibility::unavailable(texts.identifierReason);
    const auto executable = executableFile(*context.executablePath);
    if (!executable) return Eligibility::unavailable(texts.malformedReason);
    if (isInside(*executable, "/media") || isInside(*executable, "/run/media")) return Eligibility::unavailable(texts.removableMediaReason);
    // Where login items need an installed copy, any copy installed anywhere
    // will do, whatever kind of build it is; only one in its build folder
    // would not start the same program at the next login.
    if (texts.requiresInstalledCopy) {
        return isInsideBuildTree(*executable) ? Eligibility::unavailable(texts.developmentBuildReason) : Eligibility::automatic();
    }
    if (context.isDebugBuild) return Eligibility::unavailable(texts.developmentBuildReason);
    const bool installed = isInside(*executable, "/usr") || isInside(*executable, "/opt") ||
                           (!context.homeDirectory.empty() && isInside(*executable, context.homeDirectory / ".local"));
    if (installed) return Eligibility::automatic();
    return Eligibility::explicitOnly(texts.explicitOnlyReason);
}

LaunchAtLoginEligibility production(const MainBundle& bundle, const std::map<std::string, std::string>& environment,
                                    const std::filesystem::path& homeDirectory, const LoginItemTexts& texts) {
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
    }, texts);
}

}  // namespace launch_at_login_eligibility

}  // namespace corvane
