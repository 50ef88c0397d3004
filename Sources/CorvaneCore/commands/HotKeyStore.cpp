/*
 * Translates between commands and the id texts that the command file holds. Both readers start
 * from the file's current value, and both writers build a complete payload, so what is written
 * replaces the bindings and the disabled ids together.
 */
#include "CorvaneCore/commands/HotKeyStore.hpp"


namespace corvane {

namespace {

// Only commands reach the new payload, so an id that the readers skipped is not carried over into
// it.
CommandHotKeySettings storedHotKeySettings(const HotKeyBindings& bindings, const std::set<HotKeyCommand>& disabled) {
    CommandHotKeySettings settings;
    for (const auto& [command, binding] : bindings) settings.bindings[std::to_string(hotKeyCommandID(command))] = binding;
    for (const HotKeyCommand command : disabled) settings.disabled.insert(std::to_string(hotKeyCommandID(command)));
    return settings;
}

}  // namespace

HotKeyStore::HotKeyStore(Runtime& runtime, SettingsFile settingsFile, std::filesystem::path fileURL)
    : file_(runtime, std::move(settingsFile), std::move(fileURL), CommandHotKeySettings{}, decodeLegacyCommandHotKeySettings) {}

HotKeyBindings HotKeyStore::load() const {
    HotKeyBindings bindings;
    for (const auto& [id, binding] : file_.value().bindings) {
        // If two ids yield the same command, the later one in the map's text order wins; as text,
        // "10" comes before "9".
        if (const auto command = hotKeyCommandFromIDText(id)) bindings[*command] = binding;
    }
    return bindings;
}

std::set<HotKeyCommand> HotKeyStore::disabledCommands() const {
    std::set<HotKeyCommand> disabled;
    for (const std::string& id : file_.value().disabled) {
        if (const auto command = hotKeyCommandFromIDText(id)) disabled.insert(*command);
    }
    return disabled;
}

void HotKeyStore::save(const HotKeyBindings& bindings, const std::set<HotKeyCommand>& disabled) {
    file_.save(storedHotKeySettings(bindings, disabled));
}

void HotKeyStore::replaceForImport(const HotKeyBindings& bindings, const std::set<HotKeyCommand>& disabled) {
    file_.replace(storedHotKeySettings(bindings, disabled));
}

// Layout ids are already text, so this store needs no translation and its users work on file()
// directly.
LayoutHotKeyStore::LayoutHotKeyStore(Runtime& runtime, SettingsFile settingsFile, std::filesystem::path fileURL)
    : file_(runtime, std::move(settingsFile), std::move(fileURL), LayoutHotKeySettings{}, decodeLegacyLayoutHotKeySettings) {}

}  // namespace corvane
