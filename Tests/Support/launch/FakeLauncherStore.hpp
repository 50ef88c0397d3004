#pragma once

// A launcher store with a fixed set of launcher bundle identifiers and
// application names, answering as the real store's built-in set does.

#include "CorvaneCore/system/LauncherStore.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace corvane::testing {

class FakeLauncherStore final : public LauncherStore {
public:
    FakeLauncherStore(std::set<std::string> bundleIdentifiers = {}, std::set<std::string> appNames = {})
        : bundleIdentifiers_(std::move(bundleIdentifiers)), appNames_(std::move(appNames)) {}

    bool isLauncher(std::string_view bundleIdentifier, std::string_view appName) const override {
        if (!bundleIdentifier.empty() && bundleIdentifiers_.contains(std::string(bundleIdentifier))) return true;
        return !appName.empty() && appNames_.contains(std::string(appName));
    }

    std::set<std::string> userBundleIdentifiers() const override { return userLaunchers; }
    std::optional<std::string> unavailableWarning() const override { return warning; }

    // The launchers the user added, and the unreadable file's warning.
    std::set<std::string> userLaunchers;
    std::optional<std::string> warning;

private:
    std::set<std::string> bundleIdentifiers_;
    std::set<std::string> appNames_;
};

}  // namespace corvane::testing
