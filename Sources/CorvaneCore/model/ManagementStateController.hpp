#pragma once

// The two kinds of pause that withhold management: the user's pause, one
// switch kept across launches in user defaults ("managementPaused"), and the
// safety pauses that components set while something they depend on is
// broken, one per source, each with a reason shown to the user. Only the
// settings-import recovery pause is also kept across launches
// ("settingsImportRecoveryReason"); every other owner sets its pause again at
// start-up.
//
// Any thread may call it. One lock guards the state (user-defaults writes
// happen under it, so the stored pause never disagrees with the memory);
// traces and the change handler run after the lock is released.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvanePlatform/Storage.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

struct SafetyPauseSnapshot {
    std::string source;
    std::string reason;

    friend bool operator==(const SafetyPauseSnapshot&, const SafetyPauseSnapshot&) = default;
};

namespace safety_pause_source {
inline constexpr const char* kAccessibility = "accessibility";
inline constexpr const char* kNativeSpace = "native-space";
inline constexpr const char* kDesktopManagement = "desktop-management";
inline constexpr const char* kDesktopManagementRollback = "desktop-management-rollback";
inline constexpr const char* kLayouts = "layouts";
inline constexpr const char* kSpaceLayouts = "space-layouts";
inline constexpr const char* kWindowRules = "window-rules";
inline constexpr const char* kExcludedApps = "excluded-apps";
inline constexpr const char* kLaunchers = "launchers";
inline constexpr const char* kOnboarding = "onboarding";
inline constexpr const char* kSettingsImport = "settings-import";
inline constexpr const char* kSettingsImportRollback = "settings-import-rollback";
inline constexpr const char* kUnsafeFolder = "unsafe-folder";
}  // namespace safety_pause_source

class ManagementStateController {
public:
    static constexpr const char* kManagementPausedKey = "managementPaused";
    static constexpr const char* kSettingsImportRecoveryReasonKey = "settingsImportRecoveryReason";

    struct State {
        bool userPaused = false;
        // Sorted by source, which is the order reasons are joined and listed in.
        std::map<std::string, std::string> safetyPauseReasons;
    };

    // Without defaults nothing is read or written and both pauses start off.
    ManagementStateController(std::shared_ptr<UserDefaults> defaults, const AppLog& log);

    ManagementStateController(const ManagementStateController&) = delete;
    ManagementStateController& operator=(const ManagementStateController&) = delete;

    // Stores the user pause (written to the defaults on every call) and
    // returns whether management is paused afterwards: true when pausing;
    // when resuming, whether a safety pause remains.
    bool setPaused(bool paused);
    // A reason sets or replaces the source's pause; none lifts it.
    void setSafetyPause(const std::string& source, const std::optional<std::string>& reason);
    // Lifts the settings-import recovery pause for the length of a running
    // import (only while "settings-import" is set); the stored reason stays,
    // so the pause returns at the next launch.
    void temporarilyClearSettingsImportRecoveryPause();

    bool isUserPaused() const;
    // The user pause or any safety pause.
    bool isPaused() const;
    bool hasSafetyPause(const std::optional<std::string>& excluding = std::nullopt) const;
    // The other sources' reasons in ascending order of source, joined by "; ".
    std::optional<std::string> safetyPauseReason(const std::optional<std::string>& excluding) const;
    std::optional<std::string> currentSafetyPauseReason() const { return safetyPauseReason(std::nullopt); }
    std::vector<SafetyPauseSnapshot> safetyPauses() const;

    // Called after the user pause changes, a safety pause is set, replaced
    // or lifted, or the recovery pause is lifted for an import.
    LockedCallback<void>& changeHandler() { return changeHandler_; }

private:
    void traceSafetyPauseChange(const std::string& source, const std::optional<std::string>& reason,
                                const std::vector<std::string>& activeSources) const;

    std::shared_ptr<UserDefaults> defaults_;
    const AppLog* log_;
    StateLocked<State> state_;
    LockedCallback<void> changeHandler_;
};

}  // namespace corvane
