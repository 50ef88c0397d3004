#pragma once

// What the menu and the Settings window ask of the settings archive: whether
// an export or import is under way or a recovery pending, and starting one.
// The archive's controller answers it. Main thread.

namespace corvane {

class SettingsArchiveOperations {
public:
    virtual ~SettingsArchiveOperations() = default;

    // True while an export or import is under way.
    virtual bool isBusy() const = 0;
    // True while a settings recovery is pending.
    virtual bool recoveryRequired() const = 0;
    // Shows the save panel and exports in the background.
    virtual void exportSettings() = 0;
    // Shows the open panel (to choose a backup to restore when `recovering`)
    // and imports the chosen archive.
    virtual void importSettings(bool recovering) = 0;
};

}  // namespace corvane
