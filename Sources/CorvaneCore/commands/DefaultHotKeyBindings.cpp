/*
 * Holds three tables of shortcuts listed by command, the current defaults and two sets of former
 * ones, and answers questions from them. resolve turns the current table into bindings through the
 * caller's resolver, and its result can serve as the defaults given to nonConflictingBinding. The
 * two matching functions test a binding against the former tables, one by character and one by key
 * code. The tables are built at first use and do not change afterwards.
 */
#include "CorvaneCore/commands/DefaultHotKeyBindings.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "CorvanePlatform/HotKeys.hpp"

namespace corvane {

namespace {

constexpr std::uint32_t kDefaultsCommand = hot_key_modifier::kCommand;
constexpr std::uint32_t kDefaultsOption = hot_key_modifier::kOption;
// Modifier sets are bit masks compared as whole numbers below, so Option with Shift does not match
// an entry for Option alone.
constexpr std::uint32_t kOptionShift = hot_key_modifier::kOption | hot_key_modifier::kShift;
constexpr std::uint32_t kControlShift = hot_key_modifier::kControl | hot_key_modifier::kShift;
constexpr std::uint32_t kControlOption = hot_key_modifier::kControl | hot_key_modifier::kOption;

struct RetiredHotKeyDefault {
    HotKeyCommand command;
    const char* key;
    // A list, because one character can be retired under several sets: N for
    // focusNextActiveWorkArea matches with Control-Shift or with Option-Shift.
    std::vector<std::uint32_t> modifiers;
};

const std::vector<RetiredHotKeyDefault>& retiredHotKeyDefaults() {
    static const std::vector<RetiredHotKeyDefault> retired{
        {HotKeyCommand::focusNextActiveWorkArea, "N", {kControlShift, kOptionShift}},
        {HotKeyCommand::focusPreviousActiveWorkArea, "P", {kControlShift, kOptionShift}},
        {HotKeyCommand::showCommandPalette, "P", {kDefaultsOption}},
        {HotKeyCommand::reorderStackEarlier, "H", {kControlOption}},
        {HotKeyCommand::reorderStackLater, "L", {kControlOption}},
    };
    return retired;
}

// ANSI key codes of the earlier fixed-key defaults.
constexpr std::uint32_t kAnsiH = 4, kAnsiJ = 38, kAnsiK = 40, kAnsiL = 37, kAnsiN = 45, kAnsiP = 35;

// A pair is key code, then modifiers, and one pair may stand under several commands: J with
// Option-Shift is listed for both assignWorkAreaDown and focusNextActiveWorkArea. A lookup
// therefore has to start from the command.
const std::map<HotKeyCommand, std::set<std::pair<std::uint32_t, std::uint32_t>>>& legacyPhysicalHotKeyDefaults() {
    static const std::map<HotKeyCommand, std::set<std::pair<std::uint32_t, std::uint32_t>>> legacy{
        {HotKeyCommand::showCommandPalette, {{kAnsiP, kDefaultsOption}}},
        {HotKeyCommand::reorderStackEarlier, {{kAnsiH, kControlOption}}},
        {HotKeyCommand::reorderStackLater, {{kAnsiL, kControlOption}}},
        {HotKeyCommand::assignWorkAreaLeft, {{kAnsiH, kOptionShift}}},
        {HotKeyCommand::assignWorkAreaRight, {{kAnsiL, kOptionShift}}},
        {HotKeyCommand::assignWorkAreaUp, {{kAnsiK, kOptionShift}}},
        {HotKeyCommand::assignWorkAreaDown, {{kAnsiJ, kOptionShift}}},
        {HotKeyCommand::focusWorkAreaLeft, {{kAnsiH, kDefaultsOption}}},
        {HotKeyCommand::focusWorkAreaRight, {{kAnsiL, kDefaultsOption}}},
        {HotKeyCommand::focusWorkAreaUp, {{kAnsiK, kDefaultsOption}}},
        {HotKeyCommand::focusWorkAreaDown, {{kAnsiJ, kDefaultsOption}}},
        {HotKeyCommand::focusNextActiveWorkArea, {{kAnsiJ, kControlOption}, {kAnsiJ, kOptionShift}, {kAnsiN, kControlShift}, {kAnsiN, kOptionShift}}},
        {HotKeyCommand::focusPreviousActiveWorkArea,
         {{kAnsiK, kControlOption}, {kAnsiK, kOptionShift}, {kAnsiP, kControlShift}, {kAnsiP, kOptionShift}}},
    };
    return legacy;
}

}  // namespace

std::string upperCasedHotKeyText(const std::string& text) {
    std::string upper = text;
    // Only a to z change, whatever the locale, so "/" and the bytes of non-ASCII characters pass
    // through; 'h' gives 104 - 97 + 65 = 72, which is 'H'.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return upper;
}

// No two entries share both character and modifiers. Keep it so when adding one:
// nonConflictingBinding compares a default with the bindings in use, not with the other defaults.
const std::map<HotKeyCommand, SemanticHotKeyDefault>& default_hot_key_bindings::semanticDefaults() {
    static const std::map<HotKeyCommand, SemanticHotKeyDefault> semanticDefaults{
        {HotKeyCommand::focusNextActiveWorkArea, {"N", kDefaultsOption}},
        {HotKeyCommand::focusPreviousActiveWorkArea, {"P", kDefaultsOption}},
        {HotKeyCommand::focusWorkAreaLeft, {"H", kDefaultsOption}},
        {HotKeyCommand::focusWorkAreaRight, {"L", kDefaultsOption}},
        {HotKeyCommand::focusWorkAreaDown, {"J", kDefaultsOption}},
        {HotKeyCommand::focusWorkAreaUp, {"K", kDefaultsOption}},
        {HotKeyCommand::assignWorkAreaLeft, {"H", kOptionShift}},
        {HotKeyCommand::assignWorkAreaRight, {"L", kOptionShift}},
        {HotKeyCommand::assignWorkAreaUp, {"K", kOptionShift}},
        {HotKeyCommand::assignWorkAreaDown, {"J", kOptionShift}},
        {HotKeyCommand::showCommandPalette, {"/", kDefaultsCommand}},
        {HotKeyCommand::resizeWorkArea, {"R", kDefaultsOption}},
        {HotKeyCommand::findWindow, {"F", kDefaultsOption}},
        {HotKeyCommand::reorderStackEarlier, {"P", kOptionShift}},
        {HotKeyCommand::reorderStackLater, {"N", kOptionShift}},
    };
    return semanticDefaults;
}

HotKeyBindings default_hot_key_bindings::resolve(const SemanticKeyResolver& resolver) {
    HotKeyBindings defaults;
    for (const auto& [command, semanticDefault] : semanticDefaults()) {
        const std::string key = upperCasedHotKeyText(semanticDefault.key);
        const auto keyCode = resolver(key);
        // A character the resolver cannot place leaves its command out of the result, and
        // nonConflictingBinding then returns none for it.
        if (!keyCode) continue;
        defaults[command] = HotKeyBinding{*keyCode, semanticDefault.modifiers, hotKeyDisplayText(semanticDefault.modifiers, key), key};
    }
    return defaults;
}

bool default_hot_key_bindings::matchesRetiredSemanticDefault(HotKeyCommand command, const HotKeyBinding& binding) {
    // Without a character there is nothing to compare with this table;
    // matchesLegacyPhysicalDefault works from the key code instead.
    if (!binding.semanticKey) return false;
    const std::string key = upperCasedHotKeyText(*binding.semanticKey);
    // Command, character and modifiers must all agree: P with Option-Shift is retired for
    // focusPreviousActiveWorkArea yet is the current default of reorderStackEarlier, so it matches
    // for the first only.
    return std::any_of(retiredHotKeyDefaults().begin(), retiredHotKeyDefaults().end(), [&](const RetiredHotKeyDefault& retired) {
        return retired.command == command && key == retired.key &&
               std::find(retired.modifiers.begin(), retired.modifiers.end(), binding.modifiers) != retired.modifiers.end();
    });
}

bool default_hot_key_bindings::matchesLegacyPhysicalDefault(HotKeyCommand command, const HotKeyBinding& binding) {
    const auto pairs = legacyPhysicalHotKeyDefaults().find(command);
    // Key code 4 with Option matches for focusWorkAreaLeft but not for focusWorkAreaRight, whose
    // code is 37; a command with no entry, such as findWindow, does not match.
    return pairs != legacyPhysicalHotKeyDefaults().end() && pairs->second.contains({binding.keyCode, binding.modifiers});
}

std::optional<HotKeyBinding> default_hot_key_bindings::nonConflictingBinding(HotKeyCommand command, const HotKeyBindings& defaults,
                                                                             const HotKeyBindings& commandBindings,
                                                                             const LayoutHotKeyBindings& layoutBindings) {
    const auto candidate = defaults.find(command);
    if (candidate == defaults.end()) return std::nullopt;
    for (const auto& [other, binding] : commandBindings) {
        // The command's own entry is skipped, so a command that already holds its default still
        // gets it back.
        if (other != command && binding.sameCombination(candidate->second)) return std::nullopt;
    }
    for (const auto& [layoutID, binding] : layoutBindings) {
        if (binding.sameCombination(candidate->second)) return std::nullopt;
    }
    return candidate->second;
}

}  // namespace corvane
