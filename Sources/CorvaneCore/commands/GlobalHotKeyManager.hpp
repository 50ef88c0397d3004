#pragma once

// The system-wide keyboard shortcuts: the shortcut of every command and of
// every layout, their files, their registration with the system's hot-key
// service, and the road of a press to the command it stands for. A press
// is checked on the main thread (settings import, management of the active
// Desktop) and carried to the serial command queue, where it runs as an
// explicit operation only while the Desktop's management lease still holds.
//
// The manager's state lives on the main thread; work on the command queue
// uses only the workspace and the feedback presenter, and holds the manager
// weakly.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/autotile/FeedbackPresenter.hpp"
#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"
#include "CorvaneCore/commands/HotKeySettingsArchive.hpp"
#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/HotKeySettingsController.hpp"
#include "CorvaneCore/commands/HotKeyStore.hpp"
#include "CorvaneCore/commands/HotKeyWorkspace.hpp"
#include "CorvaneCore/commands/RecordedKeyEvent.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/HotKeys.hpp"
#include "CorvanePlatform/KeyNames.hpp"
#include "CorvanePlatform/Notifications.hpp"
#include "CorvanePlatform/Storage.hpp"

namespace corvane {

class AlertPresenter;
class ManagementStateController;
class SettingsArchiveWork;

// The Desktop a press was made on and its management lease at that moment.
struct HotKeyDeliveryAuthorization {
    std::string nativeSpaceID;
    DesktopManagementLease lease;

    bool isCurrent(HotKeyWorkspace& workspace, const std::optional<std::string>& activeNativeSpaceID) const;
};

class GlobalHotKeyManager : public std::enable_shared_from_this<GlobalHotKeyManager> {
public:
    static constexpr const char* kDesiredEnabledKey = "hotkeysDesiredEnabled";
    static constexpr const char* kCommandQueueLabel = "corvane.hotkeys.commands";
    static constexpr const char* kLayersDidChange = "corvane.layers-did-change";
    static constexpr const char* kWithheldManagementUnavailable = "active Desktop management unavailable";
    static constexpr const char* kWithheldDesktopUnmanaged = "active Desktop unmanaged";

    struct Collaborators {
        Runtime& runtime;
        const AppLog& log;
        std::shared_ptr<HotKeyWorkspace> workspace;
        std::shared_ptr<FeedbackPresenter> feedbackPresenter;
        std::shared_ptr<HotKeyService> hotKeys;
        std::shared_ptr<UserDefaults> defaults;
        SemanticKeyResolver semanticKeyResolver;
        std::shared_ptr<HotKeyStore> hotKeyStore;
        std::shared_ptr<LayoutHotKeyStore> layoutHotKeyStore;
        // The application's own notifications ("corvane.layers-did-change").
        std::shared_ptr<NotificationCenter> notifications;
        // Announces keyboard layout changes; none keeps the defaults fixed.
        std::shared_ptr<NamedNotificationCenter> distributedNotifications;
        // The process's one settings work queue, on which an import writes
        // both hot-key files.
        std::shared_ptr<SettingsArchiveWork> settingsWork;
        // Paused when an import's files could not be put back after a failed
        // write. None: the error names the failed restorations and nothing
        // is paused.
        std::shared_ptr<ManagementStateController> managementState = nullptr;
        // How the errors a user reads and the log name the system's Desktops.
        DesktopProfileErrorWords desktopWords{};
        // How a refusal names the keys it could not register.
        KeyNames keyNames{};
        // Tells the user of each refusal once. None: refusals are only
        // logged and listed.
        std::shared_ptr<AlertPresenter> alerts = nullptr;
        // Whether the program's quit has begun. A command that fails from
        // then on met the quit, which shows hidden windows and stops the
        // model under it: that is no error. None: it never has.
        std::function<bool()> quitHasBegun = nullptr;
    };

    // Nothing is registered until reconcileRegistration or start.
    static std::shared_ptr<GlobalHotKeyManager> make(Collaborators collaborators, bool defaultDesiredEnabled);

    // The press path (main thread).
    void handle(std::uint32_t commandID);
    std::optional<HotKeyBinding> binding(HotKeyCommand command) const;
    // Whether a shortcut registered now (a command's or a layout's) is that
    // key with those modifiers (a hot-key modifier mask).
    bool isRegisteredCombination(std::uint32_t keyCode, std::uint32_t modifiers) const;
    bool isStarted() const { return isStarted_; }
    bool desiredEnabled() const { return desiredEnabled_; }
    const std::optional<std::string>& withheldReason() const { return withheldReason_; }
    const std::vector<std::string>& registrationFailures() const { return registrationFailures_; }
    const std::map<std::string, HotKeyBinding>& layoutBindings() const { return layoutBindings_; }
    // The stand-in chord of the command palette while its own is refused.
    const std::optional<HotKeyBinding>& paletteFallback() const { return paletteFallback_; }

