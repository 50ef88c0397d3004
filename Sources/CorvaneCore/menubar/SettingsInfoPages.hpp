#pragma once

// The pages of the Settings window that only show facts and offer actions:
// Backup & Diagnostics, About, and the page shown while a settings
// operation runs.

#include <string>

#include "CorvaneCore/menubar/SettingsPageModel.hpp"
#include "CorvanePlatform/PropertyList.hpp"

namespace corvane {

SettingsPageModel makeBackupSettingsPage(bool recoveryRequired);

// "Corvane <short version> (<build>)"; a value that is missing or not text
// reads "development".
std::string aboutVersionLine(const PlistMap& bundleInfo);
// `productDescription` says what the program is, in the platform's words.
// What's New is offered when the build names a changelog.
SettingsPageModel makeAboutSettingsPage(const PlistMap& bundleInfo, const std::string& operatingSystemDescription, const std::string& productDescription,
                                        bool offersChangelog = true);

SettingsPageModel makeUpdatingSettingsPage();

// The page of a pane that is not part of this program yet: its title only.
SettingsPageModel makeTitledSettingsPage(const std::string& title);

}  // namespace corvane
