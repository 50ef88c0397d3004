#include "CorvanePlatform/x11/X11Keymap.hpp"

#include "CorvanePlatform/x11/X11KeyCodes.hpp"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdlib>

namespace corvane {

std::shared_ptr<const X11Keymap> X11Keymap::fromServer(xcb_connection_t* connection, std::int32_t deviceID) {
    auto* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return nullptr;
    auto* keymap = xkb_x11_keymap_new_from_device(context, connection, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::shared_ptr<const X11Keymap>(new X11Keymap(context, keymap));
}

std::shared_ptr<const X11Keymap> X11Keymap::fromNames(const X11KeymapNames& names) {
    auto* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (context == nullptr) return nullptr;
    const xkb_rule_names ruleNames{names.rules.c_str(), names.model.c_str(), names.layout.c_str(), names.variant.c_str(), ""};
    auto* keymap = xkb_keymap_new_from_names(context, &ruleNames, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::shared_ptr<const X11Keymap>(new X11Keymap(context, keymap));
}

X11Keymap::X11Keymap(xkb_context* context, xkb_keymap* keymap) : context_(context), keymap_(keymap) {
    if (char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1)) {
        description_ = text;
        std::free(text);
    }
}

X11Keymap::~X11Keymap() {
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

std::optional<std::string> X11Keymap::characters(std::uint32_t virtualKeyCode, std::uint32_t group) const {
    const auto keyCode = x11KeyCode(virtualKeyCode);
    if (!keyCode) return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, *keyCode, group, 0, &symbols);
    if (count != 1) return std::nullopt;
    std::array<char, 16> buffer{};
    const int length = xkb_keysym_to_utf8(symbols[0], buffer.data(), buffer.size());
    // The length counts the terminating zero; control characters (Return,
    // Tab, Escape, Backspace) are not something a key is shown as.
    if (length <= 1) return std::nullopt;
    const auto first = static_cast<unsigned char>(buffer[0]);
    if (length == 2 && (first < 0x20 || first == 0x7F)) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length - 1));
}

std::optional<xcb_keycode_t> X11Keymap::keyCodeOfSymbol(std::uint32_t keysym) const {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= xkb_keymap_max_keycode(keymap_) && code < 256; ++code) {
        const xkb_keysym_t* symbols = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, 0, 0, &symbols);
        for (int index = 0; index < count; ++index) {
            if (symbols[index] == keysym) return static_cast<xcb_keycode_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace corvane
