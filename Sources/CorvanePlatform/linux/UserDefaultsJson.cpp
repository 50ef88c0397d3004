/*
 * Converts user defaults to JSON and back, recursing through arrays and dictionaries. JSON has no
 * binary type, so data becomes an object with the single key "$data" holding base64 text. Real
 * keys that begin with a dollar sign get an extra one, which keeps them apart from that marker.
 * Decoding is strict: input outside this format throws UserDefaultsDecodingError rather than being
 * dropped or adjusted.
 */
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

constexpr std::string_view kDataKey = "$data";
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A user's key "$data" is stored as "$$data" and loses one dollar sign again in unescapeKey, so it
// cannot be taken for the marker.
std::string escapeKey(const std::string& key) { return key.starts_with('$') ? "$" + key : key; }

std::string unescapeKey(const std::string& key) {
    if (!key.starts_with('$')) return key;
    // Encoding never writes a dictionary key with a single leading dollar sign, so one found here
    // is not a user's key.
    if (!key.starts_with("$$")) throw UserDefaultsDecodingError("unexpected reserved key \"" + key + "\"");
    return key.substr(1);
}

// Declared ahead because values and dictionaries encode each other.
nlohmann::json encodeValue(const DefaultsValue& value);

nlohmann::json encodeDictionary(const DefaultsDictionary& dictionary) {
    auto object = nlohmann::json::object();
    for (const auto& [key, element] : dictionary) object[escapeKey(key)] = encodeValue(element);
    return object;
}

nlohmann::json encodeValue(const DefaultsValue& value) {
    return std::visit(
        [](const auto& kind) -> nlohmann::json {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, DefaultsData>) {
                return nlohmann::json{{std::string(kDataKey), encodeBase64(kind)}};
            } else if constexpr (std::is_same_v<T, DefaultsArray>) {
                auto array = nlohmann::json::array();
                for (const auto& element : kind) array.push_back(encodeValue(element));
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
                return encodeDictionary(kind);
            } else {
                // The remaining kinds convert directly to their JSON counterparts.
                return nlohmann::json(kind);
            }
        },
        value.kind);
}

DefaultsValue decodeValue(const nlohmann::json& json);

DefaultsDictionary decodeDictionary(const nlohmann::json& object) {
    DefaultsDictionary dictionary;
    for (const auto& [key, element] : object.items()) dictionary.emplace(unescapeKey(key), decodeValue(element));
    return dictionary;
}

DefaultsValue decodeValue(const nlohmann::json& json) {
    switch (json.type()) {
        case nlohmann::json::value_t::boolean:
            return DefaultsValue(json.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return DefaultsValue(json.get<std::int64_t>());
        // The JSON parser gives non-negative integers this type, so ordinary positive numbers
        // arrive here. Defaults hold signed 64-bit integers: 9223372036854775807 fits, while
        // 9223372036854775808 throws instead of wrapping to a negative number.
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = json.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw UserDefaultsDecodingError("integer out of range");
            }
            return DefaultsValue(static_cast<std::int64_t>(number));
        }
        case nlohmann::json::value_t::number_float:
            return DefaultsValue(json.get<double>());
        case nlohmann::json::value_t::string:
            return DefaultsValue(json.get<std::string>());
        case nlohmann::json::value_t::array: {
            DefaultsArray array;
            for (const auto& element : json) array.push_back(decodeValue(element));
            return DefaultsValue(std::move(array));
        }
        case nlohmann::json::value_t::object: {
            // Only an object with this one key is data. With a second key beside it, the object is
            // decoded as a dictionary, where unescapeKey rejects "$data".
            if (json.size() == 1 && json.contains(kDataKey)) {
                const auto& encoded = json.at(std::string(kDataKey));
                if (!encoded.is_string()) throw UserDefaultsDecodingError("data that is not a base64 string");
                auto data = decodeBase64(encoded.get<std::string>());
                if (!data) throw UserDefaultsDecodingError("data that is not valid base64");
                return DefaultsValue(std::move(*data));
            }
            return DefaultsValue(decodeDictionary(json));
        }
        // Null ends up here, as defaults have no such value.
        default:
            throw UserDefaultsDecodingError(std::string("unsupported value of type ") + json.type_name());
    }
}

// Gives the sextet for a character, or -1 outside the alphabet; "=" is outside too, so padding
// must be handled before this call.
int base64Index(char character) {
    const auto position = kBase64Alphabet.find(character);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

}  // namespace

nlohmann::json encodeUserDefaults(const DefaultsDictionary& values) { return encodeDictionary(values); }

DefaultsDictionary decodeUserDefaults(const nlohmann::json& document) {
    if (!document.is_object()) throw UserDefaultsDecodingError("the document is not a JSON object");
    auto decoded = decodeValue(document);
    auto* dictionary = std::get_if<DefaultsDictionary>(&decoded.kind);
    // A document that consists only of the "$data" marker is an object too, but decodes to data
    // and is refused here.
    if (!dictionary) throw UserDefaultsDecodingError("the document is not a dictionary of values");
    return std::move(*dictionary);
}

// Packs up to three bytes into a 24-bit group and writes it as four sextets, highest first. The
// single byte 0x4D gives the group 0x4D0000, sextets 19 and 16, and so "TQ==".
std::string encodeBase64(const DefaultsData& data) {
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t index = 0; index < data.size(); index += 3) {
        const std::size_t remaining = data.size() - index;
        std::uint32_t group = static_cast<std::uint32_t>(data[index]) << 16;
        if (remaining > 1) group |= static_cast<std::uint32_t>(data[index + 1]) << 8;
        if (remaining > 2) group |= data[index + 2];
        text += kBase64Alphabet[(group >> 18) & 0x3F];
        text += kBase64Alphabet[(group >> 12) & 0x3F];
        text += remaining > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        text += remaining > 2 ? kBase64Alphabet[group & 0x3F] : '=';
    }
    return text;
}

// Reverses encodeBase64 and returns nullopt for anything it would not have written, including line
// breaks and missing padding. Empty text gives empty data.
std::optional<DefaultsData> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    DefaultsData data;
    data.reserve(text.size() / 4 * 3);
    for (std::size_t index = 0; index < text.size(); index += 4) {
        const bool isLast = index + 4 == text.size();
        std::array<int, 4> sextets{};
        int padding = 0;
        for (int offset = 0; offset < 4; ++offset) {
            const char character = text[index + offset];
            // Padding counts only in the last two places of the final group; elsewhere "=" falls
            // through and is rejected.
            if (character == '=' && isLast && offset >= 2) {
                ++padding;
                sextets[offset] = 0;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            sextets[offset] = base64Index(character);
            if (sextets[offset] < 0) return std::nullopt;
        }
        // "TQ==" gives 0x4D0000 and passes the check below, while "TR==" gives 0x4D1000, whose
        // dropped bits are not zero, and is refused. Each byte sequence thus has exactly one
        // accepted text.
        const std::uint32_t group = (sextets[0] << 18) | (sextets[1] << 12) | (sextets[2] << 6) | sextets[3];
        // Canonical form only: the bits that padding drops must be zero.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        data.push_back(static_cast<std::uint8_t>(group >> 16));
        // One padding character leaves two bytes and two leave one; the casts keep the low eight
        // bits of each shift.
        if (padding < 2) data.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) data.push_back(static_cast<std::uint8_t>(group));
    }
    return data;
}

}  // namespace corvane
