/*
 * Converts workspace observations and their windows to JSON and back, and hashes a window for
 * unordered containers. Optional members are written only when set and read back through
 * optionalField, so an absent key returns as an empty optional. Writer and reader share their key
 * names only by convention, so a key changed on one side must change on the other.
 */
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

#include "CorvaneCore/workspace/AutomationJSON.hpp"

namespace corvane {

nlohmann::json WorkspaceObservation::Window::toJSON() const {
    nlohmann::json json{{"pid", pid}, {"frame", jsonRect(frame)}};
    // An unset id leaves the key out instead of writing null.
    if (windowID) json["windowID"] = *windowID;
    if (nativeIdentity) json["nativeIdentity"] = nativeIdentity->toJSON();
    return json;
}

WorkspaceObservation::Window WorkspaceObservation::Window::fromJSON(const JSONValueReader& reader) {
    Window window;
    window.pid = reader.field("pid").int32();
    if (auto field = reader.optionalField("windowID")) window.windowID = field->int64();
    window.frame = readRect(reader.field("frame"));
    if (auto field = reader.optionalField("nativeIdentity")) window.nativeIdentity = NativeWindowIdentity::fromJSON(*field);
    return window;
}

nlohmann::json WorkspaceObservation::toJSON() const {
    nlohmann::json json{{"event", event.toJSON()},
                        {"activationGeneration", activationGeneration},
                        {"geometryIsAuthoritative", geometryIsAuthoritative},
                        {"windows", jsonArray(windows, [](const Window& window) { return window.toJSON(); })},
                        {"simultaneousGeometryChanges", simultaneousGeometryChanges}};
    if (spaceDescriptor) json["spaceDescriptor"] = *spaceDescriptor;
    if (visibleDisplayFrame) json["visibleDisplayFrame"] = jsonRect(*visibleDisplayFrame);
    // Tests whether a value is present, not what it is: a known false is written, and only an
    // unknown state is omitted.
    if (workspaceOperationIsCurrent) json["workspaceOperationIsCurrent"] = *workspaceOperationIsCurrent;
    return json;
}

WorkspaceObservation WorkspaceObservation::fromJSON(const JSONValueReader& reader) {
    WorkspaceObservation observation;
    observation.event = WorkspaceEvent::fromJSON(reader.field("event"));
    if (auto field = reader.optionalField("spaceDescriptor")) observation.spaceDescriptor = field->string();
    // Read as unsigned, since a value of 2^63 or more would not fit the signed read used for
    // simultaneousGeometryChanges.
    observation.activationGeneration = reader.field("activationGeneration").uint64();
    observation.geometryIsAuthoritative = reader.field("geometryIsAuthoritative").boolean();
    observation.windows = readArray<Window>(reader.field("windows"), [](const JSONValueReader& element) { return Window::fromJSON(element); });
    if (auto field = reader.optionalField("visibleDisplayFrame")) observation.visibleDisplayFrame = readRect(*field);
    observation.simultaneousGeometryChanges = reader.field("simultaneousGeometryChanges").int64();
    if (auto field = reader.optionalField("workspaceOperationIsCurrent")) observation.workspaceOperationIsCurrent = field->boolean();
    return observation;
}

}  // namespace corvane

namespace {

// +0 and -0 are equal coordinates and must hash alike.
std::size_t hashCoordinate(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

// Shifting the old seed makes the result depend on the order of the values, and the added constant
// keeps a zero value from leaving a zero seed at zero.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

// Windows that compare equal must hash alike, so a field that equality ignores must not be mixed
// in here.
std::size_t std::hash<corvane::WorkspaceObservation::Window>::operator()(const corvane::WorkspaceObservation::Window& window) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(window.pid);
    // The presence marker separates a missing id from a present one: no id mixes in 0 alone, while
    // id 0 mixes in 1 and then the hash of 0.
    combine(seed, window.windowID ? 1 : 0);
    if (window.windowID) combine(seed, std::hash<std::int64_t>{}(*window.windowID));
    for (const double coordinate : {window.frame.minX(), window.frame.minY(), window.frame.width(), window.frame.height()}) {
        combine(seed, hashCoordinate(coordinate));
    }
    combine(seed, window.nativeIdentity ? 1 : 0);
    // The identity's own hash is reused, so it must agree with that type's equality too.
    if (window.nativeIdentity) combine(seed, std::hash<corvane::NativeWindowIdentity>{}(*window.nativeIdentity));
    return seed;
}
