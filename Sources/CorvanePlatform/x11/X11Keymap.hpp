#pragma once

// One compiled keyboard map (from the X server, or from layout names for a
// map the server does not have loaded) and what its keys type.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace corvane {

struct X11KeymapNames {
    std::string layout;
    std::string variant{};
    std::string model = "pc105";
    std::string rules = "evdev";
};

class X11Keymap {
public:
    // The map the server uses for its core keyboard now; nullptr when the
    // server has no keyboard extension or the map cannot be read.
    static std::shared_ptr<const X11Keymap> fromServer(xcb_connection_t* connection, std::int32_t deviceID);
    // The map these layout names describe, from the keyboard data installed
    // here; nullptr when they name no layout.
    static std::shared_ptr<const X11Keymap> fromNames(const X11KeymapNames& names);
    ~X11Keymap();
    X11Keymap(const X11Keymap&) = delete;
    X11Keymap& operator=(const X11Keymap&) = delete;

    // What the key at this virtual key code types without modifiers in
    // `group` (0 is the first layout of the map).
    std::optional<std::string> characters(std::uint32_t virtualKeyCode, std::uint32_t group) const;
    // The X key code whose unmodified symbol is `keysym` in the first group.
    std::optional<xcb_keycode_t> keyCodeOfSymbol(std::uint32_t keysym) const;
    // Whether both maps give every key the same symbols, groups and types.
    bool hasSameKeysAs(const X11Keymap& other) const { return description_ == other.description_; }

private:
    X11Keymap(xkb_context* context, xkb_keymap* keymap);

    xkb_context* context_;
    xkb_keymap* keymap_;
    // The map in the keyboard extension's text form.
    std::string description_;
};

}  // namespace corvane
