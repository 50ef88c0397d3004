/*
 * Turns the envelope and the pending record into JSON bytes and reads them back. Both encoders
 * share contentJSON and both decoders share decodeContent, so a change to the content's form
 * touches both files on disk. Each decoder runs inside decodeOrNone, where bad syntax and a
 * failure raised deep in the nested readers end alike as no record, so a half-filled record is not
 * returned. No state is kept between calls. Key names are spelled once for writing and once for
 * reading and have to change together.
 */
#include "CorvaneCore/restore/RestartRestoreFile.hpp"

#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/restore/RestartRestoreJSON.hpp"

namespace corvane::restart_restore_file {

namespace {

// A window at (10, 20) that is 300 wide and 200 high becomes [[10,20],[300,200]]; decodeFrame
// relies on this order.
nlohmann::json frameJSON(const Rect& frame) {
    return nlohmann::json::array({nlohmann::json::array({jsonNumber(frame.minX()), jsonNumber(frame.minY())}),
                                  nlohmann::json::array({jsonNumber(frame.width()), jsonNumber(frame.height())})});
}

Rect decodeFrame(const JSONValueReader& reader) {
    const auto pairs = reader.elements();
    // The lengths are checked before any index is used, so [[10,20]] and [[10,20],[300]] both fail
    // the document instead of reading past the end.
    if (pairs.size() != 2) reader.fail(DecodingError::Kind::dataCorrupted, "Expected [[x, y], [width, height]].");
    const auto origin = pairs[0].elements();
    const auto size = pairs[1].elements();
    if (origin.size() != 2 || size.size() != 2) reader.fail(DecodingError::Kind::dataCorrupted, "Expected [[x, y], [width, height]].");
    return {origin[0].number(), origin[1].number(), size[0].number(), size[1].number()};
}

nlohmann::json slotJSON(const RestartRestoreSlot& slot) {
    nlohmann::json json{{"bundleIdentifier", slot.bundleIdentifier}, {"desktopKey", slot.desktopKey},     {"workAreaID", slot.workAreaID},
                        {"stackIndex", slot.stackIndex},             {"isFront", slot.isFront},           {"wasHiddenByLayer", slot.wasHiddenByLayer}};
    // An absent optional leaves its key out instead of writing null, which matches the
    // optionalField lookups in decodeSlot.
    if (slot.layerID) json["layerID"] = slot.layerID->uuidString();
    if (slot.frame) json["frame"] = frameJSON(*slot.frame);
    return json;
}

// Mirrors slotJSON. Only layerID and frame may be missing; making a new key required here would
// turn every file written without it unreadable as a whole, not just the one slot.
RestartRestoreSlot decodeSlot(const JSONValueReader& reader) {
    RestartRestoreSlot slot;
    slot.bundleIdentifier = reader.field("bundleIdentifier").string();
    slot.desktopKey = reader.field("desktopKey").string();
    if (const auto layer = reader.optionalField("layerID")) slot.layerID = layer->uuid();
    slot.workAreaID = reader.field("workAreaID").int64();
    slot.stackIndex = reader.field("stackIndex").int64();
    slot.isFront = reader.field("isFront").boolean();
    if (const auto frame = reader.optionalField("frame")) slot.frame = decodeFrame(*frame);
    slot.wasHiddenByLayer = reader.field("wasHiddenByLayer").boolean();
    return slot;
}

nlohmann::json contentJSON(const RestartRestoreContent& content) {
    // Starting from an explicit array writes an empty list as []; a default-constructed value
    // would come out as null.
    nlohmann::json spaces = nlohmann::json::array();
    for (const auto& space : content.spaces) {
        // Each inner pair begins with a string, so nlohmann::json builds one object from the
        // braces, not a nested array.
        spaces.push_back({{"desktopKey", space.desktopKey}, {"displayIdentifier", space.displayIdentifier}, {"desktopIndex", space.desktopIndex}});
    }
    nlohmann::json desktops = nlohmann::json::object();
    for (const auto& [key, desktop] : content.desktops) {
        // Has to start as an object: a Desktop without selections then writes {}, where a null
        // would fail the is_object check in decodeSavedDesktop.
        nlohmann::json selected = nlohmann::json::object();
        // JSON object keys are strings, so the layer's UUID is stored as text and parsed again on
        // reading.
        for (const auto& [layer, workArea] : desktop.selectedWorkAreaByLayerID) selected[layer.uuidString()] = workArea;
        nlohmann::json entry{{"selectedWorkAreaByLayerID", std::move(selected)}};
        if (desktop.activeLayerID) entry["activeLayerID"] = desktop.activeLayerID->uuidString();
        desktops[key] = std::move(entry);
    }
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& slot : content.windows) windows.push_back(slotJSON(slot));
    return {{"spaces", std::move(spaces)}, {"desktops", std::move(desktops)}, {"windows", std::move(windows)}};
}

RestartRestoreSavedDesktop decodeSavedDesktop(const JSONValueReader& reader) {
    RestartRestoreSavedDesktop desktop;
    if (const auto active = reader.optionalField("activeLayerID")) desktop.activeLayerID = active->uuid();
    const auto selected = reader.field("selectedWorkAreaByLayerID");
    if (!selected.json().is_object()) selected.fail(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value.");
    for (const auto& [key, value] : selected.json().items()) {
        const JSONValueReader entry(value, {key});
        // The key itself is data here, so it is validated like a value: one malformed UUID fails
        // the whole document. Keys that parse to the same UUID share one entry, and the later
        // value stays.
        const auto layer = Uuid::fromString(key);
        if (!layer) entry.fail(DecodingError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
        desktop.selectedWorkAreaByLayerID[*layer] = entry.int64();
    }
    return desktop;
}

// Lists keep their file order, which matters because contents compare their vectors in order. The
// three parts are read independently: a slot may name a desktopKey that has no entry in desktops,
// and code that looks one up must allow for that.
RestartRestoreContent decodeContent(const JSONValueReader& reader) {
    RestartRestoreContent content;
    for (const auto& space : reader.field("spaces").elements()) {
        content.spaces.push_back({space.field("desktopKey").string(), space.field("displayIdentifier").string(), space.field("desktopIndex").int64()});
    }
    const auto desktops = reader.field("desktops");
    if (!desktops.json().is_object()) desktops.fail(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value.");
    for (const auto& [key, value] : desktops.json().items()) content.desktops[key] = decodeSavedDesktop(JSONValueReader(value, {key}));
    for (const auto& slot : reader.field("windows").elements()) content.windows.push_back(decodeSlot(slot));
    return content;
}

// The default dump has no whitespace, and the library's default object type keeps keys sorted, so
// equal records give equal bytes. dump throws on a string that is not valid UTF-8; the exception
// passes through encode to its caller.
Bytes compactBytes(const nlohmann::json& json) { return bytesOf(json.dump()); }

template <class Record, class Decode>
std::optional<Record> decodeOrNone(const Bytes& bytes, Decode&& decode) {
    try {
        // The null argument means no parser callback, and false turns syntax errors, empty input
        // included, into a discarded value instead of an exception. The catch below is for
        // failures raised while decoding well-formed JSON.
        const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        return decode(JSONValueReader(document));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Dates lose their fraction of a second in the text, so an envelope read back need not equal the
// one written even though its content does.
Bytes encode(const RestartRestoreEnvelope& envelope) {
    nlohmann::json json{{"schemaVersion", envelope.schemaVersion},
                        {"quitCleanly", envelope.quitCleanly},
                        {"savedAt", restart_restore_json::dateText(envelope.savedAt)},
                        {"content", contentJSON(envelope.content)}};
    if (envelope.bootSessionUUID) json["bootSessionUUID"] = *envelope.bootSessionUUID;
    if (envelope.sealedAt) json["sealedAt"] = restart_restore_json::dateText(*envelope.sealedAt);
    return compactBytes(json);
}

Bytes encode(const RestartRestorePending& pending) {
    nlohmann::json json{{"startedAt", restart_restore_json::dateText(pending.startedAt)},
                        {"trigger", restartRestoreTriggerName(pending.trigger)},
                        {"content", contentJSON(pending.content)}};
    if (pending.bootSessionUUID) json["bootSessionUUID"] = *pending.bootSessionUUID;
    return compactBytes(json);
}

std::optional<RestartRestoreEnvelope> decodeEnvelope(const Bytes& bytes) {
    return decodeOrNone<RestartRestoreEnvelope>(bytes, [](const JSONValueReader& reader) {
        RestartRestoreEnvelope envelope;
        envelope.schemaVersion = reader.field("schemaVersion").int64();
        if (const auto boot = reader.optionalField("bootSessionUUID")) envelope.bootSessionUUID = boot->string();
        // A sealedAt that is present but malformed fails the envelope; reading it as unsealed
        // would send decideLaunch down a different branch.
        if (const auto sealed = reader.optionalField("sealedAt")) envelope.sealedAt = restart_restore_json::decodeDate(*sealed);
        envelope.quitCleanly = reader.field("quitCleanly").boolean();
        envelope.savedAt = restart_restore_json::decodeDate(reader.field("savedAt"));
        envelope.content = decodeContent(reader.field("content"));
        return envelope;
    });
}

std::optional<RestartRestorePending> decodePending(const Bytes& bytes) {
    return decodeOrNone<RestartRestorePending>(bytes, [](const JSONValueReader& reader) {
        RestartRestorePending pending;
        pending.startedAt = restart_restore_json::decodeDate(reader.field("startedAt"));
        if (const auto boot = reader.optionalField("bootSessionUUID")) pending.bootSessionUUID = boot->string();
        const auto trigger = reader.field("trigger");
        const auto named = restartRestoreTriggerNamed(trigger.string());
        // An unknown name makes the record unreadable, so no run is resumed with a guessed
        // trigger. The failure has to leave the function, as the next line dereferences the
        // optional.
        if (!named) trigger.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize RestartRestoreTrigger from invalid String value " + trigger.string());
        pending.trigger = *named;
        pending.content = decodeContent(reader.field("content"));
        return pending;
    });
}

}  // namespace corvane::restart_restore_file
