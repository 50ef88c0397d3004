/*
 * Bundles the input of a planning run into one comparable value and converts it to JSON and back.
 * Both directions use the same field names and pass small converters for keys and values to shared
 * container helpers, so a change to one side needs the same change on the other. Optional members
 * are left out when absent, while the containers are written even when empty and are required on
 * reading.
 */
#pragma once

// What the automatic planners need to know about the Desktop being planned.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/workspace/AutomationJSON.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticPlanningState {
    std::string profileID{};
    // Receives new windows when `enrollmentDestinations` is empty.
    std::int64_t activeWorkAreaID = 0;
    // None means that no window is focused, which stays distinct from a key with default values.
    std::optional<AutomaticWindowKey> focusedWindow{};
    std::map<AutomaticWindowKey, WindowPlacement> placements{};
    std::map<std::int64_t, Rect> workAreaFrames{};
    // Gives a WorkArea id for individual windows; `activeWorkAreaID` is the fallback once this map
    // is empty.
    std::map<AutomaticWindowKey, std::int64_t> enrollmentDestinations{};
    // Absent and empty plan alike but are different values.
    std::optional<std::set<AutomaticWindowKey>> suppressedDriftWindows{};

    // Compares the optionals as well as their contents, so a state with no suppressed set differs
    // from one whose set is empty.
    friend bool operator==(const AutomaticPlanningState&, const AutomaticPlanningState&) = default;

    nlohmann::json toJSON() const {
        const auto writeKey = [](const AutomaticWindowKey& key) { return key.toJSON(); };
        // Window keys are structured values, which JSON cannot use as member names, so maps keyed
        // by them go through a different helper than the frames with their integer keys.
        nlohmann::json json{
            {"profileID", profileID},
            {"activeWorkAreaID", activeWorkAreaID},
            {"placements", jsonFlatPairs(placements, writeKey, [](const WindowPlacement& placement) { return placement.toJSON(); })},
            {"workAreaFrames", jsonIntegerKeyed(workAreaFrames, [](const Rect& frame) { return jsonRect(frame); })},
            {"enrollmentDestinations", jsonFlatPairs(enrollmentDestinations, writeKey, [](std::int64_t id) { return nlohmann::json(id); })}};
        if (focusedWindow) json["focusedWindow"] = focusedWindow->toJSON();
        // Tests for presence, not for content: an empty set is still written, and skipping it
        // would make the state unequal to itself after a round trip.
        if (suppressedDriftWindows) json["suppressedDriftWindows"] = jsonSet(*suppressedDriftWindows, writeKey);
        return json;
    }

    // Starts from a default state and fills it field by field; the two optional members keep
    // nullopt when their key is missing.
    static AutomaticPlanningState fromJSON(const JSONValueReader& reader) {
        const auto readKey = [](const JSONValueReader& element) { return AutomaticWindowKey::fromJSON(element); };
        AutomaticPlanningState state;
        state.profileID = reader.field("profileID").string();
        state.activeWorkAreaID = reader.field("activeWorkAreaID").int64();
        if (auto field = reader.optionalField("focusedWindow")) state.focusedWindow = AutomaticWindowKey::fromJSON(*field);
        // The template arguments name the key and value types because the lambdas alone do not let
        // the compiler deduce them.
        state.placements = readFlatPairs<AutomaticWindowKey, WindowPlacement>(
            reader.field("placements"), readKey, [](const JSONValueReader& element) { return WindowPlacement::fromJSON(element); });
        state.workAreaFrames = readIntegerKeyed<Rect>(reader.field("workAreaFrames"), [](const JSONValueReader& element) { return readRect(element); });
        state.enrollmentDestinations = readFlatPairs<AutomaticWindowKey, std::int64_t>(
            reader.field("enrollmentDestinations"), readKey, [](const JSONValueReader& element) { return element.int64(); });
        // Assigning the set engages the optional even when nothing was read into it, which keeps
        // empty apart from absent.
        if (auto field = reader.optionalField("suppressedDriftWindows")) {
            state.suppressedDriftWindows = readSet<AutomaticWindowKey>(*field, readKey);
        }
        return state;
    }
};

}  // namespace corvane
