/*
 * Writes a retirement authorization as JSON and reads it back. Each writer has a reader that uses
 * the same field names, so a name must change in both together. The authorization functions call
 * the signature functions for the capture signature, and those apply the entry functions to each
 * element of the array.
 */
#include "CorvaneCore/workspace/RetirementAuthorizationJSON.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {
namespace {

nlohmann::json jsonEntry(const WindowRetirementSnapshotEntry& entry) {
    // A braced list of pairs that each start with a string becomes a JSON object, not an array.
    return {{"order", entry.order}, {"windowID", entry.windowID}, {"ownerPID", entry.ownerPID}, {"layer", entry.layer},
            {"bounds", entry.bounds.toJSON()}};
}

WindowRetirementSnapshotEntry readEntry(const JSONValueReader& reader) {
    // The values are given by position, so their order must follow the entry's members. The first
    // four are all read as 64-bit integers, so swapping two of them would still compile.
    return {reader.field("order").int64(), reader.field("windowID").int64(), reader.field("ownerPID").int64(), reader.field("layer").int64(),
            DebugWindowBounds::fromJSON(reader.field("bounds"))};
}

}  // namespace

nlohmann::json jsonRetirementSignature(const WindowRetirementSnapshotSignature& signature) {
    // The outer braces make an object with the single key "entries"; the array is its value.
    return {{"entries", jsonArray(signature.entries, jsonEntry)}};
}

WindowRetirementSnapshotSignature readRetirementSignature(const JSONValueReader& reader) {
    return {readArray<WindowRetirementSnapshotEntry>(reader.field("entries"), readEntry)};
}

nlohmann::json jsonRetirementAuthorization(const WindowRetirementAuthorization& authorization) {
    // These seven fields are written for every authorization, and the reader asks for each of them
    // through field rather than optionalField.
    nlohmann::json json{{"id", jsonUuid(authorization.id)},
                        {"trackingID", jsonUuid(authorization.trackingID)},
                        {"profileID", authorization.profileID},
                        {"transitionGeneration", authorization.transitionGeneration},
                        {"observationGeneration", authorization.observationGeneration},
                        {"reason", caseName(authorization.reason)},
                        {"issuedAtUptime", jsonNumber(authorization.issuedAtUptime)}};
    // The tests here are for presence, not value: a WorkArea id of 0 is still written, and an
    // absent one gets no key instead of a null.
    if (authorization.nativeIdentity) json["nativeIdentity"] = authorization.nativeIdentity->toJSON();
    if (authorization.processIdentity) json["processIdentity"] = authorization.processIdentity->toJSON();
    if (authorization.workAreaID) json["workAreaID"] = *authorization.workAreaID;
    if (authorization.captureSignature) json["captureSignature"] = jsonRetirementSignature(*authorization.captureSignature);
    return json;
}

WindowRetirementAuthorization readRetirementAuthorization(const JSONValueReader& reader) {
    // Starts with its optionals empty, so an optional field that is not found simply leaves its
    // member unset.
    WindowRetirementAuthorization authorization;
    authorization.id = reader.field("id").uuid();
    authorization.trackingID = reader.field("trackingID").uuid();
    if (auto field = reader.optionalField("nativeIdentity")) authorization.nativeIdentity = NativeWindowIdentity::fromJSON(*field);
    if (auto field = reader.optionalField("processIdentity")) authorization.processIdentity = ProcessInstanceIdentity::fromJSON(*field);
    authorization.profileID = reader.field("profileID").string();
    if (auto field = reader.optionalField("workAreaID")) authorization.workAreaID = field->int64();
    // Both generations are read as unsigned 64-bit numbers, unlike the signed WorkArea id.
    authorization.transitionGeneration = reader.field("transitionGeneration").uint64();
    authorization.observationGeneration = reader.field("observationGeneration").uint64();
    if (auto field = reader.optionalField("captureSignature")) authorization.captureSignature = readRetirementSignature(*field);
    // Turns the case name written by caseName back into the reason, so renaming a case affects
    // records already written.
    authorization.reason = reader.field("reason").enumCase<WindowRetirementReason>();
    authorization.issuedAtUptime = reader.field("issuedAtUptime").number();
    return authorization;
}

}  // namespace corvane
