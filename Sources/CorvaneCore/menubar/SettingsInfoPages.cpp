/*
 * Turns the arguments it is given into page values made of notes and button rows, keeping no state
 * and running no action itself. Rows appear in the order they are added, and each button carries
 * the SettingsAction it asks for, so acting on a click is left to whoever shows the page. The
 * About page gets its first line from aboutVersionLine, which reads two bundle values with the
 * same fallback.
 */
#include "CorvaneCore/menubar/SettingsInfoPages.hpp"

namespace corvane {

namespace {

std::string textOrDevelopment(const PlistMap& info, std::string_view key) {
    const auto found = info.find(key);
    if (found == info.end()) return "development";
    const auto* text = found->second.get<std::string>();
    return text ? *text : "development";
}

}  // namespace

SettingsPageModel makeBackupSettingsPage(bool recoveryRequired) {
    SettingsPageModel page{"Backup & Diagnostics", {}};
    auto& rows = page.rows;
    rows.push_back(SettingsNote{"Export or restore layouts, the default layout, Desktop layout and management mappings, appearance, exclusions, and "
                                "hotkeys. Authentication secrets are never exported."});
    rows.push_back(SettingsButtonRow{{{"Export Settings…", SettingsAction::exportSettings}, {"Import Settings…", SettingsAction::importSettings}}});
    // The recovery rows are added to the page and do not replace the ordinary export and import
    // buttons above them.
    if (recoveryRequired) {
        rows.push_back(SettingsNote{"Settings recovery is incomplete. Management stays paused until a backup is restored successfully. Damaged recovery "
                                    "records are preserved."});
        rows.push_back(SettingsButtonRow{{{"Restore Settings from Backup…", SettingsAction::restoreSettingsFromBackup}}});
    }
    rows.push_back(SettingsNote{"Diagnostics redact window titles by default."});
    rows.push_back(SettingsButtonRow{{{"Copy Diagnostics", SettingsAction::copyDiagnostics}, {"Export Diagnostics…", SettingsAction::exportDiagnostics}}});
    return page;
}

std::string aboutVersionLine(const PlistMap& bundleInfo) {
    return "Corvane " + textOrDevelopment(bundleInfo, "CFBundleShortVersionString") + " (" + textOrDevelopment(bundleInfo, "CFBundleVersion") + ")";
}

SettingsPageModel makeAboutSettingsPage(const PlistMap& bundleInfo, const std::string& operatingSystemDescription, const std::string& productDescription,
                                        bool offersChangelog) {
    SettingsButtonRow buttons{{{"Contact Support…", SettingsAction::contactSupport}}};
    // Goes in at the front, so What's New stands before Contact Support; without a changelog the
    // row keeps its single button.
    if (offersChangelog) buttons.buttons.insert(buttons.buttons.begin(), {"What's New", SettingsAction::openChangelog});
    return {"About",
            {
                SettingsNote{aboutVersionLine(bundleInfo)},
                SettingsNote{operatingSystemDescription},
                SettingsNote{productDescription},
                std::move(buttons),
            }};
}

// Holds a note and no button row, so the page itself offers nothing to start during the operation.
SettingsPageModel makeUpdatingSettingsPage() {
    return {"Updating Settings",
            {SettingsNote{"A settings operation is in progress. You can keep using your other apps. Settings controls return when the operation finishes."}}};
}

SettingsPageModel makeTitledSettingsPage(const std::string& title) { return {title, {}}; }

}  // namespace corvane
