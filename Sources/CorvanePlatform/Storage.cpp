/*
 * Checks that keys and values can be kept by a defaults store, and converts between string lists
 * and stored arrays. The check walks a value recursively and throws std::invalid_argument at the
 * first part that cannot be stored, so it has to run before a store changes anything. The
 * string-list methods hold no state and work through arrayValue and setValue.
 */
#include "CorvanePlatform/Storage.hpp"

#include <cmath>
#include <stdexcept>

namespace corvane {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        int length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++index;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its bytes.
        if (index + length > text.size()) return false;
        for (int offset = 1; offset < length; ++offset) {
            const auto next = static_cast<unsigned char>(text[index + offset]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr std::uint32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // The bytes C0 AF decode to 0x2F, below the 0x80 a two-byte form must reach, so they are
        // refused as overlong.
        if (codePoint < kSmallestOfLength[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
        index += length;
    }
    return true;
}

void requireValidText(std::string_view text, std::string_view what) {
    if (!isValidUtf8(text)) throw std::invalid_argument(std::string(what) + " is not valid UTF-8");
}

// A value holds one kind, so at most one branch applies; Booleans, integers and data pass
// unchecked. Arrays and dictionaries recurse, so a NaN nested at any depth rejects the whole
// value.
void requireStorableValue(const DefaultsValue& value) {
    if (const auto* number = value.as<double>(); number && !std::isfinite(*number)) {
        throw std::invalid_argument("a user-defaults double must be finite");
    }
    if (const auto* text = value.as<std::string>()) requireValidText(*text, "a user-defaults string");
    if (const auto* array = value.as<DefaultsArray>()) {
        for (const auto& element : *array) requireStorableValue(element);
    }
    if (const auto* dictionary = value.as<DefaultsDictionary>()) {
        for (const auto& [key, element] : *dictionary) {
            requireValidText(key, "a user-defaults dictionary key");
            requireStorableValue(element);
        }
    }
}

}  // namespace

void UserDefaults::requireStorable(std::string_view key, const DefaultsValue& value) {
    requireValidText(key, "a user-defaults key");
    requireStorableValue(value);
}

// One element of another kind makes the whole answer absent, never a shortened list. A stored
// empty array gives an empty list, which differs from absent.
std::optional<std::vector<std::string>> UserDefaults::stringArrayValue(std::string_view key) const {
    auto array = arrayValue(key);
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = element.as<std::string>();
        if (!text) return std::nullopt;
        strings.push_back(*text);
    }
    return strings;
}

// Writes through the virtual setValue, so the list is stored under the same rules as other values.
void UserDefaults::setStringArray(std::string_view key, const std::vector<std::string>& value) {
    DefaultsArray array;
    array.reserve(value.size());
    for (const auto& text : value) array.emplace_back(text);
    setValue(key, DefaultsValue(std::move(array)));
}

}  // namespace corvane
