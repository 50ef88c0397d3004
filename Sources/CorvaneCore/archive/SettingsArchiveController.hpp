#pragma once

// Exporting and importing all settings as one archive, as the Settings
// window and the menu bar use it. Main thread.

#include <functional>

namespace corvane {

class SettingsArchiveController {
public:
    virtual ~SettingsArchiveController() = default;

    // True while an export or import is under way.
    virtual bool isBusy() const = 0;
    // True while a settings recovery is pending.
    virtual bool recoveryRequired() const = 0;
    // Shows the save panel and exports in the background.
    virtual void exportSettings() = 0;
    // Shows the open panel (to choose a backup to restore when `recovering`)
    // and imports the chosen archive.
    virtual void importSettings(bool recovering) = 0;

    // Called on the main thread whenever the operation state changes.
    std::function<void()> onChange;
};

}  // namespace corvane
