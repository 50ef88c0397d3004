/*
 * Converts the whole settings archive to and from one JSON document. Writing goes through
 * toJSON(), and encode() adds the text form and the size limit. Reading goes through fromJSON(),
 * which hands each part a reader that carries its coding path, and fills in desktop configurations
 * from the older layout mappings when the file has none. Window rules and app exclusions use the
 * codecs of WindowRuleFile and UserAppExclusionFileStore, so a change to those formats changes the
 * archive too.
 */
#include "CorvaneCore/archive/CorvaneSettingsArchive.hpp"

#include <nlohmann/json.hpp>

#include "CorvaneCore/commands/SettingsArchiveError.hpp"
#include "CorvaneCore/commands/SettingsArchiveWork.hpp"
#include "CorvaneCore/enrollment/UserAppExclusionFileStore.hpp"
#include "CorvaneCore/enrollment/WindowRuleFile.hpp"
#include "CorvaneCore/model/BuiltInLayouts.hpp"
#include "CorvaneCore/menubar/AppearanceSettingsCoding.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

namespace {

template <class Value, class Read>
std::map<std::string, Value> archivedMap(const JSONValueReader& reader, Read&& read) {
    if (!reader.json().is_object()) reader.fail(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value instead.");
    std::map<std::string, Value> values;
    for (const auto& [key, value] : reader.json().items()) {
        // Each value gets a reader whose path ends in its own key, so an error inside it points at
        // that entry and not at the map as a whole.
        CodingPath path = reader.codingPath();
        path.push_back(key);
        values.emplace(key, read(JSONValueReader(value, std::move(path))));
    }
    return values;
}

// Keeps the order of the file. An exception from `read` abandons the whole list; no element is
// skipped.
template <class Value, class Read>
std::vector<Value> archivedList(const JSONValueReader& reader, Read&& read) {
    std::vector<Value> values;
    for (const JSONValueReader& element : reader.elements()) values.push_back(read(element));
    return values;
}

nlohmann::json launcherJSON(const UserLauncher& launcher) {
    nlohmann::json json{{"bundleIdentifier", launcher.bundleIdentifier}, {"displayName", launcher.displayName}};
    // An unset path leaves the key out instead of writing null; archivedLauncher() reads the
    // missing key back as unset.
    if (launcher.applicationPath) json["applicationPath"] = *launcher.applicationPath;
    return json;
}

UserLauncher archivedLauncher(const JSONValueReader& reader) {
    UserLauncher launcher{reader.field("bundleIdentifier").string(), reader.field("displayName").string(), std::nullopt};
    if (const auto path = reader.optionalField("applicationPath")) launcher.applicationPath = path->string();
    return launcher;
}

// A missing key gives an empty list, which is the normal case for "windowPlacementRules": toJSON()
// leaves it out when there are no such rules.
std::vector<WindowRule> archivedRules(const JSONValueReader& reader, std::string_view key) {
    if (const auto rules = reader.optionalField(key)) return archivedList<WindowRule>(*rules, WindowRuleFile::decodeRule);
    return {};
}

}  // namespace

nlohmann::json CorvaneSettingsArchive::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["schemaVersion"] = schemaVersion;
    nlohmann::json layouts = nlohmann::json::array();
    for (const LayoutDefinition& layout : customLayouts) layouts.push_back(layout.toJSON());
    json["customLayouts"] = std::move(layouts);
    json["spaceLayoutMappings"] = spaceLayoutMappings;
    nlohmann::json configurations = nlohmann::json::object();
    for (const auto& [key, configuration] : desktopConfigurations) configurations[key] = configuration.toJSON();
    json["desktopConfigurations"] = std::move(configurations);
    // Unset leaves the key out, while a set but empty map is written as {}. fromJSON() keeps the
    // two apart for archives new enough to hold layer sets.
    if (desktopLayers) {
        nlohmann::json layers = nlohmann::json::object();
        for (const auto& [key, set] : *desktopLayers) layers[key] = set.toJSON();
        json["desktopLayers"] = std::move(layers);
    }
    nlohmann::json management = nlohmann::json::object();
    for (const auto& [key, mode] : desktopManagementMappings) management[key] = std::string(rawValue(mode));
    json["desktopManagementMappings"] = std::move(management);
    nlohmann::json exclusions = nlohmann::json::array();
    for (const UserAppExclusion& exclusion : excludedApps) exclusions.push_back(UserAppExclusionFileStore::exclusionJSON(exclusion));
    json["excludedApps"] = std::move(exclusions);

