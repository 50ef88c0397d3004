/*
 * Translates appearance settings to and from their JSON text. Encoding builds an object key by key
 * and dumps it; decoding parses the text and reads it field by field, and the small readers throw
 * DecodeFailure at the first bad value, which decode turns into an empty result. Enumerations pass
 * both ways through the same tables of value and text, so the two directions cannot drift apart.
 * Keys that may be absent get their fallback assigned first and are then overwritten if present.
 */
#include "CorvaneCore/menubar/AppearanceSettingsCoding.hpp"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

namespace corvane::appearance_settings_coding {

namespace {

// The texts are views, so a table must be filled from string literals or other storage that
// outlives it. They are what stored records contain: changing one makes records that hold the old
// text fail to decode.
template <class Enum, std::size_t N>
using RawValues = std::array<std::pair<Enum, std::string_view>, N>;

constexpr RawValues<WorkAreaBorderColorMode, 2> kColorModes{{{WorkAreaBorderColorMode::systemAccent, "systemAccent"}, {WorkAreaBorderColorMode::custom, "custom"}}};
constexpr RawValues<StackBarVisibility, 2> kVisibilities{{{StackBarVisibility::activeOnly, "activeOnly"}, {StackBarVisibility::off, "off"}}};
constexpr RawValues<StackBarPosition, 4> kPositions{
    {{StackBarPosition::bottom, "bottom"}, {StackBarPosition::left, "left"}, {StackBarPosition::right, "right"}, {StackBarPosition::top, "top"}}};
constexpr RawValues<StackBarStyle, 2> kStyles{{{StackBarStyle::floating, "floating"}, {StackBarStyle::integrated, "integrated"}}};
constexpr RawValues<StackBarSize, 3> kSizes{{{StackBarSize::small, "small"}, {StackBarSize::medium, "medium"}, {StackBarSize::large, "large"}}};
constexpr RawValues<LayerCoverStyle, 2> kCoverStyles{{{LayerCoverStyle::skeleton, "skeleton"}, {LayerCoverStyle::drawIn, "drawIn"}}};

// A linear search by value. A value with no entry is written as the table's first text instead of
// failing, so a new enumerator needs its own entry or it is silently stored as another one. The
// table must not be empty.
template <class Enum, std::size_t N>
std::string rawValue(const RawValues<Enum, N>& values, Enum value) {
    for (const auto& [candidate, text] : values) {
        if (candidate == value) return std::string(text);
    }
    return std::string(values.front().second);
}

// A failed decode ends the whole record.
struct DecodeFailure {};

template <class Enum, std::size_t N>
Enum enumValue(const RawValues<Enum, N>& values, const nlohmann::json& value) {
    // The type is tested before get_ref because that call throws the library's own exception on a
    // mismatch, and decode catches DecodeFailure only.
    if (!value.is_string()) throw DecodeFailure{};
    const auto& text = value.get_ref<const std::string&>();
    // The match is exact and case-sensitive: "drawIn" is found, "drawin" ends the decode.
    for (const auto& [candidate, raw] : values) {
        if (raw == text) return candidate;
    }
    throw DecodeFailure{};
}

// The returned reference points into the parsed document, so it must not outlive it. A key that is
// present with a null value is returned as found, and the typed reader then rejects it.
const nlohmann::json& required(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw DecodeFailure{};
    return *found;
}

// Nothing is coerced: 1 or "true" fails just as a missing key would.
bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) throw DecodeFailure{};
    return value.get<bool>();
}

double number(const nlohmann::json& value) {
    if (!value.is_number()) throw DecodeFailure{};
    return value.get<double>();
}

// A whole number that fits 64 bits; a fractional or too large number fails
// rather than being cut.
std::int64_t integer(const nlohmann::json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) throw DecodeFailure{};
    if (!value.is_number_float()) throw DecodeFailure{};
    const double whole = value.get<double>();
    // A float is accepted when it has no fraction, so 12.0 gives 12 and 12.5 fails. The bound
    // stays below 2^63, about 9.22e18, because converting a double outside the 64-bit range is
    // undefined.
    if (!std::isfinite(whole) || std::trunc(whole) != whole || std::abs(whole) >= 9.2e18) throw DecodeFailure{};
    return static_cast<std::int64_t>(whole);
}

WorkAreaBorderColor color(const nlohmann::json& value) {
    if (!value.is_object()) throw DecodeFailure{};
    return {number(required(value, "red")), number(required(value, "green")), number(required(value, "blue"))};
}

