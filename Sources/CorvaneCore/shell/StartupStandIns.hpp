#pragma once

// What the start-up hands to built components in place of objects of
// subsystems that are not built yet. Each answers as its subsystem does with
// no work and no settings: only the configuration's built-in launchers, no
// closure-focus callback work, the default appearance. Each subsystem replaces its own stand-in when it
// is built.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/closure/WindowClosureFocusCallbackDisposition.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCallbackHandling.hpp"
#include "CorvaneCore/launch/LauncherStore.hpp"
#include "CorvaneCore/launch/LogicalLaunchFocusTransactions.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// The built-in launchers only: the configuration's ignored bundle
// identifiers and application names.
class BuiltInLauncherStore final : public LauncherStore {
public:
    BuiltInLauncherStore(std::set<std::string> bundleIdentifiers, std::set<std::string> appNames);
    bool isLauncher(std::string_view bundleIdentifier, std::string_view appName) const override;
    // No launchers file: the user has added none, and none is unreadable.
    std::set<std::string> userBundleIdentifiers() const override { return {}; }
    std::optional<std::string> unavailableWarning() const override { return std::nullopt; }

private:
    std::set<std::string, std::less<>> bundleIdentifiers_;
    std::set<std::string, std::less<>> appNames_;
};

// No closure work ever takes a focused-window callback.
class IdleWindowClosureFocusCallbackHandling final : public WindowClosureFocusCallbackHandling {
public:
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallback(const std::optional<NativeWindowIdentity>&,
                                                                           const std::optional<ProcessInstanceIdentity>&, double) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
    WindowClosureFocusCallbackDisposition handleWindowClosureFocusCallbackForCommit(const std::optional<NativeWindowIdentity>&,
                                                                                   const std::optional<ProcessInstanceIdentity>&, double,
                                                                                   const DesktopProfile&) override {
        return WindowClosureFocusCallbackDisposition::ordinary();
    }
};

// No launch handoff runs, so no focus transition keeps a launch focus lease
// and no launch focus or presentation is current.
class NoLogicalLaunchFocusTransactions final : public LogicalLaunchFocusTransactions {
public:
    std::optional<LogicalLaunchFocusTransactionLease> lease(FocusTransitionID) const override { return std::nullopt; }
    bool logicalLaunchFocusLeaseIsCurrent(FocusTransitionID, const DesktopProfile&) const override { return false; }
    bool logicalLaunchPresentationContinuationIsCurrent(FocusTransitionID) const override { return false; }
    void removeLease(FocusTransitionID) override {}
};

// The default appearance, kept in memory only: nothing is read or saved.
class InMemoryAppearanceSettingsStore final : public AppearanceSettingsStore {
public:
    AppearanceSettings settings() const override;
    void replace(const AppearanceSettings& settings) override;

private:
    StateLocked<AppearanceSettings> settings_{AppearanceSettings::defaults(), "startup-appearance-settings"};
};

}  // namespace corvane
