#pragma once

// What the replay of one recorded automatic update found: the rebuilt and
// recorded proposals, the abstract model before and after, the frame writes
// as replayed and the consistency violations. Also the faults a test can
// inject to exercise the replay's rollback paths.

#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/AutomaticMutation.hpp"
#include "CorvaneCore/workspace/AutomaticReplayModel.hpp"
#include "CorvaneCore/workspace/AutomaticUpdateProposal.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct AutomaticReplayEffectState {
    // The last frame written to each window.
    std::map<AutomaticWindowKey, Rect> keyedFrames{};
    std::map<Uuid, Rect> trackedFrames{};
    // Frame writes, in order.
    std::vector<AutomaticMutation> attempted{};
    std::vector<AutomaticMutation> succeeded{};

    friend bool operator==(const AutomaticReplayEffectState&, const AutomaticReplayEffectState&) = default;

    nlohmann::json toJSON() const;
    static AutomaticReplayEffectState fromJSON(const JSONValueReader& reader);
};

struct AutomaticTraceReplayResult {
    AutomaticUpdateProposal rebuiltProposal{};
    AutomaticUpdateProposal recordedProposal{};
    bool proposalMatches = false;
    AutomaticReplayModel modelBefore{};
    // Equal to `modelBefore` when rolled back.
    AutomaticReplayModel modelAfter{};
    AutomaticReplayEffectState effects{};
    bool modelRolledBack = false;
    // In the order found; one text may appear several times.
    std::vector<std::string> violations{};

    friend bool operator==(const AutomaticTraceReplayResult&, const AutomaticTraceReplayResult&) = default;

    nlohmann::json toJSON() const;
    static AutomaticTraceReplayResult fromJSON(const JSONValueReader& reader);
};

// An injected failure; the running system replays without one.
struct AutomaticReplayFault {
    // The frame write at this index (0-based) is attempted and fails.
    struct EffectFailure {
        std::size_t index = 0;
        friend bool operator==(const EffectFailure&, const EffectFailure&) = default;
    };
    // The replay stops before the write at this index; the number of writes
    // stops after the last one.
    struct AbortBeforeEffect {
        std::size_t index = 0;
        friend bool operator==(const AbortBeforeEffect&, const AbortBeforeEffect&) = default;
    };
    // The model commit fails before any frame write.
    struct CommitFailure {
        friend bool operator==(const CommitFailure&, const CommitFailure&) = default;
    };

    std::variant<EffectFailure, AbortBeforeEffect, CommitFailure> value;

    static AutomaticReplayFault effectFailure(std::size_t index) { return {EffectFailure{index}}; }
    static AutomaticReplayFault abortBeforeEffect(std::size_t index) { return {AbortBeforeEffect{index}}; }
    static AutomaticReplayFault commitFailure() { return {CommitFailure{}}; }

    friend bool operator==(const AutomaticReplayFault&, const AutomaticReplayFault&) = default;
};

}  // namespace corvane
