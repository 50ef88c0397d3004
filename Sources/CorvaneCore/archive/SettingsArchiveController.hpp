#pragma once

// Exporting and importing all settings as one archive, as the Settings
// window and the menu bar use it. Main thread.

#include <functional>

#include "CorvaneCore/menubar/SettingsArchiveOperations.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CorvaneSettingsArchive;

class SettingsArchiveController : public SettingsArchiveOperations {
public:
    // Decodes an archive file's bytes and checks the whole of it, first
    // failure thrown, before an import touches any store. Values only: runs
    // on the settings work queue.
    static CorvaneSettingsArchive decodeAndValidate(const Bytes& bytes);

    // Called on the main thread whenever the operation state changes.
    std::function<void()> onChange;
};

}  // namespace corvane
