/*
 * Judges from an application's info dictionary and running instances whether it has a Dock icon,
 * and splits user launchers into kept and dropped ones. A declaration in the dictionary settles
 * the matter first, and activation policies count only without one. The splitting rule takes its
 * lookups as functions; the second overload supplies them from the workspace and the bundles, so
 * the rule exists once.
 */
#include "CorvaneCore/launch/LauncherEligibility.hpp"

#include <algorithm>
#include <cctype>

namespace corvane::LauncherEligibility {

// Accepts a flag written as a boolean, a number or text: true, 1.0 and "YES" are set, while "no",
// "0" and " 1" are not, as text is lowercased but not trimmed. A value that is neither boolean nor
// number must be a string, or std::get throws.
bool infoFlag(const InfoDictionary& info, const std::string& key) {
    const auto found = info.find(key);
    if (found == info.end()) return false;
    if (const bool* flag = std::get_if<bool>(&found->second)) return *flag;
    if (const double* number = std::get_if<double>(&found->second)) return *number != 0;
    std::string text = std::get<std::string>(found->second);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "1" || text == "true" || text == "yes";
}

namespace {

bool declaresNoDockIcon(const InfoDictionary& info) { return infoFlag(info, "LSUIElement") || infoFlag(info, "LSBackgroundOnly"); }

}  // namespace

DockIcon dockIcon(const InfoDictionary& info, const std::vector<ActivationPolicy>& runningPolicies) {
    if (declaresNoDockIcon(info)) return DockIcon::hidden;
    // With no running instance there is no policy to judge by, which is different from hidden.
    if (runningPolicies.empty()) return DockIcon::unknown;
    const bool regular = std::find(runningPolicies.begin(), runningPolicies.end(), ActivationPolicy::regular) != runningPolicies.end();
    return regular ? DockIcon::shown : DockIcon::hidden;
}

ImportSplit importable(const std::vector<UserLauncher>& launchers,
                       const std::function<std::optional<ApplicationBundleInfo>(const std::string&)>& installedBundle,
                       const std::function<std::vector<ActivationPolicy>(const std::string&)>& runningPolicies) {
    ImportSplit split;
    for (const UserLauncher& launcher : launchers) {
        const auto bundle = installedBundle(launcher.bundleIdentifier);
        // Without a bundle or a readable dictionary there is no ground for dropping the launcher,
        // so it is kept. The order of the tests also guards the dereference at the end.
        bool keep = !bundle || !bundle->info || declaresNoDockIcon(*bundle->info);
        if (!keep) {
            const auto policies = runningPolicies(launcher.bundleIdentifier);
            // An empty list finds no regular policy, so an application that is not running is
            // kept; only a running regular instance gets its launcher dropped.
            keep = std::find(policies.begin(), policies.end(), ActivationPolicy::regular) == policies.end();
        }
        (keep ? split.kept : split.dropped).push_back(launcher);
    }
    return split;
}

ImportSplit importable(const std::vector<UserLauncher>& launchers, ApplicationWorkspace& workspace, ApplicationBundles& bundles) {
    return importable(
        launchers,
        [&](const std::string& bundleIdentifier) -> std::optional<ApplicationBundleInfo> {
            const auto path = workspace.applicationPath(bundleIdentifier);
            if (!path) return std::nullopt;
            return bundles.bundle(*path);
        },
        [&](const std::string& bundleIdentifier) { return runningPolicies(workspace.applications(bundleIdentifier), bundleIdentifier); });
}

std::vector<ActivationPolicy> runningPolicies(const std::vector<std::shared_ptr<RunningApplication>>& applications,
                                              const std::string& bundleIdentifier) {
    std::vector<ActivationPolicy> policies;
    for (const auto& application : applications) {
        // Null entries and applications with another identifier are skipped, so the list may be
        // shorter than the input.
        if (application && application->bundleIdentifier() == bundleIdentifier) policies.push_back(application->activationPolicy());
    }
    return policies;
}

}  // namespace corvane::LauncherEligibility
