// Layout shortcuts: each layout may have a shortcut of its own that applies
// it to the active Desktop, registered under an id derived from the
// layout's id, live only while the workspace hot keys are started.

#include "CorvaneCore/archive/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"

namespace corvane {

// FNV-1a of the id's bytes, folded above the command ids (bit 30 set).
std::uint32_t GlobalHotKeyManager::layoutCommandID(const std::string& layoutID) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const unsigned char byte : layoutID) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return (hash & 0x3FFFFFFFu) | 0x40000000u;
}

void GlobalHotKeyManager::registerLayoutHotKey(const std::string& layoutID, const std::string& title, std::uint32_t commandID) {
    const auto found = layoutBindings_.find(layoutID);
    if (found == layoutBindings_.end()) return;
    // Two ids with the same hash: the first registered keeps it.
    if (const auto holder = layoutIDsByCommandID_.find(commandID); holder != layoutIDsByCommandID_.end() && holder->second != layoutID) {
        throw HotKeyError::layoutRegistrationFailed(title, hot_key_status::kAlreadyHeld);
    }
    const auto registration = hotKeys_->registerHotKey(found->second.keyCode, found->second.modifiers, HotKeyID{hotKeySignature, commandID});
    if (!registration) throw HotKeyError::layoutRegistrationFailed(title, registration.error());
    layoutHotKeyRefs_[layoutID] = *registration;
    layoutIDsByCommandID_[commandID] = layoutID;
}

void GlobalHotKeyManager::unregisterLayoutHotKey(const std::string& layoutID) {
    const auto found = layoutHotKeyRefs_.find(layoutID);
    if (found == layoutHotKeyRefs_.end()) return;
    hotKeys_->unregisterHotKey(found->second);
    layoutHotKeyRefs_.erase(found);
    std::erase_if(layoutIDsByCommandID_, [&](const auto& entry) { return entry.second == layoutID; });
}

void GlobalHotKeyManager::unregisterAllLayoutHotKeys() {
    std::vector<std::string> registered;
    for (const auto& [layoutID, registration] : layoutHotKeyRefs_) registered.push_back(layoutID);
    for (const std::string& layoutID : registered) unregisterLayoutHotKey(layoutID);
    layoutIDsByCommandID_.clear();
}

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
    for (const std::string& layoutID : gone) unregisterLayoutHotKey(layoutID);
    for (const LayoutDefinition& layout : layouts) {
        if (layoutHotKeyRefs_.contains(layout.id)) continue;
        try {
            registerLayoutHotKey(layout.id, layout.title, layoutCommandID(layout.id));
        } catch (const HotKeyError& error) {
            recordRegistrationFailure(error);
        }
    }
}

}  // namespace corvane
