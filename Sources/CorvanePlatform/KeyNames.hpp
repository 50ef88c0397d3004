#pragma once

// How a platform names the keys of a shortcut. Shortcuts are stored with
// fixed words joined by "+" ("Control+Option+1"); what a user reads is the
// platform's own names: symbols on buttons and words in sentences where the
// simulated desktop answers as its system does, "Ctrl+Alt+1" on X11, where
// the keys pressed are Super, Alt, Ctrl and Shift.

#include <string>
#include <string_view>

namespace corvane {

// The names of the modifier keys, and what stands between the names of one
// shortcut's keys.
struct ModifierKeyNames {
    std::string command;
    std::string control;
    std::string option;
    std::string shift;
    std::string function;
    std::string separator;

    friend bool operator==(const ModifierKeyNames&, const ModifierKeyNames&) = default;
};

struct KeyNames {
    // On shortcut buttons, menus and palette rows: "⌥ ⇧ H".
    ModifierKeyNames shown{"\u2318", "\u2303", "\u2325", "\u21E7", "fn", " "};
    // In running text and key hints: "Option-Shift-H".
    ModifierKeyNames written{"Command", "Control", "Option", "Shift", "Fn", "-"};
    // The one-glyph picture of the command key, where a row shows a symbol
    // for a command that opens with it.
    std::string commandKeySymbol = "\u2318";

    // A stored shortcut as a button shows it. Words other than the stored
    // modifier names (keys, "KeyCode 49") stay as they are; empty words are
    // dropped, so a doubled separator shows nothing for the gap.
    std::string shortcutTitle(std::string_view stored) const { return join(stored, shown); }
    // A stored shortcut as a sentence names it: "Option-H".
    std::string shortcutText(std::string_view stored) const { return join(stored, written); }

    // The keys of the X11 backend: Super, Ctrl, Alt and Shift, with "+".
    static KeyNames x11();

    friend bool operator==(const KeyNames&, const KeyNames&) = default;

private:
    static std::string join(std::string_view stored, const ModifierKeyNames& names);
};

}  // namespace corvane