    // Older readers know only "windowRules" and its one action; placement
    // rules and the order of all rules ride beside it when there are any.
    nlohmann::json dontManage = nlohmann::json::array();
    nlohmann::json placement = nlohmann::json::array();
    nlohmann::json order = nlohmann::json::array();
    // Rules A and C that don't manage and a placement rule B between them give windowRules [A, C],
    // windowPlacementRules [B] and windowRuleOrder [A, B, C]. The order lists every rule, so the
    // two lists can be merged again on reading.
    for (const WindowRule& rule : windowRules) {
        (rule.action == WindowRule::Action::dontManage ? dontManage : placement).push_back(WindowRuleFile::ruleJSON(rule));
        order.push_back(jsonUuid(rule.id));
    }
    json["windowRules"] = std::move(dontManage);
    // Without placement rules, "windowRules" already holds all rules in their order, so neither
    // extra key is needed.
    if (!placement.empty()) {
        json["windowPlacementRules"] = std::move(placement);
        json["windowRuleOrder"] = std::move(order);
    }
    if (!launchers.empty()) {
        nlohmann::json list = nlohmann::json::array();
        for (const UserLauncher& launcher : launchers) list.push_back(launcherJSON(launcher));
        json["launchers"] = std::move(list);
    }
    json["hotkeys"] = hotkeys;
    // The appearance codec produces JSON text. Parsing it here nests it as a JSON value; assigning
    // the text itself would store one long quoted string.
    json["appearance"] = nlohmann::json::parse(appearance_settings_coding::encode(appearance));
    json["defaultLayoutID"] = defaultLayoutID;
    return json;
}