    // Registration (main thread).
    void reconcileRegistration(bool managementAvailable);
    void start();
    std::string pause();
    std::string resume();
    void shutdown();
    // Where the pressed commands run; a command holds this manager weakly.
    const std::shared_ptr<DispatchQueue>& commandQueue() const { return commandQueue_; }
    // Either hot-key file needs a reset before it can be written.
    bool recoveryRequired() const;

    // Layout shortcuts, edited by the layout editor; each registers and saves
    // as one step, or restores what it found. Then, after layouts were saved
    // or deleted, the registrations follow the layouts.
    std::string updateLayout(const std::string& layoutID, const std::string& title, const RecordedKeyEvent& event);
    void renameLayoutBinding(const std::string& fromLayoutID, const std::string& toLayoutID, const std::string& title);
    std::string clearLayoutBinding(const std::string& layoutID, const std::string& title);
    void reloadLayoutHotKeys();
    static std::uint32_t layoutCommandID(const std::string& layoutID);
    // The workspace's layout whose shortcut the combination is, if any.
    std::optional<LayoutDefinition> layoutHolding(const HotKeyBinding& combination) const;

    // Shortcut editing (main thread): each change is registered and saved as
    // one step, or not at all. Messages are for the settings status line.
    std::string update(HotKeyCommand command, const RecordedKeyEvent& event);
    std::string clear(HotKeyCommand command);
    std::string resetToDefault(HotKeyCommand command);
    bool isUsingDefaultBinding(HotKeyCommand command) const;
    // While the settings record a shortcut, a press of one runs nothing: its
    // combination goes to `recordingPress` as the shortcut being recorded.
    // None: presses run their commands again.
    void setRecordingShortcut(std::function<void(const HotKeyBinding&)> recordingPress) { recordingPress_ = std::move(recordingPress); }
    // Gives the command a combination recorded as another's shortcut.
    std::string assign(HotKeyCommand command, const HotKeyBinding& binding);
    // Called after the defaults moved to a new keyboard layout.
    std::function<void()> onBindingsRefreshed;

    // The settings archive's section (main thread). An import is prepared on
    // the main thread, writes both files on the settings-archive queue and
    // takes the new state back on the main thread; `completion` gets the
    // error, or none. Nothing is registered until the caller reconciles.
    HotKeySettingsArchive settingsArchive() const;
    void importSettingsArchiveInBackground(const HotKeySettingsArchive& archive, std::function<void(std::exception_ptr)> completion);
    void endSettingsImport();
    // Both files back to empty defaults, also when they could not be read.
    void resetPersistentHotKeys();

    // Set by the settings archive while it applies an archive.
    void setSettingsImportInProgress(bool inProgress) { settingsImportInProgress_ = inProgress; }
    bool settingsImportInProgress() const { return settingsImportInProgress_; }

    // The command palette's entries, installed once it exists (main thread).
    std::function<void()> findWindowHandler;
    std::function<void()> findLayerHandler;
    std::function<void()> showCommandPaletteHandler;
    std::function<void()> showResizeWorkAreaHandler;

    // The Keyboard Shortcuts window (main thread): the UI layer installs how
    // one is built; the first showSettings() builds it, every one shows it.
    std::function<std::shared_ptr<HotKeySettingsController>(std::shared_ptr<GlobalHotKeyManager>)> makeSettingsController;
    void showSettings();

private:
    GlobalHotKeyManager(Collaborators collaborators, bool defaultDesiredEnabled);

    // Construction: the stored shortcuts merged over today's defaults.
    // The stored command shortcuts that were accepted.
    HotKeyBindings mergeStoredCommandBindings();
    void mergeStoredLayoutBindings();
    void assignNonConflictingDefaults(const HotKeyBindings& stored);
    bool refuseStoredWithoutModifier(const HotKeyBinding& binding, const std::string& owner) const;

