// Registration of the shortcuts with the system's hot-key service, kept in
// step with whether hot keys are wanted and whether management may act on
// the active Desktop.

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/shell/AppConfiguration.hpp"

#include <algorithm>

namespace corvane {

// The flag is set only after the service has accepted the handler, so a failed install throws and
// is tried again on the next call, while later calls after a success return at once.
void GlobalHotKeyManager::installEventHandlerIfNeeded() {
    if (eventHandlerInstalled_) return;
    // A platform without a hot-key service delivers no presses at all.
    if (!hotKeys_) throw HotKeyEventHandlerError(hot_key_status::kUnavailable);
    // The callback holds the manager weakly: it does not keep the manager alive, and a press that
    // arrives after the manager is gone is dropped. This needs a manager owned by a shared_ptr,
    // since weak_from_this is empty otherwise.
    std::weak_ptr<GlobalHotKeyManager> weakManager = weak_from_this();
    const std::int32_t status = hotKeys_->installPressHandler([weakManager](HotKeyID pressed) {
        // Only this process's own registrations carry its signature.
        if (pressed.signature != hotKeySignature) return;
        if (const auto manager = weakManager.lock()) manager->handle(pressed.id);
    });
    if (status != hot_key_status::kSuccess) throw HotKeyEventHandlerError(status);
    eventHandlerInstalled_ = true;
}

// Needs a hot-key service, which installEventHandlerIfNeeded has established for the callers here,
// and a command that is not registered yet, because a second handle would overwrite the one needed
// to unregister the first. A command without a binding is skipped silently; a refusal throws and
// leaves hotKeyRefs_ as it was.
void GlobalHotKeyManager::registerCommand(HotKeyCommand command) {
    const auto found = bindings_.find(command);
    if (found == bindings_.end()) return;
    const auto registration = hotKeys_->registerHotKey(found->second.keyCode, found->second.modifiers, HotKeyID{hotKeySignature, hotKeyCommandID(command)});
    if (!registration) throw HotKeyError::registrationFailed(command, refusal(registration.error(), found->second));
    hotKeyRefs_[command] = *registration;
    // An earlier refusal is found by its opening words, because the rest of the text varies with
    // the status and reason.
    forgetRegistrationFailure(HotKeyError::failureOpening(command));
    if (command == HotKeyCommand::showCommandPalette) releasePaletteFallback();
}

// Without a stored handle this returns before touching hotKeys_, so suspending is harmless when
// nothing was registered or no service exists.
void GlobalHotKeyManager::unregisterCommand(HotKeyCommand command) {
    const auto found = hotKeyRefs_.find(command);
    if (found == hotKeyRefs_.end()) return;
    hotKeys_->unregisterHotKey(found->second);
    hotKeyRefs_.erase(found);
}

HotKeyRefusal GlobalHotKeyManager::refusal(std::int32_t status, const HotKeyBinding& binding) const {
    return HotKeyRefusal{status, hotKeys_->refusalReason(status), keyNames_.shortcutText(binding.display)};
}

void GlobalHotKeyManager::recordRegistrationFailure(const std::exception& error) { recordRegistrationFailure(std::string(error.what())); }

// A text appears once in the current failures, and is logged and queued for telling only when
// first seen. suspendRegistration empties the first list but not the logged set, so a conflict
// that returns after a pause is listed again without a second log entry.
void GlobalHotKeyManager::recordRegistrationFailure(const std::string& description) {
    if (std::ranges::find(registrationFailures_, description) == registrationFailures_.end()) registrationFailures_.push_back(description);
    if (!loggedRegistrationFailures_.insert(description).second) return;
    log_.hotkey().error("[hotkey] " + description);
    untoldRegistrationFailures_.push_back(description);
}

void GlobalHotKeyManager::forgetRegistrationFailure(const std::string& opening) {
    // The opening ends with the closing quote of the title, so no other
    // title that merely starts the same way matches.
    std::erase_if(registrationFailures_, [&](const std::string& failure) { return failure.starts_with(opening); });
}

// Commands that already hold a registration are skipped, so reconcileRegistration can call this
// and then start, which calls it again. A refused command holds none and is retried each time, and
// its refusal does not stop the others.
void GlobalHotKeyManager::registerInterfaceCommands() {
    for (const HotKeyCommand command : hot_key_commands::kInterface) {
        if (hotKeyRefs_.contains(command) || !bindings_.contains(command)) continue;
        try {
            registerCommand(command);
        } catch (const HotKeyError& error) {
            if (command == HotKeyCommand::showCommandPalette) {
                recordPaletteRefusal(error);
            } else {
                recordRegistrationFailure(error);
            }
        }
    }
}

void GlobalHotKeyManager::suspendWorkspaceRegistration() {
    for (const HotKeyCommand command : hot_key_commands::kWorkspace) unregisterCommand(command);
    unregisterAllLayoutHotKeys();
    // The flag speaks for workspace commands and layouts only; clearing it lets start register
    // them again while the interface commands stay active.
    isStarted_ = false;
}

// Leaves desiredEnabled_ alone, so shutdown can use it without changing the user's choice. The
// failures go too, as they describe registrations that are no longer attempted.
void GlobalHotKeyManager::suspendRegistration() {
    for (const HotKeyCommand command : hot_key_commands::kInterface) unregisterCommand(command);
    releasePaletteFallback();
    suspendWorkspaceRegistration();
    registrationFailures_.clear();
}

bool GlobalHotKeyManager::managementAvailable() { return workspace_->effectiveManagementAvailability().isAvailable(); }

bool GlobalHotKeyManager::recoveryRequired() const {
    return hotKeyStore_->file().recovery().isUnavailable() || layoutHotKeyStore_->file().recovery().isUnavailable();
}

void GlobalHotKeyManager::start() {
    if (!desiredEnabled_) {
        suspendRegistration();
        withheldReason_.reset();
        return;
    }
    // Checked before this method registers anything; one store in need of recovery is enough to
    // refuse.
    if (recoveryRequired()) throw HotKeyStoreError::recoveryRequired();
    installEventHandlerIfNeeded();
    registerInterfaceCommands();
    if (!managementAvailable()) {
        withheldReason_ = kWithheldManagementUnavailable;
        suspendWorkspaceRegistration();
        finishRegistrationRound();
        return;
    }
    withheldReason_.reset();
    // The workspace part is already registered, and running the loops again would replace its
    // handles.
    if (isStarted_) return finishRegistrationRound();
    for (const HotKeyCommand command : hot_key_commands::kWorkspace) {
        try {
            registerCommand(command);
        } catch (const HotKeyError& error) {
            recordRegistrationFailure(error);
        }
    }
    for (const LayoutDefinition& layout : workspace_->layoutDefinitions()) {
        try {
            registerLayoutHotKey(layout.id, layout.title, layoutCommandID(layout.id));
        } catch (const HotKeyError& error) {
            recordRegistrationFailure(error);
        }
    }
    // Set even if some shortcuts were refused; start does not retry those until a suspend clears
    // the flag.
    isStarted_ = true;
    finishRegistrationRound();
}

// The parameter hides the method of the same name. start asks the method afresh, so it can still
// withhold the workspace shortcuts after true was passed here.
void GlobalHotKeyManager::reconcileRegistration(bool managementAvailable) {
    // Read before the suspend calls clear the flag, so that a trace is written only when the state
    // really changed.
    const bool wasStarted = isStarted_;
    if (!desiredEnabled_) {
        suspendRegistration();
        withheldReason_.reset();
        if (wasStarted) log_.trace("desktop-management.hotkeys-suspended", {}, {}, log_.hotkey());
        return;
    }
    installEventHandlerIfNeeded();
    registerInterfaceCommands();
    if (managementAvailable) {
        withheldReason_.reset();
        start();
        if (!wasStarted && isStarted_) log_.trace("desktop-management.hotkeys-restored", {}, {}, log_.hotkey());
        return;
    }
    suspendWorkspaceRegistration();
    withheldReason_ = kWithheldDesktopUnmanaged;
    finishRegistrationRound();
    if (wasStarted) log_.trace("desktop-management.hotkeys-suspended", {}, {}, log_.hotkey());
}

void GlobalHotKeyManager::storeDesiredEnabled(bool enabled) {
    desiredEnabled_ = enabled;
    if (defaults_) defaults_->setValue(kDesiredEnabledKey, enabled);
}

std::string GlobalHotKeyManager::pause() {
    // Nothing has changed at this point. The refusal is returned as text, whereas resume throws
    // for the same condition.
    if (settingsImportInProgress_) return "Settings import is in progress.";
    // Asked while hot keys were wanted, the pause is news even when only the
    // interface shortcuts were registered.
    const bool wasWanted = desiredEnabled_;
    storeDesiredEnabled(false);
    suspendRegistration();
    withheldReason_.reset();
    return wasWanted ? "Hotkeys paused." : "Hotkeys are already paused.";
}

std::string GlobalHotKeyManager::resume() {
    if (settingsImportInProgress_) throw SettingsArchiveError::busy();
    // The wish is stored before registering, so it stands even if reconcileRegistration throws.
    storeDesiredEnabled(true);
    if (isStarted_) return "Hotkeys are already enabled.";
    reconcileRegistration(managementAvailable());
    if (registrationFailures_.empty()) return "Hotkeys enabled.";
    return "Hotkeys enabled with " + std::to_string(registrationFailures_.size()) + " conflicting shortcut(s); unrelated shortcuts remain active.";
}

// Withdraws the shortcuts before the press handler. The handler flag and the observer token are
// reset, so a second call does not remove either twice.
void GlobalHotKeyManager::shutdown() {
    suspendRegistration();
    if (eventHandlerInstalled_) hotKeys_->removePressHandler();
    eventHandlerInstalled_ = false;
    if (keyboardInputSourceObserver_.isValid()) distributedNotifications_->removeObserver(keyboardInputSourceObserver_);
    keyboardInputSourceObserver_ = {};
}

}  // namespace corvane
