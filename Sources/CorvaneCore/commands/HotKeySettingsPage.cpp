/*
 * Holds the state of the shortcut settings page and turns recorded key presses into changes of the
 * manager's bindings. Recording marks one row and gives the manager a callback; the press then
 * arrives through handleKeyDown or, for a shortcut already registered, through that callback.
 * Either way the combination is first compared with the other commands and layouts, and a clash is
 * kept until the user replaces the holder or does something else. The manager owns the bindings,
 * so the rows are copies that must be refreshed after each change.
 */
#include "CorvaneCore/commands/HotKeySettingsPage.hpp"

#include <algorithm>

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/ShortcutDisplayTitle.hpp"

namespace corvane {

namespace {

std::string lowerCasedSettingsText(std::string text) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters survive intact.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

struct HotKeySettingsLabels {
    HotKeyCommand command;
    const char* symbol;
    const char* title;
};

// Titles may repeat, as "Left" does, because the section heading tells the rows apart. Each
// command needs a row, since the lookup below dereferences its result without checking for the
// end.
constexpr std::array<HotKeySettingsLabels, 19> kHotKeySettingsLabels{{
    {HotKeyCommand::focusNextActiveWorkArea, "\u203A", "Next window"},
    {HotKeyCommand::focusPreviousActiveWorkArea, "\u2039", "Previous window"},
    {HotKeyCommand::focusWorkAreaLeft, "\u2190", "Left"},
    {HotKeyCommand::focusWorkAreaRight, "\u2192", "Right"},
    {HotKeyCommand::focusWorkAreaDown, "\u2193", "Down"},
    {HotKeyCommand::focusWorkAreaUp, "\u2191", "Up"},
    {HotKeyCommand::assignWorkAreaLeft, "\u2190", "Left"},
    {HotKeyCommand::assignWorkAreaRight, "\u2192", "Right"},
    {HotKeyCommand::assignWorkAreaUp, "\u2191", "Up"},
    {HotKeyCommand::assignWorkAreaDown, "\u2193", "Down"},
    {HotKeyCommand::showCommandPalette, "\u2318", "Command Palette"},
    {HotKeyCommand::resizeWorkArea, "\u270E", "Edit Layout"},
    {HotKeyCommand::findWindow, "\u2315", "Find Window"},
    {HotKeyCommand::reorderStackEarlier, "\u2190", "Move earlier"},
    {HotKeyCommand::reorderStackLater, "\u2192", "Move later"},
    {HotKeyCommand::nextLayer, "\u21A7", "Next layer"},
    {HotKeyCommand::previousLayer, "\u21A5", "Previous layer"},
    {HotKeyCommand::moveWindowToNextLayer, "\u21E3", "Move window to next layer"},
    {HotKeyCommand::findLayer, "\u2315", "Find Layer"},
}};

const HotKeySettingsLabels& hotKeySettingsLabels(HotKeyCommand command) {
    return *std::find_if(kHotKeySettingsLabels.begin(), kHotKeySettingsLabels.end(),
                         [command](const HotKeySettingsLabels& labels) { return labels.command == command; });
}

}  // namespace

const std::vector<HotKeySettingsPage::Section>& HotKeySettingsPage::sections() {
    // Built once and kept, so the returned reference stays valid. open makes rows from this list
    // alone: a command left out of it gets no row.
    static const std::vector<Section> sections{
        {"Corvane", {HotKeyCommand::showCommandPalette, HotKeyCommand::resizeWorkArea, HotKeyCommand::findWindow}},
        {"Move windows",
         {HotKeyCommand::assignWorkAreaLeft, HotKeyCommand::assignWorkAreaRight, HotKeyCommand::assignWorkAreaUp, HotKeyCommand::assignWorkAreaDown}},
        {"Focus WorkArea",
         {HotKeyCommand::focusWorkAreaLeft, HotKeyCommand::focusWorkAreaRight, HotKeyCommand::focusWorkAreaUp, HotKeyCommand::focusWorkAreaDown}},
        {"Reorder stack", {HotKeyCommand::reorderStackEarlier, HotKeyCommand::reorderStackLater}},
        {"Switch windows", {HotKeyCommand::focusNextActiveWorkArea, HotKeyCommand::focusPreviousActiveWorkArea}},
        {"Layers", {HotKeyCommand::nextLayer, HotKeyCommand::previousLayer, HotKeyCommand::moveWindowToNextLayer, HotKeyCommand::findLayer}},
    };
    return sections;
}

std::string HotKeySettingsPage::settingsSymbol(HotKeyCommand command) { return hotKeySettingsLabels(command).symbol; }
std::string HotKeySettingsPage::settingsTitle(HotKeyCommand command) { return hotKeySettingsLabels(command).title; }

std::shared_ptr<HotKeySettingsPage> HotKeySettingsPage::make(std::shared_ptr<GlobalHotKeyManager> manager, KeyNames keyNames) {
    std::shared_ptr<HotKeySettingsPage> page(new HotKeySettingsPage(manager, std::move(keyNames)));
    // The manager's callback holds the page weakly, so it does not keep a discarded page alive.
    std::weak_ptr<HotKeySettingsPage> weakPage = page;
    manager->onBindingsRefreshed = [weakPage] {
        const auto alive = weakPage.lock();
        if (!alive) return;
        // The rows are brought up to date before listeners are told, so they read the new labels.
        alive->refreshLabels();
        alive->onRefreshedByManager.notify();
    };
    return page;
}

// For assignWorkAreaLeft the tooltips read "Change move focused window to workarea left" and
// "Clear left shortcut". The accessibility labels use the full title, because "Left" alone would
// fit two rows.
HotKeySettingsPage::Row HotKeySettingsPage::makeRow(HotKeyCommand command) const {
    const std::string title = hotKeyCommandTitle(command);
    const std::string shortTitle = settingsTitle(command);
    Row row;
    // The palette's row pictures the key that opens it on this platform.
    row.symbol = command == HotKeyCommand::showCommandPalette ? keyNames_.commandKeySymbol : settingsSymbol(command);
    row.title = shortTitle;
    row.shortcutToolTip = "Change " + lowerCasedSettingsText(title);
    row.shortcutAccessibilityLabel = "Shortcut for " + title;
    row.clearToolTip = "Clear " + lowerCasedSettingsText(shortTitle) + " shortcut";
    row.clearAccessibilityLabel = "Clear shortcut for " + title;
    row.resetToolTip = "Reset " + lowerCasedSettingsText(shortTitle) + " to its default shortcut";
    row.resetAccessibilityLabel = "Reset " + title + " to default";
    return row;
}

void HotKeySettingsPage::open() {
    for (const Section& section : sections()) {
        for (const HotKeyCommand command : section.commands) rows_[command] = makeRow(command);
    }
    statusText_.clear();
    statusTone_ = StatusTone::secondary;
    // Comes after the rows are made, because it fills in only rows that exist.
    refreshLabels();
}

void HotKeySettingsPage::close() {
    rows_.clear();
    statusText_.clear();
    conflict_.reset();
    // Without this the manager would keep sending presses of registered shortcuts to a closed
    // page.
    endRecording();
}

// The active command and the manager's callback are dropped together. The row keeps its recording
// look until refreshLabels runs, which is left to the caller.
void HotKeySettingsPage::endRecording() {
    activeCommand_.reset();
    manager_->setRecordingShortcut(nullptr);
}

std::string HotKeySettingsPage::refusalNotice() const { return hotKeyRefusalNotice(manager_->registrationFailures()); }

// Takes every row out of its recording look as well, so startRecording has to call it before
// marking a row. A command without a binding gets the title for no shortcut and a disabled clear
// button.
void HotKeySettingsPage::refreshLabels() {
    for (auto& [command, row] : rows_) {
        const auto binding = manager_->binding(command);
        row.shortcutTitle = shortcutDisplayTitle(binding ? std::optional<std::string>(binding->display) : std::nullopt, keyNames_);
        row.isRecording = false;
        row.clearEnabled = binding.has_value();
        row.resetEnabled = !manager_->isUsingDefaultBinding(command);
    }
}

void HotKeySettingsPage::startRecording(HotKeyCommand command) {
    // Returns a row that was still recording to its normal label before another one takes over.
    refreshLabels();
    conflict_.reset();
    activeCommand_ = command;
    // The shortcut being recorded may be one registered already: its press
    // reaches this row instead of running its command.
    manager_->setRecordingShortcut([weak = weak_from_this()](const HotKeyBinding& binding) {
        if (const auto self = weak.lock()) self->captureBound(binding);
    });
    if (const auto found = rows_.find(command); found != rows_.end()) {
        found->second.shortcutTitle = "Press shortcut\u2026";
        found->second.isRecording = true;
    }
    showStatus("Press a new shortcut, or Escape to cancel.", StatusTone::secondary);
}

// Tells the caller whether the press was used up. While recording that is so for every key,
// including Escape and combinations that end in an error.
bool HotKeySettingsPage::handleKeyDown(const RecordedKeyEvent& event) {
    if (!activeCommand_) return false;
    capture(event);
    return true;
}

void HotKeySettingsPage::capture(const RecordedKeyEvent& event) {
    // Copied because endRecording resets activeCommand_. It must hold a value here, which
    // handleKeyDown has checked.
    const HotKeyCommand command = *activeCommand_;
    // Escape cancels whatever modifiers are held, so no shortcut on the
    // Escape key can be recorded here.
    if (event.keyCode == kEscapeKeyCode) {
        endRecording();
        refreshLabels();
        showStatus("", StatusTone::secondary);
        return;
    }
    // One press ends the recording whatever comes of it; after a conflict or an error the user has
    // to start again.
    endRecording();
    // Built for the conflict check. The clash keeps it whole, so that it can be assigned later
    // without the event, while the manager's update below receives the event itself.
    const HotKeyBinding recorded{event.keyCode, hotKeyModifiers(event.modifierFlags), hotKeyDisplayString(event), std::nullopt};
    if (noteConflict(command, recorded)) return;
    try {
        manager_->update(command, event);
        showStatus("Shortcut updated.", StatusTone::secondary);
    } catch (const std::exception& error) {
        showStatus(error.what(), StatusTone::error);
    }
    refreshLabels();
}

void HotKeySettingsPage::captureBound(const HotKeyBinding& binding) {
    // A press delivered after the recording ended is ignored.
    if (!activeCommand_) return;
    const HotKeyCommand command = *activeCommand_;
    endRecording();
    // The row's own shortcut pressed again leaves it as it was.
    if (!noteConflict(command, binding)) {
        showStatus("", StatusTone::secondary);
        refreshLabels();
    }
    // This path is entered from the manager and not from handleKeyDown, so listeners have to be
    // told that the page changed.
    onRefreshedByManager.notify();
}

// Returns true when another command or layout holds the combination, which tells the caller to
// store nothing. The clash is remembered for replaceConflictingShortcut, and the status names the
// holder, as in "... is Find Window."
bool HotKeySettingsPage::noteConflict(HotKeyCommand command, const HotKeyBinding& binding) {
    const auto holder = holderOf(binding, command);
    if (!holder) return false;
    conflict_ = Conflict{command, *holder, binding};
    showStatus(shortcutDisplayTitle(binding.display, keyNames_) + " is " + holder->title + ".", StatusTone::error);
    refreshLabels();
    return true;
}

std::optional<HotKeySettingsPage::ShortcutHolder> HotKeySettingsPage::holderOf(const HotKeyBinding& recorded, HotKeyCommand recording) const {
    for (const HotKeyCommand command : hot_key_commands::all()) {
        // The row's own shortcut is no clash, so it can be recorded again.
        if (command == recording) continue;
        if (const auto binding = manager_->binding(command); binding && binding->sameCombination(recorded)) {
            return ShortcutHolder{command, "", hotKeyCommandTitle(command)};
        }
    }
    // Layouts are asked only when no command matches. Their holder carries an id and no command,
    // which is how clearShortcutOf tells the two kinds apart.
    if (const auto layout = manager_->layoutHolding(recorded)) return ShortcutHolder{std::nullopt, layout->id, layout->title};
    return std::nullopt;
}

void HotKeySettingsPage::clearShortcutOf(const ShortcutHolder& holder) {
    if (holder.command) {
        manager_->clear(*holder.command);
    } else {
        manager_->clearLayoutBinding(holder.layoutID, holder.title);
    }
}

void HotKeySettingsPage::replaceConflictingShortcut() {
    if (!conflict_) return;
    // Copied before the reset, which destroys the stored clash. Resetting first also means that a
    // second call does nothing.
    const Conflict taken = *conflict_;
    conflict_.reset();
    try {
        // The present holder gives up the combination before it is assigned. If clearing throws,
        // the assignment is skipped and the error is shown.
        clearShortcutOf(taken.holder);
        manager_->assign(taken.command, taken.binding);
        showStatus("Shortcut updated; " + taken.holder.title + " has no shortcut now.", StatusTone::secondary);
    } catch (const std::exception& error) {
        showStatus(error.what(), StatusTone::error);
    }
    refreshLabels();
}

void HotKeySettingsPage::clearShortcut(HotKeyCommand command) {
    // Clearing a shortcut drops a pending clash and recording first, so neither can act on the
    // changed bindings afterwards.
    conflict_.reset();
    endRecording();
    try {
        manager_->clear(command);
        showStatus("Shortcut cleared.", StatusTone::secondary);
    } catch (const std::exception& error) {
        showStatus(error.what(), StatusTone::error);
    }
    refreshLabels();
}

void HotKeySettingsPage::resetToDefault(HotKeyCommand command) {
    conflict_.reset();
    endRecording();
    try {
        // The manager words the outcome itself, so its text is shown instead of a fixed one.
        showStatus(manager_->resetToDefault(command), StatusTone::secondary);
    } catch (const std::exception& error) {
        showStatus(error.what(), StatusTone::error);
    }
    refreshLabels();
}

void HotKeySettingsPage::showStatus(std::string text, StatusTone tone) {
    statusText_ = std::move(text);
    statusTone_ = tone;
}

}  // namespace corvane
