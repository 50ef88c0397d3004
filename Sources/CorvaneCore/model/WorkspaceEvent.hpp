#pragma once

// One sequenced automatic workspace event. Its id is carried by every
// proposal, mutation, decision and frame effect the event leads to.
// Header-only so that the workspace model can use it without linking the
// event loop.

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/Date.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

enum class WorkspaceEventKind { activation, spaceChanged, accessibility, windowServer, displayChanged, wake, timer, startup };

template <>
struct CaseNames<WorkspaceEventKind> {
    static constexpr std::array<std::string_view, 8> names{"activation", "spaceChanged", "accessibility", "windowServer",
                                                           "displayChanged", "wake", "timer", "startup"};
};

struct WorkspaceEvent {
    std::uint64_t id = 0;  // 1 for the first event of a process
    WorkspaceEventKind kind = WorkspaceEventKind::startup;
    Date timestamp{};  // wall-clock time of submission

    nlohmann::json toJSON() const { return {{"id", id}, {"kind", caseName(kind)}, {"timestamp", jsonDate(timestamp)}}; }

    static WorkspaceEvent fromJSON(const JSONValueReader& reader) {
        return {reader.field("id").uint64(), reader.field("kind").enumCase<WorkspaceEventKind>(), reader.field("timestamp").date()};
    }
};

}  // namespace corvane
