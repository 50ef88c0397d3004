#include "CorvanePlatform/x11/X11InputSystem.hpp"

#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/x11/X11EventQueue.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "CorvanePlatform/x11/X11RawInput.hpp"
#include "CorvanePlatform/x11/X11XkbProtocol.hpp"

#include <xcb/screensaver.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <array>
#include <utility>

namespace corvane {

namespace {

// The modifiers a hot key is told apart by; the locks are not among them.
constexpr std::uint16_t kX11HotKeyModifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr std::uint8_t kX11AccessError = 10;  // BadAccess: another client holds the grab

InputEventType x11ButtonEventType(std::uint32_t button, bool isPress) {
    if (button == 1) return isPress ? InputEventType::leftMouseDown : InputEventType::leftMouseUp;
    if (button == 3) return isPress ? InputEventType::rightMouseDown : InputEventType::rightMouseUp;
    return isPress ? InputEventType::otherMouseDown : InputEventType::otherMouseUp;
}

// X numbers buttons 1 left, 2 middle, 3 right, 8 and up extra; events
// number them 0 left, 1 right, 2 and up other.
std::int64_t x11ButtonNumber(std::uint32_t button) {
    if (button == 1) return 0;
    if (button == 3) return 1;
    if (button == 2) return 2;
    return static_cast<std::int64_t>(button) - 5;
}

bool x11IsWheelButton(std::uint32_t button) { return button >= 4 && button <= 7; }

}  // namespace

std::shared_ptr<X11InputSystem> X11InputSystem::start(Runtime& runtime, const std::string& displayName,
                                                      std::shared_ptr<NamedNotificationCenter> layoutCenter, std::function<void()> onConnectionLoss) {
    auto connection = X11Connection::open(displayName);
    if (!connection) return nullptr;
    connection->setLossHandler(std::move(onConnectionLoss));
    std::shared_ptr<X11InputSystem> system(new X11InputSystem(runtime, std::move(connection), std::move(layoutCenter)));
    if (!system->setUp()) return nullptr;
    system->eventThread_ = runtime.startThread("corvane.x11-input", QualityOfService::userInteractive, [raw = system.get()] { raw->runEventLoop(); });
    return system;
}

X11InputSystem::X11InputSystem(Runtime& runtime, std::unique_ptr<X11Connection> connection, std::shared_ptr<NamedNotificationCenter> layoutCenter)
    : runtime_(runtime),
      connection_(std::move(connection)),
      barriers_(*connection_),
      layoutCenter_(std::move(layoutCenter)),
      mainQueue_(runtime.mainQueue()),
      state_(State{}, "x11-input"),
      keyGrabRequests_(runtime.makeMutex("x11-input.key-grabs")) {}

X11InputSystem::~X11InputSystem() { stop(); }

bool X11InputSystem::setUp() {
    auto* raw = connection_->raw();
    if (xkb_x11_setup_xkb_extension(raw, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                    nullptr, nullptr, &xkbEventBase_, nullptr) == 0) {
        return false;
    }
    keyboardDevice_ = xkb_x11_get_core_keyboard_device_id(raw);
    if (keyboardDevice_ < 0) return false;

    constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                                       XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                       XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH |
                          XCB_XKB_STATE_PART_GROUP_LOCK;
    details.stateDetails = details.affectState;
    if (!connection_->succeeded(xcb_xkb_select_events_aux_checked(raw, static_cast<xcb_xkb_device_spec_t>(keyboardDevice_), events, 0, 0,
                                                                  mapParts, mapParts, &details))) {
        return false;
    }
    // One held key is one press: the server then repeats presses only,
    // without the releases between them.
    connection_->reply(xcb_xkb_per_client_flags_reply,
                       xcb_xkb_per_client_flags(raw, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0));
    readKeymap();

    if (const auto opcode = x11RawInputOpcode(*connection_)) {
        inputOpcode_ = *opcode;
        hasRawEvents_ = true;
        selectRawEvents();
    }
    const auto* screenSaver = xcb_get_extension_data(raw, &xcb_screensaver_id);
    hasScreenSaver_ = screenSaver != nullptr && screenSaver->present != 0;
    const auto* test = xcb_get_extension_data(raw, &xcb_test_id);
    hasTest_ = test != nullptr && test->present != 0;
    connection_->flush();
    return !connection_->hasFailed();
}

void X11InputSystem::selectRawEvents() {
    x11SelectRawInputEvents(*connection_, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                                              XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                                              XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
}

bool X11InputSystem::readKeymap() {
    auto* raw = connection_->raw();
    // The keyboard library awaits its own replies on the connection.
    auto keymap = connection_->awaitingReplies([&](xcb_connection_t* connection) { return X11Keymap::fromServer(connection, keyboardDevice_); });
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    const auto numLockKey = keymap ? keymap->keyCodeOfSymbol(XKB_KEY_Num_Lock) : std::nullopt;
    auto mapping = connection_->reply(xcb_get_modifier_mapping_reply, xcb_get_modifier_mapping(raw));
    if (mapping && numLockKey) {
        const auto* keyCodes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        for (int index = 0; index < 8 * perModifier; ++index) {
            if (keyCodes[index] == *numLockKey) numLockMask = static_cast<std::uint16_t>(1u << (index / perModifier));
        }
    }
    auto current = connection_->reply(xcb_xkb_get_state_reply, xcb_xkb_get_state(raw, static_cast<xcb_xkb_device_spec_t>(keyboardDevice_)));
    return state_.withLock([&](State& state) {
        const bool changed = !state.keymap || !keymap || !state.keymap->hasSameKeysAs(*keymap);
        state.keymap = std::move(keymap);
        state.numLockMask = numLockMask;
        if (current) {
            state.group = current->group;
            state.lockedMask = current->lockedMods;
        }
        return changed;
    });
}

void X11InputSystem::stop() {
    if (!eventThread_) return;
    connection_->postStopMessage();
    if (!eventThread_->isCurrent()) eventThread_->join();
    eventThread_.reset();
}

bool X11InputSystem::fakeKey(std::uint32_t virtualKeyCode, bool down) {
    const auto keyCode = x11KeyCode(virtualKeyCode);
    if (!hasTest_ || !keyCode || connection_->hasFailed()) return false;
    // The server stamps the event itself; held modifiers follow from the
    // modifier keys posted before it.
    return connection_->succeeded(xcb_test_fake_input_checked(connection_->raw(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, *keyCode, XCB_CURRENT_TIME,
                                                              XCB_NONE, 0, 0, 0));
}

bool X11InputSystem::isConnected() const { return !connection_->hasFailed(); }

// Events ---------------------------------------------------------------------------

// Ends at the stop message, or when the connection breaks (told to the loss
// handler): hot keys and input events stop with it.
void X11InputSystem::runEventLoop() {
    X11EventQueue events(x11ConnectionEventReader(*connection_));
    x11ServeEvents(
        *connection_, events, [this](const xcb_generic_event_t& event) { return handleEvent(event); },
        [this](const std::exception& error) { Logger(runtime_, "x11").error(std::string("An X11 input event could not be handled: ") + error.what()); });
    // No event is read after this one: a barrier still waiting has passed
    // every event there will be.
    barriers_.endEvents();
}

void X11InputSystem::afterEarlierEvents(std::function<void()> passed) { barriers_.afterEarlierEvents(std::move(passed)); }

bool X11InputSystem::handleEvent(const xcb_generic_event_t& event) {
    const auto type = static_cast<std::uint8_t>(event.response_type & 0x7f);
    // Any client can send key events to a window of ours; only the server's
    // own come from the keyboard.
    const bool isSentByAClient = (event.response_type & 0x80) != 0;
    if (isSentByAClient && (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE)) return true;
    switch (type) {
        case XCB_CLIENT_MESSAGE: {
            if (barriers_.passIfBarrier(event)) return true;
            return !connection_->isStopMessage(event);
        }
        case XCB_KEY_PRESS: {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(event);
            if (offerToKeyFilter(press.detail, press.state, true, press.time)) return true;
            const bool isHotKey = handleKeyPress(press.detail, press.state);
            releaseKeyboardAfterUnfilteredKey(press.detail, true, isHotKey, press.time);
            return true;
        }
        case XCB_KEY_RELEASE: {
            const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(event);
            state_.withLock([&](State& state) { state.heldGrabbedKeys.erase(release.detail); });
            if (!offerToKeyFilter(release.detail, release.state, false, release.time)) {
                releaseKeyboardAfterUnfilteredKey(release.detail, false, false, release.time);
            }
            return true;
        }
        case XCB_GE_GENERIC: {
            if (hasRawEvents_ && reinterpret_cast<const xcb_ge_generic_event_t&>(event).extension == inputOpcode_) handleRawEvent(event);
            return true;
        }
        default: break;
    }
    if (type == xkbEventBase_) handleKeyboardNotify(event);
    return true;
}

bool X11InputSystem::handleKeyPress(std::uint8_t keyCode, std::uint16_t modifiers) {
    bool isHotKey = false;
    const auto pressed = state_.withLock([&](State& state) -> std::optional<std::pair<std::uint64_t, HotKeyID>> {
        const auto found = std::ranges::find_if(state.grabs, [&](const auto& entry) {
            return entry.second.keyCode == keyCode && entry.second.modifiers == (modifiers & kX11HotKeyModifierMask);
        });
        isHotKey = found != state.grabs.end();
        if (!state.heldGrabbedKeys.insert(keyCode).second || !isHotKey) return std::nullopt;
        return std::pair{found->first, found->second.id};
    });
    if (!pressed) return isHotKey;
    auto deliver = [weak = weak_from_this(), registration = pressed->first, id = pressed->second] {
        auto self = weak.lock();
        if (!self) return;
        self->mainQueue_->async([weak, registration, id] {
            auto self = weak.lock();
            if (!self) return;
            // Read at delivery: a handler removed or a key unregistered since the
            // press gets nothing.
            auto handler = self->state_.withLock([&](const State& state) -> std::shared_ptr<const HotKeyPressHandler> {
                return state.grabs.contains(registration) ? state.pressHandler : nullptr;
            });
            if (handler && *handler) (*handler)(id);
        });
    };
    const auto barrier = state_.withLock([](const State& state) { return state.pressBarrier; });
    if (barrier && *barrier) {
        (*barrier)(std::move(deliver));
    } else {
        deliver();
    }
    return true;
}

void X11InputSystem::handleKeyboardNotify(const xcb_generic_event_t& event) {
    const auto kind = reinterpret_cast<const std::uint8_t*>(&event)[1];
    bool layoutChanged = false;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) {
        // The server sends these also when input moves to another keyboard
        // device (a second keyboard, or synthetic input) with the same map;
        // announcing that would make every binding register again and drop
        // the press that caused it.
        layoutChanged = readKeymap();
    } else if (kind == XCB_XKB_STATE_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        layoutChanged = state_.withLock([&](State& state) {
            state.lockedMask = notify.lockedMods;
            return std::exchange(state.group, notify.group) != notify.group;
        });
    }
    if (layoutChanged && layoutCenter_) layoutCenter_->post(std::string(distributed_notification::kSelectedKeyboardInputSourceChanged));
}

void X11InputSystem::handleRawEvent(const xcb_generic_event_t& event) {
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    const auto listener = state_.withLock([](const State& state) { return state.rawListener; });
    if (!listener || !*listener) return;

    InputEvent input;
    input.timestamp = runtime_.uptime();
    const auto pointerLocation = [&]() -> std::optional<Point> {
        auto pointer = connection_->reply(xcb_query_pointer_reply, xcb_query_pointer(connection_->raw(), connection_->root()));
        if (!pointer) return std::nullopt;
        return Point{static_cast<double>(pointer->root_x), static_cast<double>(pointer->root_y)};
    };
    switch (generic.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            const bool isPress = generic.event_type == XCB_INPUT_RAW_KEY_PRESS;
            const auto keyCode = static_cast<std::uint8_t>(reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event).detail);
            const auto position = x11VirtualKeyCode(keyCode);
            // A key this table has no position for still counts as input.
            input.keyCode = position ? static_cast<std::int64_t>(*position) : -1;
            std::uint64_t heldModifiers = 0;
            input.isRepeat = state_.withLock([&](State& state) {
                const bool repeat = isPress ? !state.heldKeys.insert(keyCode).second : (state.heldKeys.erase(keyCode), false);
                for (const std::uint8_t held : state.heldKeys) heldModifiers |= x11ModifierFlagOfKey(x11VirtualKeyCode(held).value_or(0));
                return repeat;
            });
            input.type = position && x11IsModifierKey(*position) ? InputEventType::flagsChanged
                         : isPress                                ? InputEventType::keyDown
                                                                  : InputEventType::keyUp;
            if (input.type == InputEventType::flagsChanged) input.isRepeat = false;
            // The modifiers held when the key moved, from the raw keys seen
            // before it: the server's state asked now may already be past
            // the keys' release. Caps Lock is a locked state, read from it.
            input.modifierFlags = heldModifiers | (modifierFlags() & modifier_flag::kCapsLock);
            break;
        }
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE: {
            const bool isPress = generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
            const auto button = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail;
            if (x11IsWheelButton(button)) {
                // A wheel step is a press and a release; the press is the scroll.
                if (!isPress) return;
                input.type = InputEventType::scrollWheel;
            } else {
                input.type = x11ButtonEventType(button, isPress);
                input.buttonNumber = x11ButtonNumber(button);
            }
            input.location = pointerLocation();
            input.modifierFlags = modifierFlags();
            break;
        }
        case XCB_INPUT_RAW_MOTION:
            input.type = InputEventType::mouseMoved;
            input.location = pointerLocation();
            input.modifierFlags = modifierFlags();
            break;
        default: return;
    }
    (*listener)(input);
}

