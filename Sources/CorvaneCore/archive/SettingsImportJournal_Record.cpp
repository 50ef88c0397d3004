// The recovery record's file format: an envelope whose payload (the captured
// snapshot as JSON) is stored as base64 under its SHA-256 digest, so that a
// torn or edited record is recognised as damaged instead of being restored.

#include "CorvaneCore/archive/SettingsImportJournal.hpp"

#include <set>

#include <nlohmann/json.hpp>

#include "CorvanePlatform/BoundedJSON.hpp"
#include "CorvaneCore/shell/Sha256.hpp"
#include "CorvanePlatform/linux/UserDefaultsJson.hpp"

namespace corvane {

namespace {

using JournalError = SettingsImportJournal::JournalError;

[[noreturn]] void throwInvalidRecord() { throw JournalError(JournalError::Code::invalid); }

// The three accepted sets of captured names: every file, then without the
// launchers, then without the launchers and the window rules (records made
// before those files existed).
bool isAcceptedNameSet(const std::set<std::string>& names) {
    const auto& all = SettingsImportJournal::snapshotFileNames();
    const auto without = [&](std::initializer_list<std::string_view> prefixes) {
        std::set<std::string> kept;
        for (const std::string& name : all) {
            bool dropped = false;
            for (const std::string_view prefix : prefixes) dropped = dropped || name.starts_with(prefix);
            if (!dropped) kept.insert(name);
        }
        return kept;
    };
    return names == without({}) || names == without({"launchers.json"}) || names == without({"launchers.json", "window-rules.json"});
}

// Null stands for an absent optional value, as the record's writer would
// never write but a tolerant reader accepts.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const std::string& requiredString(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) throwInvalidRecord();
    return found->get_ref<const std::string&>();
}

Bytes decodedBase64(const nlohmann::json& value) {
    if (!value.is_string()) throwInvalidRecord();
    auto bytes = decodeBase64(value.get_ref<const std::string&>());
    if (!bytes) throwInvalidRecord();
    return std::move(*bytes);
}

nlohmann::json parsedRecordObject(const Bytes& bytes) {
    nlohmann::json document;
    try {
        document = parseBoundedJSON(bytes);
    } catch (const nlohmann::json::exception&) {
        throwInvalidRecord();
    }
    if (!document.is_object()) throwInvalidRecord();
    return document;
}

SettingsImportJournal::Snapshot decodedSnapshot(const Bytes& payload) {
    const nlohmann::json document = parsedRecordObject(payload);
    SettingsImportJournal::Snapshot snapshot;
    const auto id = Uuid::fromString(requiredString(document, "id"));
    if (!id) throwInvalidRecord();
    snapshot.id = *id;
    const auto files = document.find("files");
    if (files == document.end() || !files->is_array()) throwInvalidRecord();
    for (const nlohmann::json& file : *files) {
        if (!file.is_object()) throwInvalidRecord();
        SettingsImportJournal::FileSnapshot entry{requiredString(file, "name"), std::nullopt};
        if (const auto* contents = optionalMember(file, "contents")) entry.contents = decodedBase64(*contents);
        snapshot.files.push_back(std::move(entry));
    }
    if (const auto* appearance = optionalMember(document, "appearance")) snapshot.appearance = decodedBase64(*appearance);
    if (const auto* enabled = optionalMember(document, "hotkeysEnabled")) {
        if (!enabled->is_boolean()) throwInvalidRecord();
        snapshot.hotkeysEnabled = enabled->get<bool>();
    }
    if (const auto* reason = optionalMember(document, "previousRecoveryReason")) {
        if (!reason->is_string()) throwInvalidRecord();
        snapshot.previousRecoveryReason = reason->get<std::string>();
    }
    // The names are checked whole against the fixed sets before any of them
    // is joined to the settings folder: a record cannot name another path.
    std::set<std::string> names;
    for (const auto& file : snapshot.files) names.insert(file.name);
    if (names.size() != snapshot.files.size() || !isAcceptedNameSet(names)) throwInvalidRecord();
    return snapshot;
}

}  // namespace

Bytes SettingsImportJournal::encodeRecord(const Snapshot& snapshot) {
    nlohmann::ordered_json payload;
    payload["id"] = snapshot.id.uuidString();
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const FileSnapshot& file : snapshot.files) {
        nlohmann::ordered_json entry;
        entry["name"] = file.name;
        if (file.contents) entry["contents"] = encodeBase64(*file.contents);
        files.push_back(std::move(entry));
    }
    payload["files"] = std::move(files);
    if (snapshot.appearance) payload["appearance"] = encodeBase64(*snapshot.appearance);
    if (snapshot.hotkeysEnabled) payload["hotkeysEnabled"] = *snapshot.hotkeysEnabled;
    if (snapshot.previousRecoveryReason) payload["previousRecoveryReason"] = *snapshot.previousRecoveryReason;
    const Bytes payloadBytes = bytesOf(payload.dump());

    nlohmann::ordered_json envelope;
    envelope["schemaVersion"] = 1;
    envelope["payload"] = encodeBase64(payloadBytes);
    envelope["digest"] = sha256Hex(payloadBytes);
    Bytes record = bytesOf(envelope.dump());
    if (record.size() > kMaximumBytes) throwInvalidRecord();
    return record;
}

SettingsImportJournal::Snapshot SettingsImportJournal::decodeRecord(const Bytes& bytes) {
    if (bytes.size() > kMaximumBytes) throwInvalidRecord();
    const nlohmann::json envelope = parsedRecordObject(bytes);
    const auto version = envelope.find("schemaVersion");
    if (version == envelope.end() || !version->is_number() || *version != 1) throwInvalidRecord();
    const auto payload = envelope.find("payload");
    if (payload == envelope.end()) throwInvalidRecord();
    const Bytes payloadBytes = decodedBase64(*payload);
    // Exact comparison: the writer only ever writes lower-case digits.
    if (sha256Hex(payloadBytes) != requiredString(envelope, "digest")) throwInvalidRecord();
    return decodedSnapshot(payloadBytes);
}

}  // namespace corvane
