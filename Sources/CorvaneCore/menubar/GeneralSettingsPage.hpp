#pragma once

// The General page as a value: Open at login with its status and repair
// buttons, restoring windows after a restart, the management pause, the
// Accessibility permission and native Space detection, from fresh readings.

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvaneCore/menubar/SettingsPageModel.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvanePlatform/DesktopSystemNames.hpp"

namespace corvane {

struct GeneralSettingsReadings {
    LaunchAtLoginSnapshot launchAtLogin{};
    // Absent while there is no restart-restore journal.
    std::optional<bool> restartRestoreEnabled{};
    bool userPaused = false;
    // The safety pauses' reasons, ordered by source and joined; absent: none.
    std::optional<std::string> safetyPauseReason{};
    // Management waits for Getting Started to be finished.
    bool heldByGettingStarted = false;
    // Each safety pause with its source: those of settings files that could
    // not be read are shown with the way back.
    std::vector<SafetyPauseSnapshot> safetyPauses{};
    bool accessibilityTrusted = false;
    // Absent while native Space detection works.
    std::optional<std::string> nativeSpaceUnavailableMessage{};
};

struct LaunchAtLoginPresentation {
    bool healthy = false;
    std::string detail;
    friend bool operator==(const LaunchAtLoginPresentation&, const LaunchAtLoginPresentation&) = default;
};

// The "Launch at Login" row; the first matching condition wins.
// The system's login items are named in `texts`.
LaunchAtLoginPresentation launchAtLoginPresentation(const LaunchAtLoginSnapshot& snapshot, const LoginItemTexts& texts = {});

// The permission Corvane needs is named in `permission`.
SettingsPageModel makeGeneralSettingsPage(const GeneralSettingsReadings& readings, const LoginItemTexts& texts = {},
                                          const SystemAccessTexts& permission = {});

}  // namespace corvane
