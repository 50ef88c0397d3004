#include "CorvaneCore/menubar/GeneralSettingsPage.hpp"

#include <algorithm>
#include <string_view>

namespace corvane {

namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;
using Status = LaunchAtLoginServiceStatus;

// Always the way to the system's own login items, then at most one group of
// repair buttons, the first that applies: a button that comes and goes
// moves none beside it.
SettingsButtonRow launchAtLoginButtons(const LaunchAtLoginSnapshot& snapshot, const LoginItemTexts& texts) {
    SettingsButtonRow row{{{texts.openSettingsButton, SettingsAction::openLoginItemsSettings}}};
    const bool pending = snapshot.preferenceMode == Mode::enableRequested || snapshot.preferenceMode == Mode::disableRequested;
    if (snapshot.recoveryWarning) {
        row.buttons.push_back({"Keep Disabled", SettingsAction::keepLaunchAtLoginDisabled});
        row.buttons.push_back({"Enable", SettingsAction::enableLaunchAtLogin});
    } else if (snapshot.lastError && pending) {
        row.buttons.push_back({"Retry", SettingsAction::retryLaunchAtLogin});
    } else if (snapshot.eligibility.isExplicitOnly() && snapshot.preferenceMode == Mode::enableRequested &&
               (snapshot.systemStatus == Status::notRegistered || snapshot.systemStatus == Status::notFound)) {
        row.buttons.push_back({"Enable Anyway", SettingsAction::enableLaunchAtLoginAnyway});
    }
    return row;
}

// The settings files whose damage holds management, by the source of their
// safety pause, and the reset the status menu has for the store, if any.
struct HeldSettingsFile {
    const char* source;
    const char* fileName;
    std::optional<SettingsButton> reset;
};

const HeldSettingsFile kHeldSettingsFiles[] = {
    {safety_pause_source::kWindowRules, "window-rules.json", std::nullopt},
    {safety_pause_source::kExcludedApps, "excluded-apps.json", std::nullopt},
    {safety_pause_source::kLaunchers, "launchers.json", std::nullopt},
    {safety_pause_source::kLayouts, "layouts.json", SettingsButton{"Reset Custom Layouts…", SettingsAction::resetCustomLayouts}},
    {safety_pause_source::kSpaceLayouts, "space-layouts.json", SettingsButton{"Reset Desktop Layouts…", SettingsAction::resetDesktopLayouts}},
    {safety_pause_source::kDesktopManagement, "desktop-management.json", std::nullopt},
};

// Each settings file that holds management, what became of it, and the
// ways back; pausing is not the only thing left to do.
void appendHeldSettingsFiles(std::vector<SettingsRow>& rows, const std::vector<SafetyPauseSnapshot>& pauses) {
    for (const HeldSettingsFile& file : kHeldSettingsFiles) {
        const auto pause = std::ranges::find(pauses, std::string_view(file.source), &SafetyPauseSnapshot::source);
        if (pause == pauses.end()) continue;
        rows.push_back(SettingsNote{std::string(file.fileName) + ": " + pause->reason, SettingsTone::red});
        SettingsButtonRow ways;
        if (file.reset) ways.buttons.push_back(*file.reset);
        ways.buttons.push_back({"Restore Settings from Backup…", SettingsAction::restoreSettingsFromBackup});
        ways.buttons.push_back({"Import Settings…", SettingsAction::importSettings});
        rows.push_back(std::move(ways));
    }
}

SettingsStatusRow managementRow(const GeneralSettingsReadings& readings) {
    const bool healthy = !readings.userPaused && !readings.safetyPauseReason;
    // A safety pause says why management cannot run even once the user resumes.
    const std::string detail = readings.safetyPauseReason ? *readings.safetyPauseReason : readings.userPaused ? "Paused by user" : "Running";
    return {"Management", healthy, detail};
}

}  // namespace

