/*
 * Converts the archived hot-key settings to and from JSON. Each binding uses the conversion of
 * HotKeyBinding, and the helpers here read the maps and id lists around them.
 */
#include "CorvaneCore/commands/HotKeySettingsArchive.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

namespace {

std::map<std::string, HotKeyBinding> archivedHotKeyBindings(const JSONValueReader& reader) {
    // Without this check an array would pass as a map, since items() gives its elements the keys
    // "0", "1" and so on.
    if (!reader.json().is_object()) reader.fail(DecodingError::Kind::typeMismatch, "Expected a map of bindings.");
    std::map<std::string, HotKeyBinding> bindings;
    // Keys are taken as written; whether one names a command is not examined here.
    for (const auto& [key, value] : reader.json().items()) bindings[key] = value.get<HotKeyBinding>();
    return bindings;
}

std::set<std::string> archivedHotKeyIDs(const JSONValueReader& reader) {
    std::set<std::string> ids;
    // Repeated ids collapse into one entry.
    for (const JSONValueReader& id : reader.elements()) ids.insert(id.string());
    return ids;
}

}  // namespace

void to_json(nlohmann::json& json, const HotKeySettingsArchive& archive) {
    json = {{"commandBindings", archive.commandBindings},
            {"disabledCommandIDs", archive.disabledCommandIDs},
            {"layoutBindings", archive.layoutBindings},
            {"disabledLayoutBindingIDs", archive.disabledLayoutBindingIDs},
            {"desiredEnabled", archive.desiredEnabled}};
}

void from_json(const nlohmann::json& json, HotKeySettingsArchive& archive) {
    const JSONValueReader reader(json);
    // An absent optional field keeps its default, so hot keys count as wanted, and a failure
    // midway leaves the caller's archive untouched.
    HotKeySettingsArchive decoded;
    decoded.commandBindings = archivedHotKeyBindings(reader.field("commandBindings"));
    if (const auto disabled = reader.optionalField("disabledCommandIDs")) decoded.disabledCommandIDs = archivedHotKeyIDs(*disabled);
    decoded.layoutBindings = archivedHotKeyBindings(reader.field("layoutBindings"));
    decoded.disabledLayoutBindingIDs = archivedHotKeyIDs(reader.field("disabledLayoutBindingIDs"));
    if (const auto desired = reader.optionalField("desiredEnabled")) decoded.desiredEnabled = desired->boolean();
    archive = std::move(decoded);
}

}  // namespace corvane
