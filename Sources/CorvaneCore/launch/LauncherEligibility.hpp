#pragma once

// Whether an application may be a launcher: a launcher shows no Dock icon.
// An application declares that in its Info values, or shows it by how its
// running instances are activated.

#include "CorvaneCore/launch/UserLauncher.hpp"
#include "CorvanePlatform/ApplicationBundles.hpp"
#include "CorvanePlatform/Applications.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

namespace LauncherEligibility {

enum class DockIcon { hidden, shown, unknown };

using InfoDictionary = std::map<std::string, BundleInfoValue>;

// A Boolean true, a non-zero number, or the text "1", "true" or "yes" in
// any letter case; absent or anything else is false.
bool infoFlag(const InfoDictionary& info, const std::string& key);

DockIcon dockIcon(const InfoDictionary& info, const std::vector<ActivationPolicy>& runningPolicies);

struct ImportSplit {
    std::vector<UserLauncher> kept;
    std::vector<UserLauncher> dropped;
    friend bool operator==(const ImportSplit&, const ImportSplit&) = default;
};

// Drops, in order, the imported launchers whose installed application has
// no Dock-icon declaration and a running instance with a Dock icon; keeps
// the rest, including those not installed or not running.
ImportSplit importable(const std::vector<UserLauncher>& launchers,
                       const std::function<std::optional<ApplicationBundleInfo>(const std::string&)>& installedBundle,
                       const std::function<std::vector<ActivationPolicy>(const std::string&)>& runningPolicies);
// The same, asking the workspace and the bundles on disk.
ImportSplit importable(const std::vector<UserLauncher>& launchers, ApplicationWorkspace& workspace, ApplicationBundles& bundles);

// The activation policies of the running applications with that identifier.
std::vector<ActivationPolicy> runningPolicies(const std::vector<std::shared_ptr<RunningApplication>>& applications,
                                              const std::string& bundleIdentifier);

}  // namespace LauncherEligibility

}  // namespace corvane
