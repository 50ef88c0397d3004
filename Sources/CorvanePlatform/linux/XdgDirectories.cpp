#include "CorvanePlatform/Storage.hpp"

namespace corvane {
namespace {

// Only absolute paths count: a relative value of an XDG variable is invalid
// and must be ignored, or the files would follow the working directory.
std::optional<std::filesystem::path> absolutePath(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> xdgDirectory(const EnvironmentLookup& environment, std::string_view variable,
                                                  const std::filesystem::path& underHome) {
    if (auto path = absolutePath(environment(variable))) return path;
    if (auto home = absolutePath(environment("HOME"))) return *home / underHome;
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> defaultApplicationSupportDirectory(const EnvironmentLookup& environment) {
    return xdgDirectory(environment, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> defaultUserDefaultsFile(const EnvironmentLookup& environment) {
    auto configHome = xdgDirectory(environment, "XDG_CONFIG_HOME", ".config");
    if (!configHome) return std::nullopt;
    return *configHome / "Corvane" / "user-defaults.json";
}

}  // namespace corvane