    // The command queue.
    void enqueue(HotKeyDeliveryAuthorization authorization, std::function<void(GlobalHotKeyManager&)> work);
    // Whether a press may run: the lease of its Desktop still holds, or the
    // command before it carried the keyboard from that Desktop to the one
    // active now, which is available: the user pressed it after that key,
    // to act where that key went.
    bool pressIsCurrent(const HotKeyDeliveryAuthorization& authorization);
    // A command pressed while focus is settling (the activation of a window
    // the user chose just before the press is still being taken in) waits
    // until it has settled and acts on the window focused then; presses
    // made meanwhile wait behind it, in order. Each waits
    // `kFocusSettlingChecks` intervals at most and runs only on the Desktop
    // it was pressed on, or the one the command before it carried the
    // keyboard to. A command that ran never runs again: it may have moved
    // windows before a newer focus superseded its own, except a focus key
    // that closure work took its Desktop's focus from: the key is the
    // user's latest action, so it waits for the closure's focus and is
    // served once more (see `givesWayToClosure`).
    void handleCommand(HotKeyCommand command);
    void checkFocusSettledLater(int checksLeft);
    void runCommandsOnceFocusSettled(int checksLeft);
    // A Desktop shown but not yet taken in (by a pager, a command, the
    // window manager's key, or the command before) is still to be visited,
    // and its visit would supersede the command's focus and bring that
    // Desktop's saved front back over it: the command waits for the visit.
    bool mustWaitForFocus();
    // After a command that carried the keyboard to another Desktop (onto
    // another monitor), the presses made on the Desktop left follow the
    // keyboard, once the change of the active Desktop it set off is taken in.
    // The same holds after one of the user's own Desktop shortcuts: until
    // the system has shown its Desktop and its focus route has ended, the
    // keys typed after it wait, and those typed on the Desktop it left act
    // on the one it showed.
    void noteDesktopCrossing(const std::optional<std::string>& before);
    // Once the keyboard is where the crossing took it, the presses made on
    // the Desktop it left follow it there.
    void followCrossing(const std::optional<std::string>& active);
    struct WaitingCommand {
        HotKeyCommand command;
        std::optional<std::string> desktopKey;
        // Refused once by closure work that began after it, or superseded
        // by the user's Desktop switch typed before it: it waits for that
        // closure or that Desktop and is not served a third time.
        bool afterClosure = false;
    };
    struct DesktopCrossing {
        std::string from;
        std::string to;
    };
    // The crossing a press made on the Desktop left may follow: the user's
    // Desktop switch under way, or the one the command before it made.
    std::optional<DesktopCrossing> crossingUnderWay();
    // Whether the command is to be served again once the closure ended.
    bool runCommand(const WaitingCommand& waiting);
    bool waitsForClosure(const WaitingCommand& waiting);
    bool givesWayToClosure(const WaitingCommand& waiting, const std::exception& error);
    bool followsUserDesktopSwitch(const WaitingCommand& waiting, const std::exception& error);
    // The user's Desktop switch is under way and its route still runs, or
    // its Desktop is not yet shown, or not yet taken in.
    bool userDesktopSwitchNotTakenIn();
    static constexpr int kFocusSettlingChecks = 150;
    static constexpr double kFocusSettlingInterval = 0.02;
    // Only touched on the command queue.
    std::deque<WaitingCommand> waitingCommands_;
    bool focusCheckScheduled_ = false;
    // The Desktops the command that ran last carried the keyboard between.
    std::optional<DesktopCrossing> crossing_;
    std::string execute(HotKeyCommand command);
    void handleLayout(const std::string& layoutID);
    void logCommandFailureUnlessQuitting(const std::exception& error) const;

