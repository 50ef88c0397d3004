#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include "CorvanePlatform/x11/X11KeyCodes.hpp"

namespace corvane {

namespace {

// Synchronous keyboard mode: after each key event this client gets, the
// server holds the keyboard until AllowEvents says what becomes of it.
xcb_void_cookie_t grabForFilter(xcb_connection_t* raw, xcb_window_t root, xcb_keycode_t key) {
    return xcb_grab_key_checked(raw, 0, root, XCB_MOD_MASK_ANY, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC);
}

}  // namespace

bool X11InputSystem::installKeyFilter(X11KeyFilter filter) {
    if (!isConnected()) return false;
    auto shared = std::make_shared<const X11KeyFilter>(std::move(filter));
    std::lock_guard<Mutex> requests(*keyGrabRequests_);
    // Installed before the grabs, so that the first key they catch finds it.
    state_.withLock([&](State& state) {
        state.keyFilter = std::move(shared);
        state.heldFilteredKeys.clear();
    });
    if (grabAllKeysForFilter()) return true;
    state_.withLock([](State& state) { state.keyFilter.reset(); });
    return false;
}

bool X11InputSystem::grabAllKeysForFilter() {
    auto* raw = connection_->raw();
    if (connection_->succeeded(grabForFilter(raw, connection_->root(), XCB_GRAB_ANY))) return true;
    // Any key under any modifier collides with every key another client
    // (a desktop's own shortcuts) holds on the root window: take the keys
    // one by one instead and leave those to it.
    const auto* setup = xcb_get_setup(raw);
    std::vector<xcb_void_cookie_t> cookies;
    for (unsigned key = setup->min_keycode; key <= setup->max_keycode; ++key) {
        cookies.push_back(grabForFilter(raw, connection_->root(), static_cast<xcb_keycode_t>(key)));
    }
    bool tookAny = false;
    for (const auto cookie : cookies) {
        tookAny = connection_->requestError(cookie) == nullptr || tookAny;
    }
    return tookAny && !connection_->hasFailed();
}

void X11InputSystem::removeKeyFilter() {
    std::lock_guard<Mutex> requests(*keyGrabRequests_);
    if (!state_.withLock([](const State& state) { return state.keyFilter != nullptr; })) return;
    auto* raw = connection_->raw();
    // The grabs go first, while the filter still answers: a key the server
    // froze on meanwhile must find someone to let it go on. Any key under
    // any modifier takes this client's hot-key grabs along.
    xcb_ungrab_key(raw, XCB_GRAB_ANY, connection_->root(), XCB_MOD_MASK_ANY);
    regrabHotKeys();
    connection_->reply(xcb_get_input_focus_reply, xcb_get_input_focus(raw));
    const auto held = state_.withLock([](State& state) {
        state.keyFilter.reset();
        return std::exchange(state.heldFilterEvent, std::nullopt);
    });
    // The keyboard may still be grabbed: by the held event, or by a
    // swallowed key not yet released, whose next events come here frozen
    // and are let go on as unfiltered keys.
    if (held && held->isFrozen) allowKeyboard(XCB_ALLOW_REPLAY_KEYBOARD, held->time);
    connection_->flush();
}

void X11InputSystem::regrabHotKeys() {
    const auto grabs = state_.withLock([](const State& state) { return state.grabs; });
    for (const auto& [registration, grab] : grabs) {
        for (const auto variant : grab.variants) {
            xcb_grab_key(connection_->raw(), 0, connection_->root(), variant, grab.keyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        }
    }
}

bool X11InputSystem::noteFilterGrabEvent(State& state, std::uint8_t keyCode, bool isPress) {
    if (!state.filterGrabKey) {
        // A press starts a grab and freezes the keyboard (a hot key's own
        // grab does not, and an answer to it is ignored by the server).
        if (isPress) state.filterGrabKey = keyCode;
        return isPress;
    }
    if (!isPress && keyCode == *state.filterGrabKey) {
        state.filterGrabKey.reset();
        return false;
    }
    return true;
}

bool X11InputSystem::offerToKeyFilter(std::uint8_t keyCode, std::uint16_t modifiers, bool isPress, xcb_timestamp_t time) {
    const auto offered = state_.withLock([&](State& state) -> std::optional<std::tuple<std::shared_ptr<const X11KeyFilter>, std::uint64_t, bool>> {
        if (!state.keyFilter) return std::nullopt;
        const std::uint64_t ticket = state.nextFilterTicket++;
        const bool isFrozen = noteFilterGrabEvent(state, keyCode, isPress);
        state.heldFilterEvent = HeldKeyEvent{ticket, keyCode, modifiers, isPress, isFrozen, time};
        bool isRepeat = false;
        if (isPress) {
            isRepeat = !state.heldFilteredKeys.insert(keyCode).second;
        } else {
            state.heldFilteredKeys.erase(keyCode);
        }
        return std::tuple{state.keyFilter, ticket, isRepeat};
    });
    if (!offered) return false;
    const auto& [filter, ticket, isRepeat] = *offered;
    (*filter)(ticket, keyFilterEvent(keyCode, modifiers, isPress, isRepeat));
    return true;
}

InputEvent X11InputSystem::keyFilterEvent(std::uint8_t keyCode, std::uint16_t modifiers, bool isPress, bool isRepeat) {
    InputEvent event;
    event.timestamp = runtime_.uptime();
    const auto position = x11VirtualKeyCode(keyCode);
    event.keyCode = position ? static_cast<std::int64_t>(*position) : -1;
    if (position && x11IsModifierKey(*position)) {
        event.type = InputEventType::flagsChanged;
        // The event's state is from before the key; the flags are after it.
        event.modifierFlags = modifierFlags();
        return event;
    }
    event.type = isPress ? InputEventType::keyDown : InputEventType::keyUp;
    event.modifierFlags = x11ModifierFlags(modifiers);
    event.isRepeat = isPress && isRepeat;
    if (position) event.charactersIgnoringModifiers = characters(*position).value_or("");
    return event;
}

bool X11InputSystem::answerKeyFilter(std::uint64_t ticket, EventFilterDecision decision) {
    const bool isPass = decision == EventFilterDecision::pass;
    const auto held = state_.withLock([&](State& state) -> std::optional<HeldKeyEvent> {
        if (!state.heldFilterEvent || state.heldFilterEvent->ticket != ticket) return std::nullopt;
        return std::exchange(state.heldFilterEvent, std::nullopt);
    });
    if (!held) return false;
    // A replayed event skips every grab on the root window, the hot keys'
    // among them: a passed hot key is pressed here, as its grab would have.
    const bool pressedHotKey = isPass && held->isPress && handleKeyPress(held->keyCode, held->modifiers);
    // Swallowing keeps the keyboard grabbed in synchronous mode, so that
    // the next key of this grab (the release, a repeat) comes here too.
    const bool goesOn = isPass && !pressedHotKey;
    if (held->isFrozen) allowKeyboard(goesOn ? XCB_ALLOW_REPLAY_KEYBOARD : XCB_ALLOW_SYNC_KEYBOARD, held->time);
    return true;
}

void X11InputSystem::releaseKeyboardAfterUnfilteredKey(std::uint8_t keyCode, bool isPress, bool wasHotKey, xcb_timestamp_t time) {
    if (!state_.withLock([&](State& state) { return noteFilterGrabEvent(state, keyCode, isPress); })) return;
    allowKeyboard(wasHotKey ? XCB_ALLOW_ASYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD, time);
}

void X11InputSystem::allowKeyboard(std::uint8_t mode, xcb_timestamp_t time) {
    // A replay ends the grab; after an asynchronous answer none of its
    // later keys is frozen.
    if (mode != XCB_ALLOW_SYNC_KEYBOARD) state_.withLock([](State& state) { state.filterGrabKey.reset(); });
    // The event's own time: an answer that comes late, after its grab
    // ended and a new one began, is ignored by the server.
    xcb_allow_events(connection_->raw(), mode, time);
    connection_->flush();
}

}  // namespace corvane
