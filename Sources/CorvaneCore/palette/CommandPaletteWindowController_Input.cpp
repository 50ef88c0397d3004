// The palette's input while it is up: the application-wide filter that
// takes its keys, the monitor of other applications' mouse-downs that
// dismisses it, and the moves between levels.

#include "CorvaneCore/palette/CommandPaletteWindowController.hpp"

#include "CorvanePlatform/Input.hpp"

namespace corvane {

namespace {

namespace palette_key {
// These are macOS virtual key codes, which name keys and not the characters they type.
constexpr std::int64_t kReturn = 36;
constexpr std::int64_t kKeypadEnter = 76;
constexpr std::int64_t kDelete = 51;
constexpr std::int64_t kEscape = 53;
constexpr std::int64_t kRightArrow = 124;
constexpr std::int64_t kDownArrow = 125;
constexpr std::int64_t kUpArrow = 126;
}  // namespace palette_key

constexpr std::uint64_t kPaletteMouseDownMask = eventMaskBit(InputEventType::leftMouseDown) | eventMaskBit(InputEventType::rightMouseDown) |
                                                eventMaskBit(InputEventType::otherMouseDown);

// Each event type has its own bit, so one AND with the mask tests for all three buttons.
bool isPaletteMouseDown(InputEventType type) { return (eventMaskBit(type) & kPaletteMouseDownMask) != 0; }

}  // namespace

// show() may run again while the palette is up; the flag keeps a second set of monitors from being
// added. Two sources are needed: the global monitor reports other applications' clicks, the
// panel's filter this application's own events.
void CommandPaletteWindowController::installLocalMonitorIfNeeded() {
    if (localMonitorInstalled_ || !panel_) return;
    const std::weak_ptr<CommandPaletteWindowController> weak = weak_from_this();
    if (collaborators_.input) {
        outsideClickMonitor_ = collaborators_.input->addGlobalMonitor(kPaletteMouseDownMask, [weak](const InputEvent&) {
            const auto controller = weak.lock();
            if (!controller || !controller->collaborators_.mouseLocation) return;
            // The pointer is asked for in screen coordinates, the space of the panel's frame.
            // Without a location the palette stays up.
            if (const auto location = controller->collaborators_.mouseLocation()) controller->dismissPaletteIfOutside(*location);
        });
    }
    panel_->installLocalEventFilter([weak](const CommandPaletteLocalEvent& event) {
        const auto controller = weak.lock();
        return controller && controller->handleLocalEvent(event);
    });
    localMonitorInstalled_ = true;
}

// Both dismiss() and the destructor come here; the token and the flag are cleared, so a second
// call does nothing.
void CommandPaletteWindowController::removeLocalMonitor() {
    if (outsideClickMonitor_ && collaborators_.input) collaborators_.input->removeMonitor(*outsideClickMonitor_);
    outsideClickMonitor_.reset();
    if (localMonitorInstalled_ && panel_) panel_->removeLocalEventFilter();
    localMonitorInstalled_ = false;
}

// Clicks and modifier changes always pass on; keys only when not handled.
// While resize mode is open its keys come first, resolved as the tap does.
bool CommandPaletteWindowController::handleLocalEvent(const CommandPaletteLocalEvent& event) {
    if (isResizeSessionOpen()) {
        if (event.event.type == InputEventType::flagsChanged) updateResizeModifierState(event.event.modifierFlags);
        // The range is tested before the cast to 16 bits, which would wrap: 65536 would become key
        // code 0.
        if (event.event.type == InputEventType::keyDown && event.event.keyCode >= 0 && event.event.keyCode <= 65535) {
            std::optional<std::string> characters;
            if (!event.charactersIgnoringModifiers.empty()) characters = event.charactersIgnoringModifiers;
            if (const auto intent = CommandPaletteResizeKeyIntent::resolve(static_cast<std::uint16_t>(event.event.keyCode), characters,
                                                                           event.event.modifierFlags)) {
                performResizeKeyIntent(*intent);
                // A resolved key stops here. One without an intent goes on to handleKey, where
                // Escape, for example, dismisses and so also cancels the session.
                return true;
            }
        }
    }
    if (isPaletteMouseDown(event.event.type)) {
        if (collaborators_.mouseLocation) {
            if (const auto location = collaborators_.mouseLocation()) dismissPaletteIfOutside(*location);
        }
        // The click is passed on even when it has just dismissed the palette, so it still reaches
        // what was clicked.
        return false;
    }
    if (event.event.type == InputEventType::keyDown) return handleKey(event);
    return false;
}

void CommandPaletteWindowController::dismissPaletteIfOutside(const Point& point) {
    // Clicks beside the palette's frame do not dismiss it while a resize session is open.
    if (isResizeSessionOpen() || !panel_) return;
    if (panel_->isVisible() && !panel_->frame().contains(point)) dismiss();
}

// Returns true when the key is used up, and false to let it go on, for example to the search field
// as typed text.
bool CommandPaletteWindowController::handleKey(const CommandPaletteLocalEvent& event) {
    if (!model_) return false;
    CommandPaletteModel& model = *model_;
    switch (event.event.keyCode) {
    case palette_key::kReturn:
    case palette_key::kKeypadEnter:
        if (model.snapshot().isLoading) {
            // There are no real rows to run yet, so the wish is kept for when the snapshot
            // arrives.
            runsSelectionAfterSnapshot_ = true;
        } else if (model.awaitingWindowResults) {
            // The request's id is kept instead of a plain flag, which ties the wish to this one
            // search and not to a later one.
            runsSelectionAfterWindowSearch_ = model.windowSearchRequestID;
        } else {
            runSelected();
        }
        return true;
    case palette_key::kDelete:
        // With text in the field, or at the root, Delete edits the field.
        if (model.level() == CommandPaletteModel::Level::root || !panel_ || !panel_->contentView().searchText().empty()) return false;
        pop();
        return true;
    case palette_key::kEscape:
        dismiss();
        return true;
    case palette_key::kRightArrow: {
        const auto selected = selectedCommand();
        // On a row that opens nothing the arrow is passed on, so it can still move the caret in
        // the search field.
        if (!selected || !opensLevel(selected->action)) return false;
        pushSelected();
        return true;
    }
    case palette_key::kDownArrow:
        model.moveSelection(1);
        render();
        return true;
    case palette_key::kUpArrow:
        model.moveSelection(-1);
        render();
        return true;
    default:
        return false;
    }
}

std::optional<CommandPaletteDescriptor> CommandPaletteWindowController::selectedCommand() const {
    if (!model_) return std::nullopt;
    auto rows = model_->visibleCommands();
    const auto index = model_->selectedIndex;
    // The selection can lie outside the list, as when a query matches nothing: with no rows, index
    // 0 gives no command.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return std::nullopt;
    return std::move(rows[static_cast<std::size_t>(index)]);
}

// These five actions must stay the ones that enterModeLevel and pushListLevel handle, two and
// three of them. One added only here would make the right arrow use up the key while pushSelected
// does nothing.
bool CommandPaletteWindowController::opensLevel(const CommandPaletteAction& action) {
    namespace a = command_palette_action;
    return std::holds_alternative<a::ChooseLayout>(action) || std::holds_alternative<a::FindWindow>(action) ||
           std::holds_alternative<a::ChooseResize>(action) || std::holds_alternative<a::ChooseLayer>(action) ||
           std::holds_alternative<a::ChooseMoveToLayer>(action);
}

bool CommandPaletteWindowController::enterModeLevel(const CommandPaletteAction& action) {
    namespace a = command_palette_action;
    if (std::holds_alternative<a::FindWindow>(action)) {
        openWindowSearch(false);
        return true;
    }
    if (std::holds_alternative<a::ChooseResize>(action)) {
        // The result of beginResize is not passed on: true here means that the action was a
        // mode's, not that the mode came up.
        beginResize();
        return true;
    }
    return false;
}

// Only the model's level changes here; clearing the search field and rendering are left to the
// caller.
bool CommandPaletteWindowController::pushListLevel(const CommandPaletteAction& action) {
    namespace a = command_palette_action;
    if (!model_) return false;
    if (std::holds_alternative<a::ChooseLayout>(action)) {
        model_->pushLayouts();
    } else if (std::holds_alternative<a::ChooseLayer>(action)) {
        model_->pushLayers();
    } else if (std::holds_alternative<a::ChooseMoveToLayer>(action)) {
        model_->pushMoveToLayer();
    } else {
        return false;
    }
    return true;
}

void CommandPaletteWindowController::pushSelected() {
    const auto selected = selectedCommand();
    // The order matters, as both calls act and do not merely test. A mode that was entered ends
    // the function here, so the field is cleared and rendered only after a list was pushed.
    if (!selected || enterModeLevel(selected->action) || !pushListLevel(selected->action)) return;
    clearSearchField();
    render();
}

void CommandPaletteWindowController::pop() {
    if (!model_) return;
    model_->pop();
    // The text was typed to filter the level being left, so it is removed before the level below
    // is drawn.
    clearSearchField();
    render();
    if (panel_) panel_->contentView().makeSearchFieldFirstResponder();
}

}  // namespace corvane
