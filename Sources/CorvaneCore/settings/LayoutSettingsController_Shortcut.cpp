// The editor's shortcut row: the selected layout's shortcut, recording a
// new one from the next key press anywhere in the application, and clearing
// it. The hot-key manager registers and stores; the row only asks it.

#include <exception>
#include <stdexcept>

#include "CorvaneCore/commands/GlobalHotKeyManager.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"
#include "CorvaneCore/settings/LayoutSettingsController.hpp"

namespace corvane {

// An all-blank text has to return early, because substr() throws when its start is npos. Otherwise
// both ends are inclusive, hence the +1: for "  wide " the first kept index is 2 and the last 5,
// so 4 characters remain.
std::string LayoutSettingsController::trimmed(const std::string& text) {
    constexpr const char* whitespace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(whitespace) - first + 1);
}

std::string LayoutSettingsController::editedID() const { return trimmed(idText_); }

std::string LayoutSettingsController::editedTitle() const {
    std::string title = trimmed(nameText_);
    return title.empty() ? editedID() : title;
}

void LayoutSettingsController::refreshShortcutLabels() {
    const std::string id = selectedLayoutID_ ? *selectedLayoutID_ : editedID();
    std::optional<std::string> display;
    if (!id.empty() && services_.hotKeyManager) {
        const auto& bindings = services_.hotKeyManager->layoutBindings();
        if (const auto binding = bindings.find(id); binding != bindings.end()) display = binding->second.display;
    }
    // The row is replaced as a whole, with isRecording false, so a refresh also takes back the
    // recording prompt that startRecording() put there. Clear is enabled only when a binding was
    // found for the id.
    shortcutRow_ = ShortcutRow{shortcutDisplayTitle(display, services_.keyNames), false, !id.empty(), display.has_value()};
}

void LayoutSettingsController::recordSelectedLayoutShortcut() {
    const std::string id = editedID();
    if (id.empty()) {
        statusText_ = "Choose or save a layout before recording a shortcut.";
        changed();
        return;
    }
    startRecording({id, editedTitle()});
}

void LayoutSettingsController::startRecording(ShortcutTarget target) {
    // Copied before the move on the next line leaves target.title unspecified; the status text
    // still needs it.
    const std::string title = target.title;
    activeShortcutTarget_ = std::move(target);
    shortcutRow_.title = "Press shortcut\u2026";
    shortcutRow_.isRecording = true;
    statusText_ = "Recording '" + title + "'... press a shortcut, or Escape to cancel.";
    onActivateWindow.notify();
    changed();
}

// A set activeShortcutTarget_ is the recording state itself. capture() resets it on success,
// failure and cancel alike, so one recording takes exactly one key press and the next key passes
// through again.
bool LayoutSettingsController::handleKeyDown(const RecordedKeyEvent& event) {
    if (!activeShortcutTarget_) return false;
    capture(event);
    return true;
}

void LayoutSettingsController::capture(const RecordedKeyEvent& event) {
    const ShortcutTarget target = *activeShortcutTarget_;
    // Tested before the manager is asked, so Escape cancels and can't itself be recorded here.
    if (event.keyCode == kEscapeKeyCode) {
        activeShortcutTarget_.reset();
        statusText_ = "Recording canceled.";
        refreshShortcutLabels();
        changed();
        return;
    }
    // A missing manager is thrown as an error too, so it reaches the status line by the same path
    // as a refused shortcut. Either way recording ends below, and the row shows whatever binding
    // the manager then holds.
    try {
        if (!services_.hotKeyManager) throw std::runtime_error("Shortcuts are not available.");
        statusText_ = services_.hotKeyManager->updateLayout(target.id, target.title, event);
    } catch (const std::exception& error) {
        statusText_ = error.what();
    }
    activeShortcutTarget_.reset();
    refreshShortcutLabels();
    changed();
}

void LayoutSettingsController::clearSelectedLayoutShortcut() {
    const std::string id = editedID();
    if (id.empty()) {
        statusText_ = "Choose a layout before clearing a shortcut.";
        changed();
        return;
    }
    try {
        if (!services_.hotKeyManager) throw std::runtime_error("Shortcuts are not available.");
        statusText_ = services_.hotKeyManager->clearLayoutBinding(id, editedTitle());
        refreshShortcutLabels();
    } catch (const std::exception& error) {
        statusText_ = error.what();
    }
    changed();
}

}  // namespace corvane