// Hot keys -------------------------------------------------------------------------

std::int32_t X11InputSystem::installPressHandler(HotKeyPressHandler handler) {
    if (!isConnected()) return hot_key_status::kUnavailable;
    auto shared = std::make_shared<const HotKeyPressHandler>(std::move(handler));
    state_.withLock([&](State& state) { state.pressHandler = std::move(shared); });
    return hot_key_status::kSuccess;
}

void X11InputSystem::setPressBarrier(X11PressBarrier barrier) {
    auto shared = std::make_shared<const X11PressBarrier>(std::move(barrier));
    state_.withLock([&](State& state) { state.pressBarrier = std::move(shared); });
}

void X11InputSystem::removePressHandler() {
    std::shared_ptr<const HotKeyPressHandler> released;
    state_.withLock([&](State& state) { released = std::move(state.pressHandler); });
}

std::vector<std::uint16_t> X11InputSystem::lockVariants(std::uint16_t modifiers) const {
    const auto numLock = state_.withLock([](const State& state) { return state.numLockMask; });
    std::vector<std::uint16_t> variants;
    for (const std::uint16_t locks : {std::uint16_t{0}, numLock, std::uint16_t{XCB_MOD_MASK_LOCK}, static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK)}) {
        const auto variant = static_cast<std::uint16_t>(modifiers | locks);
        if (std::ranges::find(variants, variant) == variants.end()) variants.push_back(variant);
    }
    return variants;
}

