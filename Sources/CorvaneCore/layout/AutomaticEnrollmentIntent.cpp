/*
 * Converts an enrollment intent and the evidence behind it to JSON objects and back. The intent's
 * writer nests the evidence's own object under one key, and its reader hands that field to the
 * evidence reader, so the two pairs must change together. Field names are spelled out separately
 * in the writer and the reader, while the evidence case names are shared constants.
 */
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"

#include <nlohmann/json.hpp>

namespace corvane {

namespace {
// These names are the JSON keys themselves, so changing one makes evidence written under the old
// name unreadable.
constexpr std::string_view kIntentVerifiedTrackedFocus = "verifiedTrackedFocus";
constexpr std::string_view kIntentSelectedWorkArea = "selectedWorkArea";
constexpr std::string_view kIntentLogicalLaunchDestination = "logicalLaunchDestination";
}  // namespace

nlohmann::json AutomaticEnrollmentIntentEvidence::toJSON() const {
    if (const auto* focus = std::get_if<VerifiedTrackedFocus>(&value)) {
        return {{std::string(kIntentVerifiedTrackedFocus), {{"trackingID", jsonUuid(focus->trackingID)}}}};
    }
    // The tracked-focus case has already returned, so whatever is not SelectedWorkArea is taken
    // for LogicalLaunchDestination. A new variant alternative needs its own test here or it is
    // written under the wrong name.
    const std::string_view name = std::holds_alternative<SelectedWorkArea>(value) ? kIntentSelectedWorkArea : kIntentLogicalLaunchDestination;
    // A case without data still gets an empty object, as in {"selectedWorkArea": {}}, so all cases
    // share one shape.
    return {{std::string(name), nlohmann::json::object()}};
}

AutomaticEnrollmentIntentEvidence AutomaticEnrollmentIntentEvidence::fromJSON(const JSONValueReader& reader) {
    const auto [name, payload] = reader.singleCase({kIntentVerifiedTrackedFocus, kIntentSelectedWorkArea, kIntentLogicalLaunchDestination});
    if (name == kIntentVerifiedTrackedFocus) return {VerifiedTrackedFocus{payload.field("trackingID").uuid()}};
    if (name == kIntentSelectedWorkArea) return {SelectedWorkArea{}};
    // Reached for the last name in the list above; a name added to that list needs its own
    // comparison before this line.
    return {LogicalLaunchDestination{}};
}

nlohmann::json AutomaticEnrollmentIntent::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    json["id"] = jsonUuid(id);
    json["profileID"] = profileID;
    json["activeSpaceID"] = activeSpaceID;
    json["displayIdentifier"] = displayIdentifier;
    json["spaceGeneration"] = spaceGeneration;
    json["pid"] = pid;
    if (windowKey) json["windowKey"] = windowKey->toJSON();
    if (processLaunchDate) json["processLaunchDate"] = jsonDate(*processLaunchDate);
    json["destinationWorkAreaID"] = destinationWorkAreaID;
    json["evidence"] = evidence.toJSON();
    json["triggerKind"] = std::string(caseName(triggerKind));
    json["firstObservedAtUptime"] = jsonNumber(firstObservedAtUptime);
    json["wasFocusedWhenResolved"] = wasFocusedWhenResolved;
    if (launchSessionID) json["launchSessionID"] = jsonUuid(*launchSessionID);
    if (launchDestinationRevision) json["launchDestinationRevision"] = jsonUuid(*launchDestinationRevision);
    return json;
}

AutomaticEnrollmentIntent AutomaticEnrollmentIntent::fromJSON(const JSONValueReader& reader) {
    // Optional fields missing from the JSON keep their empty defaults, so an intent written
    // without a window key comes back provisional.
    AutomaticEnrollmentIntent intent;
    intent.id = reader.field("id").uuid();
    intent.profileID = reader.field("profileID").string();
    intent.activeSpaceID = reader.field("activeSpaceID").uint64();
    intent.displayIdentifier = reader.field("displayIdentifier").string();
    intent.spaceGeneration = reader.field("spaceGeneration").uint64();
    intent.pid = reader.field("pid").int32();
    if (auto key = reader.optionalField("windowKey")) intent.windowKey = AutomaticWindowKey::fromJSON(*key);
    if (auto date = reader.optionalField("processLaunchDate")) intent.processLaunchDate = date->date();
    intent.destinationWorkAreaID = reader.field("destinationWorkAreaID").int64();
    intent.evidence = AutomaticEnrollmentIntentEvidence::fromJSON(reader.field("evidence"));
    // Reads the text that toJSON took from caseName, so renaming an event kind changes the stored
    // form too.
    intent.triggerKind = reader.field("triggerKind").enumCase<ManagedWindowEventKind>();
    intent.firstObservedAtUptime = reader.field("firstObservedAtUptime").number();
    intent.wasFocusedWhenResolved = reader.field("wasFocusedWhenResolved").boolean();
    if (auto session = reader.optionalField("launchSessionID")) intent.launchSessionID = session->uuid();
    if (auto revision = reader.optionalField("launchDestinationRevision")) intent.launchDestinationRevision = revision->uuid();
    return intent;
}

}  // namespace corvane