// The order of the steps matters in two places: the schema version is read before the layer sets,
// which depend on it, and the custom layouts and layout mappings before the desktop
// configurations, which may be derived from them. Other optional fields that are absent leave the
// archive's default value in place.
CorvaneSettingsArchive CorvaneSettingsArchive::fromJSON(const nlohmann::json& json) {
    const JSONValueReader reader(json);
    CorvaneSettingsArchive archive;
    archive.schemaVersion = reader.field("schemaVersion").int64();
    archive.customLayouts = archivedList<LayoutDefinition>(reader.field("customLayouts"), LayoutDefinition::fromJSON);
    if (const auto mappings = reader.optionalField("spaceLayoutMappings")) {
        archive.spaceLayoutMappings = archivedMap<std::string>(*mappings, [](const JSONValueReader& value) { return value.string(); });
    }
    // Presence decides, not content: an empty "desktopConfigurations" object is taken as it
    // stands, and the older mappings are resolved only when the field is absent.
    if (const auto configurations = reader.optionalField("desktopConfigurations")) {
        archive.desktopConfigurations = archivedMap<DesktopWorkAreaConfiguration>(*configurations, DesktopWorkAreaConfiguration::fromJSON);
    } else {
        archive.desktopConfigurations = resolveLegacyMappings(archive.spaceLayoutMappings, archive.customLayouts);
    }
    // Earlier versions wrote no layer sets; whatever such a file holds under
    // the key is not theirs to give.
    if (archive.schemaVersion >= kLayerSetsSchemaVersion) {
        if (const auto layers = reader.optionalField("desktopLayers")) {
            archive.desktopLayers = archivedMap<DesktopLayerSet>(*layers, DesktopLayerSet::fromJSON);
        }
    }
    if (const auto management = reader.optionalField("desktopManagementMappings")) {
        archive.desktopManagementMappings = archivedMap<DesktopManagementMode>(*management, [](const JSONValueReader& value) {
            const std::string text = value.string();
            const auto mode = desktopManagementModeFromRawValue(text);
            // An unknown mode fails the whole archive instead of becoming some default. The
            // dereference below relies on fail() not returning.
            if (!mode) value.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize DesktopManagementMode from invalid String value " + text);
            return *mode;
        });
    }
    archive.excludedApps = archivedList<UserAppExclusion>(reader.field("excludedApps"), UserAppExclusionFileStore::decodeExclusion);
    // Stays unset, not empty, when the file gives no order, so that combined() can tell the two
    // cases apart.
    std::optional<std::vector<Uuid>> order;
    if (const auto orderField = reader.optionalField("windowRuleOrder")) {
        order = archivedList<Uuid>(*orderField, [](const JSONValueReader& id) { return id.uuid(); });
    }
    archive.windowRules = WindowRuleFile::combined(archivedRules(reader, "windowRules"), archivedRules(reader, "windowPlacementRules"), order);
    if (const auto launchers = reader.optionalField("launchers")) archive.launchers = archivedList<UserLauncher>(*launchers, archivedLauncher);
    const JSONValueReader hotkeys = reader.field("hotkeys");
    // The hot keys are converted by the JSON library, which throws its own exceptions. They are
    // turned into a decoding failure at the path of "hotkeys", like failures in the other fields.
    try {
        archive.hotkeys = hotkeys.json().get<HotKeySettingsArchive>();
    } catch (const nlohmann::json::exception& error) {
        hotkeys.fail(DecodingError::Kind::typeMismatch, error.what());
    }
    if (const auto appearance = reader.optionalField("appearance")) {
        // The codec takes text, so the parsed value is written out again for it. A result without
        // a value fails the archive; the default appearance is used only when the field is absent.
        const auto decoded = appearance_settings_coding::decode(appearance->json().dump());
        if (!decoded) appearance->fail(DecodingError::Kind::dataCorrupted, "The data couldn't be read because it isn't in the correct format.");
        archive.appearance = *decoded;
    }
    if (const auto defaultLayout = reader.optionalField("defaultLayoutID")) archive.defaultLayoutID = defaultLayout->string();
    return archive;
}

// The limit applies to the indented text, so indentation counts towards it; an archive of exactly
// the maximum size still passes. dump() itself throws when a string is not valid UTF-8.
Bytes CorvaneSettingsArchive::encode() const {
    Bytes bytes = bytesOf(toJSON().dump(2));
    if (bytes.size() > SettingsArchiveWork::maximumArchiveBytes) throw SettingsArchiveError::tooLarge();
    return bytes;
}

// Builds the configurations that an archive without any would need, from its map of desktop key to
// layout id. Each entry takes the layout's primary work area, its work areas and its id.
std::map<std::string, DesktopWorkAreaConfiguration> CorvaneSettingsArchive::resolveLegacyMappings(const std::map<std::string, std::string>& mappings,
                                                                                                   const std::vector<LayoutDefinition>& customLayouts) {
    // A custom layout with a built-in id replaces the built-in one.
    std::map<std::string, const LayoutDefinition*> layouts;
    // The map holds pointers to the built-in layout and into `customLayouts`, so it must stay
    // local to this call; the result receives copies. Among custom layouts that share an id, the
    // last one wins.
    layouts[BuiltInLayouts::full().id] = &BuiltInLayouts::full();
    for (const LayoutDefinition& layout : customLayouts) layouts[layout.id] = &layout;
    std::map<std::string, DesktopWorkAreaConfiguration> configurations;
    for (const auto& [desktopKey, layoutID] : mappings) {
        const auto found = layouts.find(layoutID);
        // A desktop mapped to an id that is not in the map is left out without an error: with only
        // layout A known, {d1: A, d2: B} gives a configuration for d1 alone.
        if (found == layouts.end()) continue;
        const LayoutDefinition& layout = *found->second;
        configurations[desktopKey] = DesktopWorkAreaConfiguration{layout.resolvedPrimaryWorkAreaID(), layout.workAreas, layout.id};
    }
    return configurations;
}

}  // namespace corvane