LaunchAtLoginPresentation launchAtLoginPresentation(const LaunchAtLoginSnapshot& snapshot, const LoginItemTexts& texts) {
    if (snapshot.recoveryWarning) return {false, "Preference needs attention"};
    const Mode mode = snapshot.preferenceMode;
    switch (snapshot.systemStatus) {
        case Status::notFound: return {false, "Unavailable from this copy or location"};
        case Status::notRegistered:
            if (mode == Mode::enableRequested) return {false, "Waiting to be enabled"};
            return {true, "Disabled"};
        case Status::enabled:
            if (mode == Mode::disableRequested) return {false, "Still registered; retry disabling"};
            return {true, "Enabled"};
        case Status::requiresApproval:
            if (mode == Mode::disabled || mode == Mode::enableRequested) return {true, "Enabled"};
            if (mode == Mode::registered) return {false, texts.approvalRequired};
            return {false, "Still registered; retry disabling"};
    }
    return {false, "Unavailable from this copy or location"};
}

SettingsPageModel makeGeneralSettingsPage(const GeneralSettingsReadings& readings, const LoginItemTexts& texts, const SystemAccessTexts& permission) {
    const LaunchAtLoginSnapshot& login = readings.launchAtLogin;
    SettingsPageModel page{"General", {}};
    auto& rows = page.rows;
    rows.push_back(SettingsSectionTitle{"Startup"});
    rows.push_back(SettingsCheckBox{"Open Corvane at login", login.preferenceMode == Mode::enableRequested || login.preferenceMode == Mode::registered,
                                    SettingsAction::launchAtLoginToggled});
    const auto presentation = launchAtLoginPresentation(login, texts);
    rows.push_back(SettingsStatusRow{"Launch at Login", presentation.healthy, presentation.detail});
    if (readings.restartRestoreEnabled) {
        rows.push_back(SettingsCheckBox{"Restore windows after restart", *readings.restartRestoreEnabled, SettingsAction::restartRestoreToggled});
    }
    rows.push_back(launchAtLoginButtons(login, texts));

    rows.push_back(SettingsSectionTitle{"Management"});
    rows.push_back(managementRow(readings));
    SettingsButtonRow managementButtons{{{readings.userPaused ? "Resume Corvane" : "Pause Corvane", SettingsAction::toggleManagement}}};
    // The hold names its way out beside it.
    if (readings.heldByGettingStarted) managementButtons.buttons.push_back({"Continue Getting Started…", SettingsAction::continueGettingStarted});
    rows.push_back(std::move(managementButtons));
    rows.push_back(SettingsStatusRow{permission.statusTitle, readings.accessibilityTrusted,
                                     readings.accessibilityTrusted ? permission.statusGranted : permission.statusRequired});
    if (permission.settingsRequestButton) {
        rows.push_back(SettingsButtonRow{{{*permission.settingsRequestButton, SettingsAction::requestAccessibilityPermission}}});
    }
    rows.push_back(SettingsStatusRow{permission.desktopDetectionTitle, !readings.nativeSpaceUnavailableMessage,
                                     readings.nativeSpaceUnavailableMessage.value_or("Available")});
    rows.push_back(SettingsButtonRow{{{permission.retryDesktopDetection, SettingsAction::retryNativeSpaceDetection}}});
    // Notes come and go while the page is open, a damaged settings file's
    // with its ways back: after the page's last control they move none. Open
    // at login's notes, which bring no control, come last of all.
    appendHeldSettingsFiles(rows, readings.safetyPauses);
    if (login.recoveryWarning) rows.push_back(SettingsNote{*login.recoveryWarning, SettingsTone::orange});
    if (const auto reason = login.eligibility.reason()) rows.push_back(SettingsNote{*reason, SettingsTone::orange});
    if (login.lastError) rows.push_back(SettingsNote{*login.lastError, SettingsTone::red});
    return page;
}

}  // namespace corvane