// Calls the reader only for a present key, so an absent one leaves the fallback the caller has
// just assigned. Present but malformed is still a failure: null or an unknown text ends the decode
// and does not select the fallback.
template <class Read>
void readOptional(const nlohmann::json& object, const char* key, Read read) {
    const auto found = object.find(key);
    if (found != object.end()) read(*found);
}

AppearanceSettings decodeObject(const nlohmann::json& object) {
    if (!object.is_object()) throw DecodeFailure{};
    // Every fallback below is assigned explicitly, so later changes to the struct's initial values
    // do not alter what an older record means.
    AppearanceSettings settings;
    settings.showWorkAreaBorders = boolean(required(object, "showWorkAreaBorders"));
    settings.borderColorMode = enumValue(kColorModes, required(object, "borderColorMode"));
    settings.customBorderColor = color(required(object, "customBorderColor"));
    settings.windowGap = integer(required(object, "windowGap"));
    // Records written before a key existed mean what the program did then.
    settings.findWindowMaximumVisibleResults = 12;
    readOptional(object, "findWindowMaximumVisibleResults", [&](const auto& value) { settings.findWindowMaximumVisibleResults = integer(value); });
    settings.layerCoverStyle = LayerCoverStyle::skeleton;
    readOptional(object, "layerCoverStyle", [&](const auto& value) { settings.layerCoverStyle = enumValue(kCoverStyles, value); });
    // Derived from the border switch, so showWorkAreaBorders must have been read by now. A record
    // with borders false and no stackBarVisibility gives off; one that also stores "activeOnly"
    // gives activeOnly.
    settings.stackBarVisibility = settings.showWorkAreaBorders ? StackBarVisibility::activeOnly : StackBarVisibility::off;
    readOptional(object, "stackBarVisibility", [&](const auto& value) { settings.stackBarVisibility = enumValue(kVisibilities, value); });
    // Older records drew the compact bar floating, whatever a fresh install uses now.
    settings.stackBarStyle = StackBarStyle::floating;
    readOptional(object, "stackBarStyle", [&](const auto& value) { settings.stackBarStyle = enumValue(kStyles, value); });
    settings.stackBarPosition = StackBarPosition::bottom;
    readOptional(object, "stackBarPosition", [&](const auto& value) { settings.stackBarPosition = enumValue(kPositions, value); });
    settings.stackBarSize = StackBarSize::medium;
    readOptional(object, "stackBarSize", [&](const auto& value) { settings.stackBarSize = enumValue(kSizes, value); });
    return settings;
}

}  // namespace

std::string encode(const AppearanceSettings& settings) {
    // The ordered variant keeps insertion order, so the sequence of assignments below is the order
    // of keys in the text. Every key is written, including those decode treats as optional, so a
    // re-encoded older record carries its fallbacks as explicit values.
    nlohmann::ordered_json object;
    object["showWorkAreaBorders"] = settings.showWorkAreaBorders;
    object["borderColorMode"] = rawValue(kColorModes, settings.borderColorMode);
    nlohmann::ordered_json color;
    color["red"] = settings.customBorderColor.red;
    color["green"] = settings.customBorderColor.green;
    color["blue"] = settings.customBorderColor.blue;
    object["customBorderColor"] = std::move(color);
    object["windowGap"] = settings.windowGap;
    object["stackBarVisibility"] = rawValue(kVisibilities, settings.stackBarVisibility);
    object["stackBarSize"] = rawValue(kSizes, settings.stackBarSize);
    object["stackBarPosition"] = rawValue(kPositions, settings.stackBarPosition);
    object["stackBarStyle"] = rawValue(kStyles, settings.stackBarStyle);
    object["findWindowMaximumVisibleResults"] = settings.findWindowMaximumVisibleResults;
    object["layerCoverStyle"] = rawValue(kCoverStyles, settings.layerCoverStyle);
    // A colour that is not finite cannot be written as JSON; the store never
    // holds one, since such a record is not valid.
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::optional<AppearanceSettings> decode(std::string_view json) {
    // With exceptions switched off, malformed or empty text yields a discarded value, tested next,
    // instead of a parse error that would escape this function.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (object.is_discarded()) return std::nullopt;
    try {
        return decodeObject(object);
    } catch (const DecodeFailure&) {
        return std::nullopt;
    }
}

}  // namespace corvane::appearance_settings_coding
