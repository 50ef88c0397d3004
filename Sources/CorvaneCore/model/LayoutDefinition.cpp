/*
 * Turns stored WorkArea geometry into JSON and back, and builds WorkArea maps from it. A layout
 * and a Desktop configuration hand their lists to the same free functions, which convert one
 * definition at a time, so both share one list format. Reading does not reconcile ids: duplicates
 * are settled when a map is built, and a layout's primary id when it is resolved.
 */
#include "CorvaneCore/model/LayoutDefinition.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace corvane {

nlohmann::json WorkAreaDefinition::toJSON() const {
    return {{"id", id},
            {"xRatio", jsonNumber(xRatio)},
            {"yRatio", jsonNumber(yRatio)},
            {"widthRatio", jsonNumber(widthRatio)},
            {"heightRatio", jsonNumber(heightRatio)}};
}

WorkAreaDefinition WorkAreaDefinition::fromJSON(const JSONValueReader& reader) {
    const auto yRatio = reader.optionalField("yRatio");
    const auto heightRatio = reader.optionalField("heightRatio");
    // The fallback height is 1, not the member's own default of 0. An element with id 3, xRatio
    // 0.5 and widthRatio 0.5 alone reads as y 0 and height 1.
    return {
        .id = reader.field("id").int64(),
        .xRatio = reader.field("xRatio").number(),
        .yRatio = yRatio ? yRatio->number() : 0.0,
        .widthRatio = reader.field("widthRatio").number(),
        .heightRatio = heightRatio ? heightRatio->number() : 1.0,
    };
}

nlohmann::json workAreaDefinitionsJSON(std::span<const WorkAreaDefinition> definitions) {
    // Starts as an explicit array so that an empty list is written as [] and not as null, which a
    // default-constructed json would give.
    auto array = nlohmann::json::array();
    for (const auto& definition : definitions) array.push_back(definition.toJSON());
    return array;
}

std::vector<WorkAreaDefinition> workAreaDefinitionsFromJSON(const JSONValueReader& reader) {
    std::vector<WorkAreaDefinition> definitions;
    for (const auto& element : reader.elements()) definitions.push_back(WorkAreaDefinition::fromJSON(element));
    return definitions;
}

WorkAreaMap makeWorkAreaMap(std::span<const WorkAreaDefinition> definitions) {
    WorkAreaMap map;
    for (const auto& definition : definitions) {
        // With ids 2, 1, 2 the third definition is skipped before a WorkArea is made for it, so
        // the map holds two entries.
        if (map.contains(definition.id)) continue;
        map.emplace(definition.id,
                    WorkArea::make(definition.id, definition.xRatio, definition.yRatio, definition.widthRatio, definition.heightRatio));
    }
    return map;
}

std::int64_t LayoutDefinition::resolvedPrimaryWorkAreaID() const {
    // Must come first: on an empty list min_element below returns end(), which may not be
    // dereferenced.
    if (workAreas.empty()) return 1;
    // A primary id of 7 over WorkAreas 5 and 3 matches neither, so the result is 3.
    const bool primaryExists = primaryWorkAreaID && std::any_of(workAreas.begin(), workAreas.end(), [this](const WorkAreaDefinition& area) {
                                   return area.id == *primaryWorkAreaID;
                               });
    if (primaryExists) return *primaryWorkAreaID;
    return std::min_element(workAreas.begin(), workAreas.end(), [](const auto& a, const auto& b) { return a.id < b.id; })->id;
}

WorkAreaMap LayoutDefinition::workAreaMap() const { return makeWorkAreaMap(workAreas); }

nlohmann::json LayoutDefinition::toJSON() const {
    nlohmann::json json{{"id", id}, {"title", title}, {"workAreas", workAreaDefinitionsJSON(workAreas)}};
    // Left out when unset, not written as null; fromJSON takes a missing key as no primary id.
    if (primaryWorkAreaID) json["primaryWorkAreaID"] = *primaryWorkAreaID;
    return json;
}

LayoutDefinition LayoutDefinition::fromJSON(const JSONValueReader& reader) {
    const auto primary = reader.optionalField("primaryWorkAreaID");
    return {
        .id = reader.field("id").string(),
        .title = reader.field("title").string(),
        .primaryWorkAreaID = primary ? std::optional(primary->int64()) : std::nullopt,
        .workAreas = workAreaDefinitionsFromJSON(reader.field("workAreas")),
    };
}

WorkAreaMap DesktopWorkAreaConfiguration::workAreaMap() const { return makeWorkAreaMap(workAreas); }

nlohmann::json DesktopWorkAreaConfiguration::toJSON() const {
    nlohmann::json json{{"primaryWorkAreaID", primaryWorkAreaID}, {"workAreas", workAreaDefinitionsJSON(workAreas)}};
    if (sourcePresetID) json["sourcePresetID"] = *sourcePresetID;
    return json;
}

DesktopWorkAreaConfiguration DesktopWorkAreaConfiguration::fromJSON(const JSONValueReader& reader) {
    const auto sourcePreset = reader.optionalField("sourcePresetID");
    return {
        .primaryWorkAreaID = reader.field("primaryWorkAreaID").int64(),
        .workAreas = workAreaDefinitionsFromJSON(reader.field("workAreas")),
        .sourcePresetID = sourcePreset ? std::optional(sourcePreset->string()) : std::nullopt,
    };
}

}  // namespace corvane
