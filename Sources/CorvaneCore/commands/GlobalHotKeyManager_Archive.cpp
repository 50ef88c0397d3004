// The hot-key section of the settings archive: export, import with the
// previous files put back when a write fails, the end of an import, and the
// reset of all hot-key settings.

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/commands/SettingsRollback.hpp"
#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

// Reads the settings held in memory, not the files, so the archive shows what is in force now.
// Command ids become decimal text, which prepareSettingsImport parses back; endSettingsImport
// relies on that round trip to resolve the current bindings again.
HotKeySettingsArchive GlobalHotKeyManager::settingsArchive() const {
    HotKeySettingsArchive archive;
    for (const auto& [command, binding] : bindings_) archive.commandBindings[std::to_string(hotKeyCommandID(command))] = binding;
    for (const HotKeyCommand command : disabledCommands_) archive.disabledCommandIDs.insert(std::to_string(hotKeyCommandID(command)));
    archive.layoutBindings = layoutBindings_;
    archive.disabledLayoutBindingIDs = disabledLayoutBindingIDs_;
    archive.desiredEnabled = desiredEnabled_;
    return archive;
}

// Only builds a result: no member or file is changed, so a throw from here leaves everything as it
// was. Archived bindings are taken first, then disabled commands are removed, and only then are
// gaps filled with defaults. That order keeps a default from returning to a command the user had
// cleared.
GlobalHotKeyManager::PreparedHotKeyImport GlobalHotKeyManager::prepareSettingsImport(const HotKeySettingsArchive& archive) const {
    PreparedHotKeyImport prepared;
    const auto& semanticDefaults = default_hot_key_bindings::semanticDefaults();
    std::vector<std::pair<HotKeyCommand, HotKeyBinding>> archived;
    for (const auto& [id, binding] : archive.commandBindings) {
        const auto command = hotKeyCommandFromIDText(id);
        // One unknown command id rejects the whole archive, while an unusable binding further down
        // is merely skipped.
        if (!command) throw HotKeyStoreError::invalidCommand(id);
        archived.emplace_back(*command, binding);
    }
    std::set<HotKeyCommand> disabled;
    for (const std::string& id : archive.disabledCommandIDs) {
        const auto command = hotKeyCommandFromIDText(id);
        if (!command) throw HotKeyStoreError::invalidCommand(id);
        disabled.insert(*command);
    }
    for (const auto& [command, binding] : archived) {
        // A skipped binding leaves its command missing, so the palette or one of the four commands
        // below may still get a default.
        if (refuseStoredWithoutModifier(binding, hotKeyCommandTitle(command))) continue;
        if (!binding.semanticKey) {
            prepared.commands[command] = binding;
            continue;
        }
        const auto semanticDefault = semanticDefaults.find(command);
        // A binding with a semantic key is kept only if it still equals today's default in key and
        // modifiers. Case does not matter for the key: an archived "k" matches a default "K".
        if (semanticDefault == semanticDefaults.end() || upperCasedHotKeyText(*binding.semanticKey) != upperCasedHotKeyText(semanticDefault->second.key) ||
            binding.modifiers != semanticDefault->second.modifiers) {
            continue;
        }
        const std::string key = upperCasedHotKeyText(semanticDefault->second.key);
        // The key code is looked up again rather than copied from the archive, since the archive
        // may have been made under another keyboard layout. If the current layout has no such key,
        // the command stays missing.
        if (const auto keyCode = semanticKeyResolver_(key)) {
            prepared.commands[command] = HotKeyBinding{*keyCode, binding.modifiers, hotKeyDisplayText(binding.modifiers, key), key};
        }
    }
    for (const HotKeyCommand command : disabled) {
        prepared.disabled.insert(command);
        // Being disabled wins: a command listed both with a binding and as disabled ends up
        // without the binding.
        prepared.commands.erase(command);
    }
    const auto missing = [&](HotKeyCommand command) { return !prepared.commands.contains(command) && !prepared.disabled.contains(command); };
    if (missing(HotKeyCommand::showCommandPalette)) {
        if (const auto found = defaultBindings_.find(HotKeyCommand::showCommandPalette); found != defaultBindings_.end()) {
            prepared.commands[HotKeyCommand::showCommandPalette] = found->second;
        }
    }
    for (const HotKeyCommand command :
         {HotKeyCommand::resizeWorkArea, HotKeyCommand::findWindow, HotKeyCommand::reorderStackEarlier, HotKeyCommand::reorderStackLater}) {
        if (!missing(command)) continue;
        // Each binding found is added to prepared.commands before the next command is tried, so
        // the later ones also avoid the chords just given out. Reordering the list can change who
        // gets which chord.
        if (auto binding = default_hot_key_bindings::nonConflictingBinding(command, defaultBindings_, prepared.commands, archive.layoutBindings)) {
            prepared.commands[command] = *binding;
        }
    }
    return prepared;
}

