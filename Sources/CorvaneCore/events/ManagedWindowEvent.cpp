/*
 * Converts window events to and from JSON under one set of keys, and tests whether a focus event
 * is tied to a process instance. Optional fields that are absent when written are absent again
 * when read. One string table serves both directions of the destruction evidence.
 */
#include "CorvaneCore/events/ManagedWindowEvent.hpp"

#include <string>

namespace corvane {

namespace {

// Indexed by the enumerator's numeric value, so the order must follow WindowDestructionEvidence,
// and a new enumerator needs its string at the matching position.
constexpr std::array<std::string_view, 4> kEvidenceRawValues{"exact-process-termination", "exact-ax-destruction",
                                                             "ax-invalid-and-all-spaces-absent",
                                                             "ax-invalid-and-native-removal-corroborated"};

}  // namespace

std::string_view rawValue(WindowDestructionEvidence evidence) { return kEvidenceRawValues[static_cast<std::size_t>(evidence)]; }

// The inverse of rawValue, by exact comparison: the third string is found at index 2 and gives the
// enumerator of value 2. Unknown text gives nothing, and the caller decides whether that is an
// error.
std::optional<WindowDestructionEvidence> windowDestructionEvidence(std::string_view text) {
    for (std::size_t index = 0; index < kEvidenceRawValues.size(); ++index) {
        if (kEvidenceRawValues[index] == text) return static_cast<WindowDestructionEvidence>(index);
    }
    return std::nullopt;
}

// The fields are public and fromJSON does not compare the pids, so the hint's validity and pid are
// tested here again instead of being taken for granted.
bool ManagedWindowEvent::hasProcessBoundFocusedWindowEvidence() const {
    return kind == ManagedWindowEventKind::focusedWindowChanged && routingHint && routingHint->isValid() && routingHint->pid == pid &&
           routingHint->process.has_value();
}

nlohmann::json ManagedWindowEvent::toJSON() const {
    nlohmann::json json{{"kind", caseName(kind)}, {"pid", pid}, {"observedAtUptime", jsonNumber(observedAtUptime)}};
    if (launchContext) json["launchContext"] = launchContext->toJSON();
    if (routingHint) json["routingHint"] = routingHint->toJSON();
    if (destructionEvidence) json["destructionEvidence"] = std::string(rawValue(*destructionEvidence));
    if (standardWindowAtCreation) json["standardWindowAtCreation"] = *standardWindowAtCreation;
    // False is left out; fromJSON then keeps the member's default, which is false as well.
    if (titleChanged) json["titleChanged"] = true;
    return json;
}

ManagedWindowEvent ManagedWindowEvent::fromJSON(const JSONValueReader& reader) {
    ManagedWindowEvent event{};
    event.kind = reader.field("kind").enumCase<ManagedWindowEventKind>();
    event.pid = reader.field("pid").int32();
    event.observedAtUptime = reader.field("observedAtUptime").number();
    if (const auto context = reader.optionalField("launchContext")) event.launchContext = WorkAreaLaunchEventContext::fromJSON(*context);
    if (const auto hint = reader.optionalField("routingHint")) event.routingHint = WindowCandidateRoutingHint::fromJSON(*hint);
    if (const auto evidence = reader.optionalField("destructionEvidence")) {
        const std::string text = evidence->string();
        event.destructionEvidence = windowDestructionEvidence(text);
        // Unknown evidence is reported as corrupted data, so it cannot pass for an event that
        // carried none.
        if (!event.destructionEvidence) evidence->fail(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
    }
    if (const auto standard = reader.optionalField("standardWindowAtCreation")) event.standardWindowAtCreation = standard->boolean();
    if (const auto titleChanged = reader.optionalField("titleChanged")) event.titleChanged = titleChanged->boolean();
    return event;
}

}  // namespace corvane
