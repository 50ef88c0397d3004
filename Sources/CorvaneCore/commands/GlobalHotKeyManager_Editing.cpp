// Shortcut editing: recording, clearing and resetting a command's shortcut,
// each registered and saved as one step; and the defaults following a
// change of the keyboard layout while recorded shortcuts stay on their keys.

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

namespace {

// These commands take their default only where it does not collide with another binding.
// prepareSettingsImport names the same four in its own loop, so a change here belongs there too.
constexpr std::array<HotKeyCommand, 4> kCommandsWithNonConflictingDefaults{HotKeyCommand::resizeWorkArea, HotKeyCommand::findWindow,
                                                                          HotKeyCommand::reorderStackEarlier, HotKeyCommand::reorderStackLater};

bool takesNonConflictingDefault(HotKeyCommand command) {
    return std::find(kCommandsWithNonConflictingDefaults.begin(), kCommandsWithNonConflictingDefaults.end(), command) !=
           kCommandsWithNonConflictingDefaults.end();
}

}  // namespace

// Tells an edit whether it has to touch the system registration at all. Interface commands are
// live whenever hot keys are wanted, the others only between start and stop; a command that is not
// live is just changed in memory and saved.
bool GlobalHotKeyManager::isLive(HotKeyCommand command) const {
    const bool isInterface =
        std::find(hot_key_commands::kInterface.begin(), hot_key_commands::kInterface.end(), command) != hot_key_commands::kInterface.end();
    return isInterface ? desiredEnabled_ : isStarted_;
}

std::string GlobalHotKeyManager::update(HotKeyCommand command, const RecordedKeyEvent& event) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    const std::uint32_t modifiers = hotKeyModifiers(event.modifierFlags);
    if (modifiers == 0) throw HotKeyError::missingModifier();
    // No semantic key is stored, so a recorded shortcut stays on its physical key when the
    // keyboard layout changes.
    return applyBinding(command, HotKeyBinding{event.keyCode, modifiers, hotKeyDisplayString(event), std::nullopt});
}

std::string GlobalHotKeyManager::assign(HotKeyCommand command, const HotKeyBinding& binding) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    // A semantic key in the given binding is dropped. applyBinding brings one back only if the
    // combination is the command's own default.
    return applyBinding(command, HotKeyBinding{binding.keyCode, binding.modifiers, binding.display, std::nullopt});
}

// Changes memory, then the registration, then the file, and undoes the earlier steps if a later
// one fails. The file comes last so that a chord the system refuses is never saved.
std::string GlobalHotKeyManager::applyBinding(HotKeyCommand command, HotKeyBinding binding) {
    // Recording the default's combination brings back the default itself,
    // which follows the keyboard layout.
    if (const auto found = defaultBindings_.find(command); found != defaultBindings_.end() && found->second.sameCombination(binding)) {
        binding = found->second;
    }
    // The old entry and its disabled mark are captured before anything changes; restoreCommand
    // needs both to tell a cleared command from one that merely had no binding.
    const std::optional<HotKeyBinding> previous = this->binding(command);
    const bool wasDisabled = disabledCommands_.contains(command);
    const bool live = isLive(command);
    if (live) unregisterCommand(command);
    // registerCommand is given only the command, so the new binding must already be in bindings_
    // when it runs.
    bindings_[command] = binding;
    disabledCommands_.erase(command);
    if (live) {
        try {
            registerCommand(command);
        } catch (const std::exception&) {
            // Clears whatever the failed attempt may have left before the previous binding is
            // registered again.
            unregisterCommand(command);
            restoreCommand(command, previous, wasDisabled, live);
            throw;
        }
    }
    try {
        hotKeyStore_->save(bindings_, disabledCommands_);
    } catch (const std::exception&) {
        // The new chord is already registered at this point and has to be let go before the old
        // one returns.
        if (live) unregisterCommand(command);
        restoreCommand(command, previous, wasDisabled, live);
        throw;
    }
    return hotKeyCommandTitle(command) + ": " + binding.display;
}

// The entries are put back before registering, because registration works from them. A command
// that is not live needs no more than the entries.
void GlobalHotKeyManager::restoreCommand(HotKeyCommand command, const std::optional<HotKeyBinding>& binding, bool wasDisabled, bool live) {
    restoreBindingEntry(bindings_, disabledCommands_, command, binding, wasDisabled);
    if (!live) return;
    try {
        registerCommand(command);
    } catch (const HotKeyError&) {
        // The previous combination may be taken meanwhile; the edit's own
        // error is what the user sees.
    }
}

std::string GlobalHotKeyManager::clear(HotKeyCommand command) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    const std::optional<HotKeyBinding> previous = binding(command);
    const bool wasDisabled = disabledCommands_.contains(command);
    const bool live = isLive(command);
    if (live) unregisterCommand(command);
    bindings_.erase(command);
    // The disabled mark is what makes clearing last: without it, an import or a keyboard layout
    // change could treat the command as missing and give it a default again.
    disabledCommands_.insert(command);
    try {
        hotKeyStore_->save(bindings_, disabledCommands_);
    } catch (const std::exception&) {
        // Nothing has been registered since the old chord was released, so unlike applyBinding
        // there is nothing to unregister first.
        restoreCommand(command, previous, wasDisabled, live);
        throw;
    }
    return hotKeyCommandTitle(command) + ": Unassigned";
}