// The archive is checked on the calling thread, the files are written by settingsWork_, and the
// members change only in the result handler. Registration is suspended on the way and is not
// resumed here, whether the import succeeds or fails.
void GlobalHotKeyManager::importSettingsArchiveInBackground(const HotKeySettingsArchive& archive, std::function<void(std::exception_ptr)> completion) {
    PreparedHotKeyImport prepared;
    try {
        prepared = prepareSettingsImport(archive);
    } catch (...) {
        // An archive that cannot be prepared is reported before this call returns, with
        // registration and bindings untouched.
        completion(std::current_exception());
        rethrowIfRuntimeInterruption(std::current_exception());
        return;
    }
    LayoutHotKeySettings layouts{{}, archive.disabledLayoutBindingIDs};
    for (const auto& [layoutID, binding] : archive.layoutBindings) {
        if (!refuseStoredWithoutModifier(binding, layoutID)) layouts.bindings[layoutID] = binding;
    }
    suspendRegistration();
    // Both closures hold the manager weakly, so a pending import does not keep it alive.
    std::weak_ptr<GlobalHotKeyManager> weakManager = weak_from_this();
    const bool desiredEnabled = archive.desiredEnabled;
    // The work answers whether the manager was still there to write.
    settingsWork_->run<bool>(
        [weakManager, prepared, layouts] {
            const auto manager = weakManager.lock();
            if (!manager) return false;
            manager->writeImportedFiles(prepared, layouts);
            return true;
        },
        [weakManager, prepared, layouts, desiredEnabled, completion](SettingsWorkResult<bool> result) {
            if (result.has_value() && !*result) return;
            const auto current = weakManager.lock();
            if (current && result.has_value()) {
                // The members follow only after both files are written. On an error they keep
                // their old values, which match the files put back by writeImportedFiles.
                current->bindings_ = prepared.commands;
                current->disabledCommands_ = prepared.disabled;
                current->layoutBindings_ = layouts.bindings;
                current->disabledLayoutBindingIDs_ = layouts.disabled;
                current->storeDesiredEnabled(desiredEnabled);
            }
            // Called after the members are set, so the completion already sees the imported
            // bindings.
            completion(result.has_value() ? nullptr : result.error());
        });
}

// On the settings work queue: both files written, or both put back.
void GlobalHotKeyManager::writeImportedFiles(const PreparedHotKeyImport& prepared, const LayoutHotKeySettings& layouts) {
    // Both states are taken before the first write, because a failure in the second write must
    // also undo the first.
    const HotKeyStore::File::State previousCommands = hotKeyStore_->file().state();
    const LayoutHotKeyStore::File::State previousLayouts = layoutHotKeyStore_->file().state();
    try {
        hotKeyStore_->replaceForImport(prepared.commands, prepared.disabled);
        layoutHotKeyStore_->file().replace(layouts);
    } catch (...) {
        const std::exception_ptr firstError = std::current_exception();
        rethrowIfRuntimeInterruption(firstError);
        SettingsRollback rollback;
        rollback.attempt("command hotkeys", [&] { hotKeyStore_->file().restore(previousCommands); });
        rollback.attempt("layout hotkeys", [&] { layoutHotKeyStore_->file().restore(previousLayouts); });
        if (managementState_) std::rethrow_exception(rollback.finish(firstError, *managementState_, log_));
        // With both files back in place the first error goes out unchanged; otherwise the error
        // thrown also carries what could not be put back.
        if (rollback.failures().empty()) std::rethrow_exception(firstError);
        throw SettingsRollbackError(SettingsRollback::describe(firstError), rollback.failures());
    }
}

void GlobalHotKeyManager::endSettingsImport() {
    // Lowered first, so that edits and keyboard layout changes are no longer turned away or
    // deferred.
    settingsImportInProgress_ = false;
    // The exchange clears the note as it reads it, so one deferred layout change is handled once.
    if (!std::exchange(keyboardLayoutChangedDuringImport_, false)) return;
    suspendRegistration();
    refreshDefaults();
    try {
        // The bindings in force are passed through the import rules again, which gives semantic
        // defaults their key codes in the new keyboard layout and leaves recorded keys alone.
        const PreparedHotKeyImport prepared = prepareSettingsImport(settingsArchive());
        bindings_ = prepared.commands;
        disabledCommands_ = prepared.disabled;
    } catch (const std::exception&) {
        // The bindings in force stay; the next edit or import tries again.
    }
    try {
        reconcileRegistration(managementAvailable());
    } catch (const std::exception&) {
        // Reported by the caller's own reconciliation.
    }
}

// Registration stays suspended on return and desiredEnabled_ is not touched; the caller decides
// about both.
void GlobalHotKeyManager::resetPersistentHotKeys() {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    suspendRegistration();
    // The files go first: if a write throws, the bindings in memory have not been changed yet.
    hotKeyStore_->file().replace(CommandHotKeySettings{});
    layoutHotKeyStore_->file().replace(LayoutHotKeySettings{});
    refreshDefaults();
    bindings_ = defaultBindings_;
    disabledCommands_.clear();
    layoutBindings_.clear();
    disabledLayoutBindingIDs_.clear();
}

}  // namespace corvane
