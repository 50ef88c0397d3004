#pragma once

// The small abstract Desktop model the trace replay applies a proposal to:
// placements by key and by tracking id, key bindings, initialised profiles
// and focus. Its rules are the replay's own and simpler than the store's.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticProposalAssemblyContext.hpp"

namespace corvane {

struct AutomaticReplayModel {
    std::map<AutomaticWindowKey, WindowPlacement> keyedPlacements{};
    std::map<Uuid, WindowPlacement> trackedPlacements{};
    std::map<AutomaticWindowKey, Uuid> trackingIDByWindowKey{};
    std::set<std::string> initializedProfiles{};
    std::optional<Uuid> focusedTrackingID{};
    std::optional<std::int64_t> focusedWorkAreaID{};
    std::map<std::int64_t, Uuid> frontTrackingIDByWorkArea{};

    // The starting model of a replay: empty without planner inputs; with
    // them, their placements and bindings, and the focused window when it is
    // bound and assigned.
    static AutomaticReplayModel fromContext(const std::optional<AutomaticProposalAssemblyContext>& context);

    friend bool operator==(const AutomaticReplayModel&, const AutomaticReplayModel&) = default;

    nlohmann::json toJSON() const;
    static AutomaticReplayModel fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
