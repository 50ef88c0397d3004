#pragma once

// The Keyboard Shortcuts page without its widgets: the sections and rows
// with their texts and enabled states, the recording of a new shortcut,
// the status line and its colour, and which keys the page swallows. Every
// change goes through the hot-key manager; the page shows its state and its
// answers. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"
#include "CorvanePlatform/KeyNames.hpp"

namespace corvane {

class HotKeySettingsPage : public std::enable_shared_from_this<HotKeySettingsPage> {
public:
    static constexpr std::uint32_t kEscapeKeyCode = 53;

    struct Section {
        std::string title;
        std::vector<HotKeyCommand> commands;
    };

    // What one row shows.
    struct Row {
        std::string symbol;
        std::string title;
        std::string shortcutTitle;
        std::string shortcutToolTip;
        std::string shortcutAccessibilityLabel;
        std::string clearToolTip;
        std::string clearAccessibilityLabel;
        std::string resetToolTip;
        std::string resetAccessibilityLabel;
        bool isRecording = false;
        bool clearEnabled = false;
        bool resetEnabled = false;
    };

    enum class StatusTone { secondary, error };

    // What has a shortcut already: another command, or a layout by its id.
    struct ShortcutHolder {
        std::optional<HotKeyCommand> command;
        std::string layoutID;
        // As the status line names it: the command's or the layout's title.
        std::string title;
        friend bool operator==(const ShortcutHolder&, const ShortcutHolder&) = default;
    };

    // A recorded shortcut another command or a layout has: the row keeps
    // what it had until the user gives the shortcut to it instead.
    struct Conflict {
        HotKeyCommand command;
        ShortcutHolder holder;
        HotKeyBinding binding;
    };

    static const std::vector<Section>& sections();
    static std::string settingsSymbol(HotKeyCommand command);
    static std::string settingsTitle(HotKeyCommand command);

    // The page refreshes itself when the manager moves the defaults.
    // Shortcuts are shown with the platform's key names.
    static std::shared_ptr<HotKeySettingsPage> make(std::shared_ptr<GlobalHotKeyManager> manager, KeyNames keyNames = {});

    // The page's rows are built (the content view) or forgotten (its window
    // closed); recording ends with either.
    void open();
    void close();
    bool isOpen() const { return !rows_.empty(); }

    const Row& row(HotKeyCommand command) const { return rows_.at(command); }
    std::optional<HotKeyCommand> activeCommand() const { return activeCommand_; }
    const std::string& statusText() const { return statusText_; }
    StatusTone statusTone() const { return statusTone_; }
    const std::optional<Conflict>& conflict() const { return conflict_; }
    // Each shortcut the system would not register, with its keys; empty
    // when every one was.
    std::string refusalNotice() const;

    void refreshLabels();
    void startRecording(HotKeyCommand command);
    // The application-local key monitor: true when the page takes the key
    // (only while recording).
    bool handleKeyDown(const RecordedKeyEvent& event);
    void clearShortcut(HotKeyCommand command);
    void resetToDefault(HotKeyCommand command);
    // The conflicting shortcut moves to the recorded row; the command or
    // layout that had it is left without one.
    void replaceConflictingShortcut();

    // Called after the manager moved the defaults and the rows followed, so
    // that a view showing them redraws.
    ViewObservers<void()> onRefreshedByManager;

private:
    HotKeySettingsPage(std::shared_ptr<GlobalHotKeyManager> manager, KeyNames keyNames) : manager_(std::move(manager)), keyNames_(std::move(keyNames)) {}
    Row makeRow(HotKeyCommand command) const;
    void capture(const RecordedKeyEvent& event);
    // A shortcut already registered, pressed while a row records.
    void captureBound(const HotKeyBinding& binding);
    // Names the conflict and returns true when another command has the combination.
    bool noteConflict(HotKeyCommand command, const HotKeyBinding& binding);
    void endRecording();
    // The other command, or else the layout, whose shortcut the combination is, if any.
    std::optional<ShortcutHolder> holderOf(const HotKeyBinding& binding, HotKeyCommand recording) const;
    void clearShortcutOf(const ShortcutHolder& holder);
    void showStatus(std::string text, StatusTone tone);

    std::shared_ptr<GlobalHotKeyManager> manager_;
    const KeyNames keyNames_;
    std::map<HotKeyCommand, Row> rows_;
    std::optional<HotKeyCommand> activeCommand_;
    std::optional<Conflict> conflict_;
    std::string statusText_;
    StatusTone statusTone_ = StatusTone::secondary;
};

}  // namespace corvane
