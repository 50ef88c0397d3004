#pragma once

// The default shortcut of each command. A default is a character with
// modifiers (Option with H), placed on whichever key types that character
// on the keyboard layout in use, so it stays on the same letter on AZERTY,
// QWERTZ or Dvorak. Also the rules that tell an out-of-date stored default
// from a shortcut the user chose, and that keep a default off a combination
// already in use. Pure functions only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "CorvaneCore/commands/HotKeyBinding.hpp"
#include "CorvaneCore/commands/HotKeyCommand.hpp"

namespace corvane {

struct SemanticHotKeyDefault {
    // One character as typed, such as "H" or "/".
    std::string key;
    std::uint32_t modifiers = 0;
};

// The key that types a character without modifiers on the current layout.
using SemanticKeyResolver = std::function<std::optional<std::uint32_t>(const std::string& character)>;

using HotKeyBindings = std::map<HotKeyCommand, HotKeyBinding>;
using LayoutHotKeyBindings = std::map<std::string, HotKeyBinding>;

namespace default_hot_key_bindings {

// The fifteen defaults; the layer commands have none.
const std::map<HotKeyCommand, SemanticHotKeyDefault>& semanticDefaults();

// Every default whose character has an unmodified key on the current layout.
HotKeyBindings resolve(const SemanticKeyResolver& resolver);

// A stored layout-following binding that an earlier release used as default.
bool matchesRetiredSemanticDefault(HotKeyCommand command, const HotKeyBinding& binding);
// A stored recorded binding equal to an earlier release's fixed-key default.
bool matchesLegacyPhysicalDefault(HotKeyCommand command, const HotKeyBinding& binding);

// The command's default, unless it has none or another command or a layout
// already uses its combination.
std::optional<HotKeyBinding> nonConflictingBinding(HotKeyCommand command, const HotKeyBindings& defaults, const HotKeyBindings& commandBindings,
                                                   const LayoutHotKeyBindings& layoutBindings);

}  // namespace default_hot_key_bindings

// ASCII letters upper-cased; other characters as they are.
std::string upperCasedHotKeyText(const std::string& text);

}  // namespace corvane