std::expected<HotKeyRegistration, std::int32_t> X11InputSystem::grab(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
    if ((modifiers & ~hot_key_modifier::kAll) != 0) return std::unexpected(hot_key_status::kInvalidParameter);
    const auto xKeyCode = x11KeyCode(keyCode);
    if (!xKeyCode) return std::unexpected(hot_key_status::kInvalidHotKey);
    if (!isConnected()) return std::unexpected(hot_key_status::kUnavailable);
    const auto mods = x11ModifierMask(modifiers);
    const bool ownedAlready = state_.withLock([&](const State& state) {
        return std::ranges::any_of(state.grabs, [&](const auto& entry) { return entry.second.keyCode == *xKeyCode && entry.second.modifiers == mods; });
    });
    if (ownedAlready) return std::unexpected(hot_key_status::kAlreadyHeld);

    auto* raw = connection_->raw();
    const auto variants = lockVariants(mods);
    std::lock_guard<Mutex> requests(*keyGrabRequests_);
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto variant : variants) {
        cookies.push_back(xcb_grab_key_checked(raw, 0, connection_->root(), variant, *xKeyCode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::optional<std::uint8_t> failure;
    for (const auto cookie : cookies) {
        auto error = connection_->requestError(cookie);
        if (error && !failure) failure = error->error_code;
    }
    if (failure || connection_->hasFailed()) {
        // Every variant goes, so that no half-taken combination stays behind.
        ungrabVariants(*xKeyCode, variants);
        if (connection_->hasFailed()) return std::unexpected(hot_key_status::kUnavailable);
        return std::unexpected(*failure == kX11AccessError ? hot_key_status::kAlreadyHeld : hot_key_status::kInvalidHotKey);
    }
    return state_.withLock([&](State& state) {
        const HotKeyRegistration registration{state.nextRegistration++};
        state.grabs[registration.value] = Grab{*xKeyCode, mods, variants, id};
        return registration;
    });
}

void X11InputSystem::ungrabVariants(std::uint8_t keyCode, const std::vector<std::uint16_t>& variants) {
    for (const auto variant : variants) xcb_ungrab_key(connection_->raw(), keyCode, connection_->root(), variant);
    connection_->flush();
}

std::int32_t X11InputSystem::ungrab(HotKeyRegistration registration) {
    const auto removed = state_.withLock([&](State& state) -> std::optional<Grab> {
        auto found = state.grabs.find(registration.value);
        if (found == state.grabs.end()) return std::nullopt;
        auto grab = found->second;
        state.grabs.erase(found);
        return grab;
    });
    if (!removed) return hot_key_status::kInvalidParameter;
    std::lock_guard<Mutex> requests(*keyGrabRequests_);
    ungrabVariants(removed->keyCode, removed->variants);
    return hot_key_status::kSuccess;
}

// Layout and state -----------------------------------------------------------------

std::optional<std::string> X11InputSystem::characters(std::uint32_t keyCode) const {
    const auto [keymap, group] = state_.withLock([](const State& state) { return std::pair{state.keymap, state.group}; });
    if (!keymap) return std::nullopt;
    return keymap->characters(keyCode, group);
}

std::optional<std::uint32_t> X11InputSystem::virtualKeyCodeOfSymbol(std::string_view symbolName) const {
    const std::string name(symbolName);
    xkb_keysym_t symbol = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (symbol == XKB_KEY_NoSymbol) symbol = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (symbol == XKB_KEY_NoSymbol) return std::nullopt;
    const auto keymap = state_.withLock([](const State& state) { return state.keymap; });
    const auto keyCode = keymap ? keymap->keyCodeOfSymbol(symbol) : std::nullopt;
    return keyCode ? x11VirtualKeyCode(*keyCode) : std::nullopt;
}

void X11InputSystem::setRawInputListener(X11RawInputListener listener) {
    auto shared = std::make_shared<const X11RawInputListener>(std::move(listener));
    state_.withLock([&](State& state) { state.rawListener = std::move(shared); });
}

std::uint64_t X11InputSystem::modifierFlags() {
    auto current = connection_->reply(xcb_xkb_get_state_reply, xcb_xkb_get_state(connection_->raw(), static_cast<xcb_xkb_device_spec_t>(keyboardDevice_)));
    return current ? x11ModifierFlags(current->mods) : 0;
}

std::optional<double> X11InputSystem::secondsSinceLastInput() {
    if (!hasScreenSaver_) return std::nullopt;
    auto info = connection_->reply(xcb_screensaver_query_info_reply, xcb_screensaver_query_info(connection_->raw(), connection_->root()));
    if (!info) return std::nullopt;
    return static_cast<double>(info->ms_since_user_input) / 1000.0;
}

}  // namespace corvane
