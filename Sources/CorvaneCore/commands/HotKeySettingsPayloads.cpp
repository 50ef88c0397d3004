/*
 * Converts both hot-key payloads to and from JSON through one set of templates, which works
 * because the two structs have the same two members. The strict decoder throws at the first part
 * that does not fit. The legacy entry points try it first and then looser shapes, and report
 * failure as an empty optional instead of an exception.
 */
#include "CorvaneCore/commands/HotKeySettingsPayloads.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

namespace {

// The object test matters because items() also walks other values: an array of two bindings would
// yield the keys "0" and "1", and null would pass as an empty map. One entry that does not decode
// fails the whole map.
std::map<std::string, HotKeyBinding> hotKeyBindingMap(const nlohmann::json& json) {
    if (!json.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, {}, "Expected a map of bindings.");
    std::map<std::string, HotKeyBinding> bindings;
    for (const auto& [key, value] : json.items()) bindings[key] = value.get<HotKeyBinding>();
    return bindings;
}

template <class Settings>
nlohmann::json hotKeySettingsJSON(const Settings& settings) {
    return {{"bindings", settings.bindings}, {"disabled", settings.disabled}};
}

template <class Settings>
Settings decodedHotKeySettings(const nlohmann::json& json) {
    const JSONValueReader reader(json);
    Settings settings;
    settings.bindings = hotKeyBindingMap(reader.field("bindings").json());
    for (const JSONValueReader& id : reader.field("disabled").elements()) settings.disabled.insert(id.string());
    return settings;
}

// Each attempt builds its own result, so a failed one leaves nothing behind for the next. A bare
// {} has no "bindings", fails the first attempt and ends as settings with nothing bound and
// nothing disabled.
template <class Settings>
std::optional<Settings> firstDecodedHotKeySettings(const nlohmann::json& json, bool acceptEnvelopedMap) {
    try {
        return decodedHotKeySettings<Settings>(json);
    } catch (const std::exception&) {
    }
    // Both keys are tested before use, since operator[] on a const object requires the key to
    // exist.
    if (acceptEnvelopedMap && json.is_object() && json.contains("schemaVersion") && json["schemaVersion"].is_number_integer() &&
        json.contains("value")) {
        try {
            return Settings{hotKeyBindingMap(json["value"]), {}};
        } catch (const std::exception&) {
        }
    }
    try {
        return Settings{hotKeyBindingMap(json), {}};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

void to_json(nlohmann::json& json, const CommandHotKeySettings& settings) { json = hotKeySettingsJSON(settings); }
void from_json(const nlohmann::json& json, CommandHotKeySettings& settings) { settings = decodedHotKeySettings<CommandHotKeySettings>(json); }
void to_json(nlohmann::json& json, const LayoutHotKeySettings& settings) { json = hotKeySettingsJSON(settings); }
void from_json(const nlohmann::json& json, LayoutHotKeySettings& settings) { settings = decodedHotKeySettings<LayoutHotKeySettings>(json); }

std::optional<CommandHotKeySettings> decodeLegacyCommandHotKeySettings(const Bytes& bytes) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return firstDecodedHotKeySettings<CommandHotKeySettings>(json, /*acceptEnvelopedMap=*/true);
}

std::optional<LayoutHotKeySettings> decodeLegacyLayoutHotKeySettings(const Bytes& bytes) {
    const nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return firstDecodedHotKeySettings<LayoutHotKeySettings>(json, /*acceptEnvelopedMap=*/false);
}

}  // namespace corvane
