#pragma once

// The command shortcuts in "hotkeys.json": read once when made, recovered
// from the backup or set aside when damaged (see RecoverableHotKeyFile).
// Commands are stored under their id in decimal; ids that name no command
// are skipped when read.

#include <filesystem>
#include <set>

#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"
#include "CorvaneCore/commands/HotKeySettingsPayloads.hpp"
#include "CorvaneCore/commands/RecoverableHotKeyFile.hpp"

namespace corvane {

class HotKeyStore {
public:
    using File = RecoverableHotKeyFile<CommandHotKeySettings>;

    HotKeyStore(Runtime& runtime, SettingsFile settingsFile, std::filesystem::path fileURL);

    HotKeyBindings load() const;
    std::set<HotKeyCommand> disabledCommands() const;
    // Refused while the file needs recovery.
    void save(const HotKeyBindings& bindings, const std::set<HotKeyCommand>& disabled);
    // Written whatever the recovery state; the file is healthy afterwards.
    void replaceForImport(const HotKeyBindings& bindings, const std::set<HotKeyCommand>& disabled);

    File& file() { return file_; }
    const File& file() const { return file_; }

private:
    File file_;
};

// The layout shortcuts in "layout-hotkeys.json", by layout id.
class LayoutHotKeyStore {
public:
    using File = RecoverableHotKeyFile<LayoutHotKeySettings>;

    LayoutHotKeyStore(Runtime& runtime, SettingsFile settingsFile, std::filesystem::path fileURL);

    File& file() { return file_; }
    const File& file() const { return file_; }

private:
    File file_;
};

}  // namespace corvane
