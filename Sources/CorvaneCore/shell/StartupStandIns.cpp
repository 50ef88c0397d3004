/*
 * Tells whether an application is a launcher by looking up its bundle identifier or its name in
 * two fixed sets.
 */
#include "CorvaneCore/shell/StartupStandIns.hpp"

namespace corvane {

BuiltInLauncherStore::BuiltInLauncherStore(std::set<std::string> bundleIdentifiers, std::set<std::string> appNames)
    : bundleIdentifiers_(bundleIdentifiers.begin(), bundleIdentifiers.end()), appNames_(appNames.begin(), appNames.end()) {}

bool BuiltInLauncherStore::isLauncher(std::string_view bundleIdentifier, std::string_view appName) const {
    // A match on either text is enough; an empty one never matches.
    if (!bundleIdentifier.empty() && bundleIdentifiers_.contains(bundleIdentifier)) return true;
    return !appName.empty() && appNames_.contains(appName);
}

}  // namespace corvane
