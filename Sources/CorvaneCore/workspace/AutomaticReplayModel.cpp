/*
 * Builds the starting model of a replay from planner inputs, and converts a model to and from
 * JSON. The build first copies the keyed placements and the bindings, then derives the tracked
 * placements from both, and last looks up the focused window in those results, so its steps depend
 * on their order. The JSON pair stores the derived maps as well, so reading restores them as
 * written and does not derive them again.
 */
#include "CorvaneCore/workspace/AutomaticReplayModel.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {
namespace {

// These converters are shared by toJSON and fromJSON, so keys, ids and placements have one form in
// every map of the model.
const auto writeKey = [](const AutomaticWindowKey& key) { return key.toJSON(); };
const auto readKey = [](const JSONValueReader& element) { return AutomaticWindowKey::fromJSON(element); };
const auto writeUuid = [](const Uuid& uuid) { return jsonUuid(uuid); };
const auto readUuid = [](const JSONValueReader& element) { return element.uuid(); };
const auto writePlacement = [](const WindowPlacement& placement) { return placement.toJSON(); };
const auto readPlacement = [](const JSONValueReader& element) { return WindowPlacement::fromJSON(element); };

}  // namespace

// Initialised profiles are left empty here even when a context is given. At most one work area
// gets a front window, the one holding the focused window.
AutomaticReplayModel AutomaticReplayModel::fromContext(const std::optional<AutomaticProposalAssemblyContext>& context) {
    AutomaticReplayModel model;
    if (!context) return model;
    model.keyedPlacements = context->state.placements;
    model.trackingIDByWindowKey = context->trackingIDByWindowKey;
    // Joins bindings and placements on the window key. With K1 bound to T1 and K2 bound to T2 but
    // only K1 placed, the tracked map holds T1 alone. If two keys share one tracking id, the
    // placement of the later key in map order stays.
    for (const auto& [key, trackingID] : model.trackingIDByWindowKey) {
        const auto placement = model.keyedPlacements.find(key);
        if (placement != model.keyedPlacements.end()) model.trackedPlacements.insert_or_assign(trackingID, placement->second);
    }
    // Focus is all or nothing: each return from here on leaves the focused id, the focused work
    // area and the front map empty together.
    if (!context->state.focusedWindow) return model;
    const auto bound = model.trackingIDByWindowKey.find(*context->state.focusedWindow);
    if (bound == model.trackingIDByWindowKey.end()) return model;
    const auto placement = model.trackedPlacements.find(bound->second);
    if (placement == model.trackedPlacements.end()) return model;
    // Only an assigned placement names a work area. For a focused window bound to T1 and assigned
    // to work area 2, the focused id becomes T1, the focused work area 2, and the front map {2:
    // T1}.
    if (const auto* assigned = placement->second.asAssigned()) {
        model.focusedTrackingID = bound->second;
        model.focusedWorkAreaID = assigned->workAreaID;
        model.frontTrackingIDByWorkArea.insert_or_assign(assigned->workAreaID, bound->second);
    }
    return model;
}

nlohmann::json AutomaticReplayModel::toJSON() const {
    nlohmann::json json{{"keyedPlacements", jsonFlatPairs(keyedPlacements, writeKey, writePlacement)},
                        {"trackedPlacements", jsonFlatPairs(trackedPlacements, writeUuid, writePlacement)},
                        {"trackingIDByWindowKey", jsonFlatPairs(trackingIDByWindowKey, writeKey, writeUuid)},
                        {"initializedProfiles", jsonSet(initializedProfiles, [](const std::string& id) { return nlohmann::json(id); })},
                        {"frontTrackingIDByWorkArea", jsonIntegerKeyed(frontTrackingIDByWorkArea, writeUuid)}};
    // The two focus fields are written independently, each only when set.
    if (focusedTrackingID) json["focusedTrackingID"] = jsonUuid(*focusedTrackingID);
    if (focusedWorkAreaID) json["focusedWorkAreaID"] = *focusedWorkAreaID;
    return json;
}

AutomaticReplayModel AutomaticReplayModel::fromJSON(const JSONValueReader& reader) {
    AutomaticReplayModel model;
    model.keyedPlacements = readFlatPairs<AutomaticWindowKey, WindowPlacement>(reader.field("keyedPlacements"), readKey, readPlacement);
    model.trackedPlacements = readFlatPairs<Uuid, WindowPlacement>(reader.field("trackedPlacements"), readUuid, readPlacement);
    model.trackingIDByWindowKey = readFlatPairs<AutomaticWindowKey, Uuid>(reader.field("trackingIDByWindowKey"), readKey, readUuid);
    model.initializedProfiles = readSet<std::string>(reader.field("initializedProfiles"), [](const JSONValueReader& element) { return element.string(); });
    if (auto field = reader.optionalField("focusedTrackingID")) model.focusedTrackingID = field->uuid();
    if (auto field = reader.optionalField("focusedWorkAreaID")) model.focusedWorkAreaID = field->int64();
    // Work area ids are integers, so this map uses the object form with decimal text keys, not the
    // flat pairs of the maps above.
    model.frontTrackingIDByWorkArea = readIntegerKeyed<Uuid>(reader.field("frontTrackingIDByWorkArea"), readUuid);
    return model;
}

}  // namespace corvane
