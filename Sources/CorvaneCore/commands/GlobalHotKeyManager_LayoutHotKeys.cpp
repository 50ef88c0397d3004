// Layout shortcuts: each layout may have a shortcut of its own that applies
// it to the active Desktop, registered under an id derived from the
// layout's id, live only while the workspace hot keys are started.

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"

namespace corvane {

// FNV-1a of the id's bytes, folded above the command ids (bit 30 set).
std::uint32_t GlobalHotKeyManager::layoutCommandID(const std::string& layoutID) {
    // For the id "a" the hash is 0xE40C292C; the mask below cuts it to 0x240C292C and setting bit
    // 30 gives 0x640C292C. Results lie between 0x40000000 and 0x7FFFFFFF. Only 30 bits of the hash
    // survive, so two layout ids can share a command id, which registerLayoutHotKey has to handle.
    std::uint32_t hash = 0x811C9DC5u;
    for (const unsigned char byte : layoutID) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return (hash & 0x3FFFFFFFu) | 0x40000000u;
}

// A layout without a binding is passed over silently, so callers may offer every layout. Both maps
// are filled only after the system has granted the chord, so a throw leaves no half-made entry.
void GlobalHotKeyManager::registerLayoutHotKey(const std::string& layoutID, const std::string& title, std::uint32_t commandID) {
    const auto found = layoutBindings_.find(layoutID);
    if (found == layoutBindings_.end()) return;
    // Two ids with the same hash: the first registered keeps it.
    if (const auto holder = layoutIDsByCommandID_.find(commandID); holder != layoutIDsByCommandID_.end() && holder->second != layoutID) {
        // Overwriting the holder would send its key presses to the wrong layout, so the second id
        // is refused as if the chord itself were taken.
        throw HotKeyError::layoutRegistrationFailed(title, HotKeyRefusal{hot_key_status::kAlreadyHeld});
    }
    const auto registration = hotKeys_->registerHotKey(found->second.keyCode, found->second.modifiers, HotKeyID{hotKeySignature, commandID});
    if (!registration) throw HotKeyError::layoutRegistrationFailed(title, refusal(registration.error(), found->second));
    // Replaces any handle already stored for this layout. Unregister the layout first, or the
    // earlier registration can no longer be released.
    layoutHotKeyRefs_[layoutID] = *registration;
    layoutIDsByCommandID_[commandID] = layoutID;
    // A layout refused earlier and granted now must not stay on the list of failures.
    forgetRegistrationFailure(HotKeyError::layoutFailureOpening(title));
}

// Does nothing for a layout that is not registered, which lets the edit and undo paths call it
// without asking first.
void GlobalHotKeyManager::unregisterLayoutHotKey(const std::string& layoutID) {
    const auto found = layoutHotKeyRefs_.find(layoutID);
    if (found == layoutHotKeyRefs_.end()) return;
    hotKeys_->unregisterHotKey(found->second);
    layoutHotKeyRefs_.erase(found);
    // This map is keyed by command id, so the layout's entry has to be found by its value.
    std::erase_if(layoutIDsByCommandID_, [&](const auto& entry) { return entry.second == layoutID; });
}

void GlobalHotKeyManager::unregisterAllLayoutHotKeys() {
    // The ids are copied first because unregisterLayoutHotKey erases from the map being walked.
    std::vector<std::string> registered;
    for (const auto& [layoutID, registration] : layoutHotKeyRefs_) registered.push_back(layoutID);
    for (const std::string& layoutID : registered) unregisterLayoutHotKey(layoutID);
    layoutIDsByCommandID_.clear();
}

// Looks only at layouts that exist now, in their defined order: a binding kept for a removed
// layout does not count, and the first match wins.
std::optional<LayoutDefinition> GlobalHotKeyManager::layoutHolding(const HotKeyBinding& combination) const {
    for (const LayoutDefinition& layout : workspace_->layoutDefinitions()) {
        const auto found = layoutBindings_.find(layout.id);
        if (found != layoutBindings_.end() && found->second.sameCombination(combination)) return layout;
    }
    return std::nullopt;
}

// Brings the registrations in line with the current layouts and leaves those already held alone.
// Bindings of vanished layouts are released but not erased, so they work again if the layout
// returns.
void GlobalHotKeyManager::reloadLayoutHotKeys() {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    if (!isStarted_) return;
    const std::vector<LayoutDefinition> layouts = workspace_->layoutDefinitions();
    std::set<std::string> ids;
    for (const LayoutDefinition& layout : layouts) ids.insert(layout.id);
    std::vector<std::string> gone;
    for (const auto& [layoutID, registration] : layoutHotKeyRefs_) {
        if (!ids.contains(layoutID)) gone.push_back(layoutID);
    }
    // Released before the new layouts are registered, so a chord held by a vanished layout is free
    // for another.
    for (const std::string& layoutID : gone) unregisterLayoutHotKey(layoutID);
    for (const LayoutDefinition& layout : layouts) {
        if (layoutHotKeyRefs_.contains(layout.id)) continue;
        try {
            registerLayoutHotKey(layout.id, layout.title, layoutCommandID(layout.id));
        } catch (const HotKeyError& error) {
            // One refused layout is recorded and the loop goes on, so it does not cost the others
            // their shortcuts.
            recordRegistrationFailure(error);
        }
    }
}

}  // namespace corvane

