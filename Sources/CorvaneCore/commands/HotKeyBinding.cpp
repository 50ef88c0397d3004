/*
 * Converts key combinations to and from JSON and builds the text shown for them. Decoding fetches
 * its fields through a JSONValueReader and narrows the two numbers with a range check, while the
 * text and the modifier test work on the bits of the mask alone.
 */
#include "CorvaneCore/commands/HotKeyBinding.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvanePlatform/HotKeys.hpp"

namespace corvane {

namespace {

std::uint32_t hotKeyBindingUInt32(const JSONValueReader& reader) {
    const std::uint64_t value = reader.uint64();
    // Tested before the cast, which would otherwise wrap: 4294967296 would become key code 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        reader.fail(DecodingError::Kind::dataCorrupted, "Number " + std::to_string(value) + " does not fit in UInt32.");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

void to_json(nlohmann::json& json, const HotKeyBinding& binding) {
    json = {{"keyCode", binding.keyCode}, {"modifiers", binding.modifiers}, {"display", binding.display}};
    if (binding.semanticKey) json["semanticKey"] = *binding.semanticKey;
}

void from_json(const nlohmann::json& json, HotKeyBinding& binding) {
    const JSONValueReader reader(json);
    // Filled separately, so a field that throws leaves the caller's binding unchanged.
    HotKeyBinding decoded;
    decoded.keyCode = hotKeyBindingUInt32(reader.field("keyCode"));
    decoded.modifiers = hotKeyBindingUInt32(reader.field("modifiers"));
    decoded.display = reader.field("display").string();
    if (const auto semanticKey = reader.optionalField("semanticKey")) decoded.semanticKey = semanticKey->string();
    binding = std::move(decoded);
}

// Command and Shift with "K" give "Command+Shift+K"; an empty mask gives just "K".
std::string hotKeyDisplayText(std::uint32_t modifiers, const std::string& key) {
    std::string text;
    const auto add = [&](std::uint32_t bit, const char* word) {
        if ((modifiers & bit) != 0) text += std::string(word) + "+";
    };
    add(hot_key_modifier::kCommand, "Command");
    add(hot_key_modifier::kControl, "Control");
    add(hot_key_modifier::kOption, "Option");
    add(hot_key_modifier::kShift, "Shift");
    return text + key;
}

// Bits outside kAll do not count as a modifier.
bool hasHotKeyModifier(std::uint32_t modifiers) { return (modifiers & hot_key_modifier::kAll) != 0; }

}  // namespace corvane
