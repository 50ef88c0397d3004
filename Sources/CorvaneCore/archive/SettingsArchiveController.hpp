#pragma once

// Exporting and importing all settings as one archive, as the Settings
// window and the menu bar use it. Main thread.

#include <functional>

#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CorvaneSettingsArchive;

class SettingsArchiveController {
public:
    virtual ~SettingsArchiveController() = default;

    // Decodes an archive file's bytes and checks the whole of it, first
    // failure thrown, before an import touches any store. Values only: runs
    // on the settings work queue.
    static CorvaneSettingsArchive decodeAndValidate(const Bytes& bytes);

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