namespace corvane {

namespace {

std::optional<HotKeyBinding> layoutBindingOf(const std::map<std::string, HotKeyBinding>& bindings, const std::string& layoutID) {
    const auto found = bindings.find(layoutID);
    if (found == bindings.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// Bindings and disabled ids are saved together, so the file keeps both sides of each edit.
void GlobalHotKeyManager::saveLayoutHotKeys() { layoutHotKeyStore_->file().save(LayoutHotKeySettings{layoutBindings_, disabledLayoutBindingIDs_}); }

void GlobalHotKeyManager::restoreLayoutBinding(const std::string& layoutID, const std::optional<HotKeyBinding>& binding, bool wasDisabled) {
    restoreBindingEntry(layoutBindings_, disabledLayoutBindingIDs_, layoutID, binding, wasDisabled);
}

// Works like applyBinding for commands: memory, then registration, then file, with everything
// undone on failure. While the hot keys are not started, only memory and file change.
std::string GlobalHotKeyManager::updateLayout(const std::string& layoutID, const std::string& title, const RecordedKeyEvent& event) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    const std::uint32_t modifiers = hotKeyModifiers(event.modifierFlags);
    if (modifiers == 0) throw HotKeyError::missingModifier();
    const HotKeyBinding binding{event.keyCode, modifiers, hotKeyDisplayString(event), std::nullopt};
    const auto previous = layoutBindingOf(layoutBindings_, layoutID);
    const bool wasDisabled = disabledLayoutBindingIDs_.contains(layoutID);
    const auto rollBack = [&] {
        // Needed when the save failed after the new chord was registered; after a refused
        // registration it finds nothing to do.
        if (isStarted_) unregisterLayoutHotKey(layoutID);
        restoreLayoutBinding(layoutID, previous, wasDisabled);
        if (!isStarted_) return;
        try {
            registerLayoutHotKey(layoutID, title, layoutCommandID(layoutID));
        } catch (const HotKeyError&) {
            // The edit's own error is what the user sees.
        }
    };
    if (isStarted_) unregisterLayoutHotKey(layoutID);
    layoutBindings_[layoutID] = binding;
    disabledLayoutBindingIDs_.erase(layoutID);
    try {
        if (isStarted_) registerLayoutHotKey(layoutID, title, layoutCommandID(layoutID));
        // Saved only after registration succeeded, so a refused chord does not reach the file.
        saveLayoutHotKeys();
    } catch (const std::exception&) {
        rollBack();
        throw;
    }
    return title + ": " + binding.display;
}

// Moves the shortcut state from one layout id to another. A source binding replaces the target's;
// a cleared source clears the target; a source with neither leaves the target's own state alone.
void GlobalHotKeyManager::renameLayoutBinding(const std::string& fromLayoutID, const std::string& toLayoutID, const std::string& title) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    if (fromLayoutID == toLayoutID) return;
    // Both ids are captured, since the move may overwrite what the target had and the undo has to
    // restore the two of them.
    const auto oldBinding = layoutBindingOf(layoutBindings_, fromLayoutID);
    const bool oldDisabled = disabledLayoutBindingIDs_.contains(fromLayoutID);
    const auto newBinding = layoutBindingOf(layoutBindings_, toLayoutID);
    const bool newDisabled = disabledLayoutBindingIDs_.contains(toLayoutID);
    if (isStarted_) {
        unregisterLayoutHotKey(fromLayoutID);
        // The target may hold a registration of its own, which would stay live under its old chord
        // once the entry is replaced.
        unregisterLayoutHotKey(toLayoutID);
    }
    layoutBindings_.erase(fromLayoutID);
    disabledLayoutBindingIDs_.erase(fromLayoutID);
    if (oldBinding) {
        layoutBindings_[toLayoutID] = *oldBinding;
        disabledLayoutBindingIDs_.erase(toLayoutID);
    } else if (oldDisabled) {
        layoutBindings_.erase(toLayoutID);
        disabledLayoutBindingIDs_.insert(toLayoutID);
    }
    try {
        // The test is on the target, not on oldBinding: a target that kept its own binding was
        // unregistered above and must be registered again.
        if (isStarted_ && layoutBindings_.contains(toLayoutID)) registerLayoutHotKey(toLayoutID, title, layoutCommandID(toLayoutID));
        saveLayoutHotKeys();
    } catch (const std::exception&) {
        if (isStarted_) unregisterLayoutHotKey(toLayoutID);
        restoreLayoutBinding(toLayoutID, newBinding, newDisabled);
        restoreLayoutBinding(fromLayoutID, oldBinding, oldDisabled);
        if (isStarted_ && oldBinding) {
            try {
                registerLayoutHotKey(fromLayoutID, title, layoutCommandID(fromLayoutID));
            } catch (const HotKeyError&) {
                // The rename's own error is what the user sees.
            }
        }
        throw;
    }
}

// The layout is marked disabled as well as losing its binding, so the saved settings tell a
// cleared shortcut from one never set.
std::string GlobalHotKeyManager::clearLayoutBinding(const std::string& layoutID, const std::string& title) {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    const auto previous = layoutBindingOf(layoutBindings_, layoutID);
    const bool wasDisabled = disabledLayoutBindingIDs_.contains(layoutID);
    if (isStarted_) unregisterLayoutHotKey(layoutID);
    layoutBindings_.erase(layoutID);
    disabledLayoutBindingIDs_.insert(layoutID);
    try {
        saveLayoutHotKeys();
    } catch (const std::exception&) {
        // Restored before registering, because registerLayoutHotKey reads the binding from the map
        // and does nothing without one.
        restoreLayoutBinding(layoutID, previous, wasDisabled);
        if (isStarted_) {
            // The walk finds the layout's current title and skips the registration if the layout
            // no longer exists.
            for (const LayoutDefinition& layout : workspace_->layoutDefinitions()) {
                if (layout.id != layoutID) continue;
                try {
                    registerLayoutHotKey(layout.id, layout.title, layoutCommandID(layout.id));
                } catch (const HotKeyError&) {
                    // The save's error is what the user sees.
                }
            }
        }
        throw;
    }
    return title + ": Unassigned";
}

}  // namespace corvane