    // Registration.
    void installEventHandlerIfNeeded();
    void registerCommand(HotKeyCommand command);
    void unregisterCommand(HotKeyCommand command);
    void registerInterfaceCommands();
    // Each refusal is listed once until registration is suspended, and
    // logged once a run: it recurs at every Desktop change.
    void recordRegistrationFailure(const std::exception& error);
    HotKeyRefusal refusal(std::int32_t status, const HotKeyBinding& binding) const;
    void recordRegistrationFailure(const std::string& description);
    // A shortcut registered after all is no longer listed as refused.
    void forgetRegistrationFailure(const std::string& opening);
    // After each round of registrations: the refusals not told yet go to
    // the user, and while any is listed the service is asked again when it
    // wants to be (GlobalHotKeyManager_Refusals.cpp).
    void finishRegistrationRound();
    void announceUntoldRefusals();
    void scheduleRefusalRetryIfNeeded();
    void retryRefusedRegistrations();
    // The palette's own chord refused: a stand-in that nothing else uses.
    void recordPaletteRefusal(const HotKeyError& error);
    std::optional<HotKeyBinding> takePaletteFallback();
    void releasePaletteFallback();
    void suspendRegistration();
    void suspendWorkspaceRegistration();
    bool managementAvailable();
    void registerLayoutHotKey(const std::string& layoutID, const std::string& title, std::uint32_t commandID);
    void unregisterLayoutHotKey(const std::string& layoutID);
    void unregisterAllLayoutHotKeys();
    void saveLayoutHotKeys();
    void restoreLayoutBinding(const std::string& layoutID, const std::optional<HotKeyBinding>& binding, bool wasDisabled);
    // Puts one entry of a binding map and its disabled set back as they were.
    template <class Key>
    static void restoreBindingEntry(std::map<Key, HotKeyBinding>& bindings, std::set<Key>& disabled, const Key& key,
                                    const std::optional<HotKeyBinding>& binding, bool wasDisabled) {
        if (binding) {
            bindings[key] = *binding;
        } else {
            bindings.erase(key);
        }
        if (wasDisabled) {
            disabled.insert(key);
        } else {
            disabled.erase(key);
        }
    }
    void storeDesiredEnabled(bool enabled);

    // Editing.
    bool isLive(HotKeyCommand command) const;
    std::string applyBinding(HotKeyCommand command, HotKeyBinding binding);
    void recordPress(std::uint32_t commandID);
    void restoreCommand(HotKeyCommand command, const std::optional<HotKeyBinding>& binding, bool wasDisabled, bool live);
    void installKeyboardInputSourceObserver();
    void refreshSemanticBindingsForCurrentKeyboardLayout();
    void refreshDefaults();

    // Settings archive.
    struct PreparedHotKeyImport {
        HotKeyBindings commands;
        std::set<HotKeyCommand> disabled;
    };
    PreparedHotKeyImport prepareSettingsImport(const HotKeySettingsArchive& archive) const;
    void writeImportedFiles(const PreparedHotKeyImport& prepared, const LayoutHotKeySettings& layouts);

    Runtime& runtime_;
    const AppLog& log_;
    std::shared_ptr<HotKeyWorkspace> workspace_;
    std::shared_ptr<FeedbackPresenter> feedbackPresenter_;
    std::shared_ptr<HotKeyService> hotKeys_;
    std::shared_ptr<UserDefaults> defaults_;
    SemanticKeyResolver semanticKeyResolver_;
    std::shared_ptr<HotKeyStore> hotKeyStore_;
    std::shared_ptr<LayoutHotKeyStore> layoutHotKeyStore_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::shared_ptr<NamedNotificationCenter> distributedNotifications_;
    std::shared_ptr<DispatchQueue> commandQueue_;
    std::shared_ptr<SettingsArchiveWork> settingsWork_;
    std::shared_ptr<ManagementStateController> managementState_;
    DesktopProfileErrorWords desktopWords_;
    KeyNames keyNames_;
    NotificationObserverToken keyboardInputSourceObserver_;

    std::map<HotKeyCommand, HotKeyRegistration> hotKeyRefs_;
    std::map<std::string, HotKeyRegistration> layoutHotKeyRefs_;
    std::map<std::uint32_t, std::string> layoutIDsByCommandID_;
    bool eventHandlerInstalled_ = false;
    HotKeyBindings bindings_;
    std::function<void(const HotKeyBinding&)> recordingPress_;
    std::set<HotKeyCommand> disabledCommands_;
    std::map<std::string, HotKeyBinding> layoutBindings_;
    std::set<std::string> disabledLayoutBindingIDs_;
    std::vector<std::string> registrationFailures_;
    std::set<std::string> loggedRegistrationFailures_;
    std::vector<std::string> untoldRegistrationFailures_;
    std::shared_ptr<AlertPresenter> alerts_;
    std::function<bool()> quitHasBegun_;
    bool refusalRetryScheduled_ = false;
    std::optional<HotKeyBinding> paletteFallback_;
    std::optional<HotKeyRegistration> paletteFallbackRegistration_;
    HotKeyBindings defaultBindings_;
    bool isStarted_ = false;
    bool desiredEnabled_ = true;
    std::optional<std::string> withheldReason_;
    bool settingsImportInProgress_ = false;
    bool keyboardLayoutChangedDuringImport_ = false;

    // The Keyboard Shortcuts window, built on first show.
    std::shared_ptr<HotKeySettingsController> settingsController_;
};

}  // namespace corvane
