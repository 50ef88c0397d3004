#pragma once

// The window manager's own keys for switching to Desktop N, as the user set
// them in Openbox's configuration (rc.xml: a <keybind key="C-2"> whose
// GoToDesktop action goes to desktop 2), put in the layout of the symbolic
// hot-key preferences that the Desktop shortcut reader decodes. The file is
// the user's (or any client's, when another one names it), so whatever is
// not a well-formed binding to a numbered Desktop is left out.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "CorvanePlatform/PropertyList.hpp"

namespace corvane {

// A key chord as the user's key bindings write it ("C-2", "W-S-F3") turned
// into a virtual key code and modifier flags (modifier_flag): its key is an
// X key-symbol name, which `virtualKeyCodeOfSymbol` finds on the keyboard.
struct DesktopKeyChord {
    std::uint32_t virtualKeyCode = 0;
    std::uint64_t modifierFlags = 0;
    friend bool operator==(const DesktopKeyChord&, const DesktopKeyChord&) = default;
};
using VirtualKeyCodeOfSymbol = std::function<std::optional<std::uint32_t>(std::string_view symbolName)>;
std::optional<DesktopKeyChord> openboxKeyChord(std::string_view written, const VirtualKeyCodeOfSymbol& virtualKeyCodeOfSymbol);

// Desktop number (1 to 16) to the chord written for it, from the text of an
// rc.xml; the first binding of a Desktop wins. Empty for text that is not
// well-formed XML.
std::map<int, std::string> openboxDesktopKeyBindings(std::string_view configuration);

// The bindings as symbolic hot keys: the entry of Desktop N is "117+N",
// enabled, of the standard type, with the chord's key code and modifiers.
PlistMap desktopKeyBindingsAsSymbolicHotKeys(const std::map<int, std::string>& bindings, const VirtualKeyCodeOfSymbol& virtualKeyCodeOfSymbol);

}  // namespace corvane
