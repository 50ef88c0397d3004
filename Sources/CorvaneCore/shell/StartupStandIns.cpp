#include "CorvaneCore/shell/StartupStandIns.hpp"

namespace corvane {

BuiltInLauncherStore::BuiltInLauncherStore(std::set<std::string> bundleIdentifiers, std::set<std::string> appNames)
    : bundleIdentifiers_(bundleIdentifiers.begin(), bundleIdentifiers.end()), appNames_(appNames.begin(), appNames.end()) {}

bool BuiltInLauncherStore::isLauncher(std::string_view bundleIdentifier, std::string_view appName) const {
    if (!bundleIdentifier.empty() && bundleIdentifiers_.contains(bundleIdentifier)) return true;
    return !appName.empty() && appNames_.contains(appName);
}

AppearanceSettings InMemoryAppearanceSettingsStore::settings() const {
    return settings_.withLock([](const AppearanceSettings& settings) { return settings; });
}

void InMemoryAppearanceSettingsStore::replace(const AppearanceSettings& settings) {
    settings_.withLock([&](AppearanceSettings& current) { current = settings; });
}

}  // namespace corvane
