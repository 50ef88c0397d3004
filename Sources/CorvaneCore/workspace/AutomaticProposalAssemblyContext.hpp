/*
 * Holds planner inputs as a plain value and converts them to and from JSON. Writing and reading
 * are two separate hand-kept lists of field names, so a change to one needs the same change in the
 * other. The optional members are left out of the object when unset, and maps with structured keys
 * travel as flat key and value arrays. Besides the assembler, the replay's starting model takes
 * its placements, bindings and focused window from here.
 */
#pragma once

// Everything the proposal assembler needs besides the observation. Recorded
// beside each traced proposal so that the replay can assemble it again.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticPlanningState.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {

// A field added here, or to its planning state, must also be copied where the
// trace store keeps planner inputs without their per-window maps
// (WorkspaceTraceStore.cpp).
struct AutomaticProposalAssemblyContext {
    AutomaticPlanningState state{};
    // Decided before planning; they lead the proposal.
    std::vector<AutomaticMutation> identityMutations{};
    // Decided before planning; they follow the planned mutations.
    std::vector<AutomaticMutation> lifecycleMutations{};
    // Present while the Desktop is not yet initialised.
    std::optional<std::string> initializationProfileID{};
    // Written and read as a required field, unlike the profile id above, so false is recorded
    // explicitly.
    bool isBootstrap = false;
    // Joins the two ways a window is named. The replay model uses it to carry placements known by
    // window key over to tracking ids, so a key without an entry here has no tracked placement
    // there.
    std::map<AutomaticWindowKey, Uuid> trackingIDByWindowKey{};
    // An unset map and an empty one are different values: the empty one is written as an empty
    // array and read back as a present, empty map, while the unset one writes no field at all.
    // Equality tells them apart too.
    std::optional<std::map<AutomaticWindowKey, NativeWindowIdentity>> nativeIdentityByWindowKey{};
    std::optional<std::map<Uuid, NativeWindowIdentity>> nativeIdentityByTrackingID{};
    // The most frame writes one automatic transaction may carry.
    std::int64_t maximumWrites = 8;

    // Compares memberwise, so a new field takes part without further work. The JSON pair below
    // does not adapt in that way.
    friend bool operator==(const AutomaticProposalAssemblyContext&, const AutomaticProposalAssemblyContext&) = default;

    // Fields that are always present go into the initial object; the three optional ones are added
    // afterwards only when set.
    nlohmann::json toJSON() const {
        const auto writeKey = [](const AutomaticWindowKey& key) { return key.toJSON(); };
        const auto writeIdentity = [](const NativeWindowIdentity& identity) { return identity.toJSON(); };
        const auto writeUuid = [](const Uuid& uuid) { return jsonUuid(uuid); };
        // A brace list whose items are all pairs starting with a string becomes a JSON object in
        // nlohmann::json, which is why each entry keeps the name and value form.
        nlohmann::json json{{"state", state.toJSON()},
                            {"identityMutations", jsonMutations(identityMutations)},
                            {"lifecycleMutations", jsonMutations(lifecycleMutations)},
                            {"isBootstrap", isBootstrap},
                            {"trackingIDByWindowKey", jsonFlatPairs(trackingIDByWindowKey, writeKey, writeUuid)},
                            {"maximumWrites", maximumWrites}};
        // Leaving the field out, instead of writing a placeholder, lets the reader restore an
        // unset optional.
        if (initializationProfileID) json["initializationProfileID"] = *initializationProfileID;
        if (nativeIdentityByWindowKey) json["nativeIdentityByWindowKey"] = jsonFlatPairs(*nativeIdentityByWindowKey, writeKey, writeIdentity);
        if (nativeIdentityByTrackingID) json["nativeIdentityByTrackingID"] = jsonFlatPairs(*nativeIdentityByTrackingID, writeUuid, writeIdentity);
        return json;
    }

    // Reads the names that toJSON writes. Starting from a default context means that an optional
    // field not found keeps its unset value.
    static AutomaticProposalAssemblyContext fromJSON(const JSONValueReader& reader) {
        const auto readKey = [](const JSONValueReader& element) { return AutomaticWindowKey::fromJSON(element); };
        const auto readIdentity = [](const JSONValueReader& element) { return NativeWindowIdentity::fromJSON(element); };
        const auto readUuid = [](const JSONValueReader& element) { return element.uuid(); };
        AutomaticProposalAssemblyContext context;
        context.state = AutomaticPlanningState::fromJSON(reader.field("state"));
        context.identityMutations = readMutations(reader.field("identityMutations"));
        context.lifecycleMutations = readMutations(reader.field("lifecycleMutations"));
        if (auto field = reader.optionalField("initializationProfileID")) context.initializationProfileID = field->string();
        context.isBootstrap = reader.field("isBootstrap").boolean();
        context.trackingIDByWindowKey = readFlatPairs<AutomaticWindowKey, Uuid>(reader.field("trackingIDByWindowKey"), readKey, readUuid);
        // The map is assigned only when the field exists, which keeps unset distinct from empty
        // through a round trip.
        if (auto field = reader.optionalField("nativeIdentityByWindowKey")) {
            context.nativeIdentityByWindowKey = readFlatPairs<AutomaticWindowKey, NativeWindowIdentity>(*field, readKey, readIdentity);
        }
        if (auto field = reader.optionalField("nativeIdentityByTrackingID")) {
            context.nativeIdentityByTrackingID = readFlatPairs<Uuid, NativeWindowIdentity>(*field, readUuid, readIdentity);
        }
        // Read from the record and not left at the default of 8, so the context keeps the limit
        // that applied when it was written.
        context.maximumWrites = reader.field("maximumWrites").int64();
        return context;
    }
};

}  // namespace corvane
