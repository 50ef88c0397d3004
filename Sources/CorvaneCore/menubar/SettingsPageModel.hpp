#pragma once

// A settings page that is rebuilt from the current state rather than edited
// in place (General, Backup & Diagnostics, About, the busy page): a title
// and rows, each row a value, so a view can tell an unchanged page from a
// changed one and touch only what changed.

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane {

// What a control of such a page asks for.
enum class SettingsAction {
    launchAtLoginToggled,
    restartRestoreToggled,
    keepLaunchAtLoginDisabled,
    enableLaunchAtLogin,
    retryLaunchAtLogin,
    enableLaunchAtLoginAnyway,
    openLoginItemsSettings,
    toggleManagement,
    continueGettingStarted,
    requestAccessibilityPermission,
    retryNativeSpaceDetection,
    exportSettings,
    importSettings,
    restoreSettingsFromBackup,
    copyDiagnostics,
    exportDiagnostics,
    openChangelog,
    contactSupport,
    // The resets the status menu offers for the layout stores.
    resetCustomLayouts,
    resetDesktopLayouts,
};

enum class SettingsTone { secondary, orange, red };

struct SettingsSectionTitle {
    std::string text;
    friend bool operator==(const SettingsSectionTitle&, const SettingsSectionTitle&) = default;
};

// A wrapping label.
struct SettingsNote {
    std::string text;
    SettingsTone tone = SettingsTone::secondary;
    friend bool operator==(const SettingsNote&, const SettingsNote&) = default;
};

struct SettingsCheckBox {
    std::string title;
    bool isOn = false;
    SettingsAction action = SettingsAction::launchAtLoginToggled;
    friend bool operator==(const SettingsCheckBox&, const SettingsCheckBox&) = default;
};

// "●" green when healthy, orange otherwise, then "<title>: <detail>".
struct SettingsStatusRow {
    std::string title;
    bool healthy = true;
    std::string detail;
    friend bool operator==(const SettingsStatusRow&, const SettingsStatusRow&) = default;
};

struct SettingsButton {
    std::string title;
    SettingsAction action = SettingsAction::openLoginItemsSettings;
    friend bool operator==(const SettingsButton&, const SettingsButton&) = default;
};

struct SettingsButtonRow {
    std::vector<SettingsButton> buttons;
    friend bool operator==(const SettingsButtonRow&, const SettingsButtonRow&) = default;
};

using SettingsRow = std::variant<SettingsSectionTitle, SettingsNote, SettingsCheckBox, SettingsStatusRow, SettingsButtonRow>;

struct SettingsPageModel {
    std::string title;
    std::vector<SettingsRow> rows;
    friend bool operator==(const SettingsPageModel&, const SettingsPageModel&) = default;
};

}  // namespace corvane
