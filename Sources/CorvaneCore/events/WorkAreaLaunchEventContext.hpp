#pragma once

// The launch session a window event belongs to: which session, the revision
// of its destination and the session's timing. The window event source only
// carries it in its events and their JSON form (keys are the field names;
// the deadline is written only when present). Header-only so that the event
// sources need not link launch arbitration.

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

#include <optional>

#include <nlohmann/json.hpp>

namespace corvane {

struct WorkAreaLaunchEventContext {
    Uuid sessionID{};
    Uuid destinationRevision{};
    double sessionStartedAtUptime = 0;
    std::optional<double> sessionDeadlineUptime{};
    double eventObservedAtUptime = 0;

    friend bool operator==(const WorkAreaLaunchEventContext&, const WorkAreaLaunchEventContext&) = default;

    nlohmann::json toJSON() const {
        nlohmann::json json{{"sessionID", jsonUuid(sessionID)},
                            {"destinationRevision", jsonUuid(destinationRevision)},
                            {"sessionStartedAtUptime", jsonNumber(sessionStartedAtUptime)},
                            {"eventObservedAtUptime", jsonNumber(eventObservedAtUptime)}};
        if (sessionDeadlineUptime) json["sessionDeadlineUptime"] = jsonNumber(*sessionDeadlineUptime);
        return json;
    }

    static WorkAreaLaunchEventContext fromJSON(const JSONValueReader& reader) {
        WorkAreaLaunchEventContext context{};
        context.sessionID = reader.field("sessionID").uuid();
        context.destinationRevision = reader.field("destinationRevision").uuid();
        context.sessionStartedAtUptime = reader.field("sessionStartedAtUptime").number();
        if (const auto deadline = reader.optionalField("sessionDeadlineUptime")) context.sessionDeadlineUptime = deadline->number();
        context.eventObservedAtUptime = reader.field("eventObservedAtUptime").number();
        return context;
    }
};

}  // namespace corvane