std::string GlobalHotKeyManager::resetToDefault(HotKeyCommand command) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    const auto found = defaultBindings_.find(command);
    // Without a default nothing is changed or saved, and the text returned says so.
    if (found == defaultBindings_.end()) return "No default shortcut is available.";
    // Going through applyBinding also takes a cleared command out of the disabled set and gives
    // the reset the same undo on failure.
    applyBinding(command, found->second);
    return hotKeyCommandTitle(command) + " reset to default.";
}

bool GlobalHotKeyManager::isUsingDefaultBinding(HotKeyCommand command) const {
    const auto found = defaultBindings_.find(command);
    const auto current = binding(command);
    // A command that has no default counts as using it while it is unbound. One that has a default
    // but was cleared does not, since an empty optional never equals a binding.
    if (found == defaultBindings_.end()) return !current;
    return current == found->second;
}

void GlobalHotKeyManager::installKeyboardInputSourceObserver() {
    if (!distributedNotifications_) return;
    // The manager must already be owned by a shared_ptr here: within a constructor weak_from_this
    // is empty and the callback would do nothing. The weak pointer also keeps the stored observer
    // from holding its own manager alive.
    std::weak_ptr<GlobalHotKeyManager> weakManager = weak_from_this();
    std::shared_ptr<DispatchQueue> mainQueue = runtime_.mainQueue();
    keyboardInputSourceObserver_ = distributedNotifications_->addObserver(
        std::string(distributed_notification::kSelectedKeyboardInputSourceChanged), [weakManager, mainQueue](const std::string&) {
            // The refresh moves to the main queue, whichever thread delivers the notification.
            mainQueue->async([weakManager] {
                if (const auto manager = weakManager.lock()) manager->refreshSemanticBindingsForCurrentKeyboardLayout();
            });
        });
}

// Replaces only the table of defaults. bindings_ keeps the old key codes until a caller copies the
// new ones over.
void GlobalHotKeyManager::refreshDefaults() { defaultBindings_ = default_hot_key_bindings::resolve(semanticKeyResolver_); }

void GlobalHotKeyManager::refreshSemanticBindingsForCurrentKeyboardLayout() {
    if (settingsImportInProgress_) {
        // An import is replacing the bindings, so the change is only noted; endSettingsImport
        // catches up on it.
        keyboardLayoutChangedDuringImport_ = true;
        return;
    }
    // Interface commands can be registered while isStarted_ is false, so that flag alone would
    // miss them.
    const bool anyActive = isStarted_ || std::any_of(hot_key_commands::kInterface.begin(), hot_key_commands::kInterface.end(),
                                                     [&](HotKeyCommand command) { return hotKeyRefs_.contains(command); });
    if (anyActive) suspendRegistration();
    refreshDefaults();
    for (const HotKeyCommand command : hot_key_commands::all()) {
        if (disabledCommands_.contains(command)) continue;
        const auto current = binding(command);
        // Recorded shortcuts have no semantic key and stay as they are. A command without a
        // binding passes this test and may receive a default that the new layout can now provide.
        if (current && !current->semanticKey) continue;
        std::optional<HotKeyBinding> refreshed;
        if (takesNonConflictingDefault(command)) {
            refreshed = default_hot_key_bindings::nonConflictingBinding(command, defaultBindings_, bindings_, layoutBindings_);
        } else if (const auto found = defaultBindings_.find(command); found != defaultBindings_.end()) {
            refreshed = found->second;
        }
        if (refreshed) {
            bindings_[command] = *refreshed;
        } else {
            // The new layout offers no usable default, and the old key code would now stand for a
            // different key.
            bindings_.erase(command);
        }
    }
    try {
        hotKeyStore_->save(bindings_, disabledCommands_);
    } catch (const std::exception& error) {
        // A failed save is only logged: the refreshed bindings stay in force in memory and
        // registration goes on.
        log_.hotkey().error(std::string("[hotkey] Could not persist keyboard-layout shortcut refresh: ") + error.what());
    }
    if (anyActive) {
        try {
            reconcileRegistration(managementAvailable());
        } catch (const std::exception& error) {
            recordRegistrationFailure(error);
        }
    }
    // Comes last, so listeners see the new bindings and the outcome of their registration.
    if (onBindingsRefreshed) onBindingsRefreshed();
}

void GlobalHotKeyManager::showSettings() {
    runtime_.mainQueue()->async([weakManager = weak_from_this()] {
        const auto manager = weakManager.lock();
        if (!manager) return;
        // The controller is made on first use and kept, so later calls show the same one. With no
        // factory set, the request does nothing.
        if (!manager->settingsController_ && manager->makeSettingsController) manager->settingsController_ = manager->makeSettingsController(manager);
        if (manager->settingsController_) manager->settingsController_->show();
    });
}

}  // namespace corvane
