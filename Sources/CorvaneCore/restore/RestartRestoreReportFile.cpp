/*
 * Turns a restore run's report into JSON bytes and back. encode builds the tree through reportJSON
 * and rowJSON, and decode parses the bytes and walks the tree through JSONValueReader with
 * matching helpers. Both directions must agree on key names and on the enum names, so a key
 * changed on one side only makes files unreadable or drops a value. Optional members without a
 * value are left out of the file instead of being written as null.
 */
#include "CorvaneCore/restore/RestartRestoreReport.hpp"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/restore/RestartRestoreJSON.hpp"

namespace corvane::restart_restore_report_file {

namespace {

nlohmann::json reportJSON(const RestartRestoreReport& report) {
    // Starting from object() makes a report without matches write an empty object and not null,
    // which decodeReport would refuse.
    nlohmann::json byTier = nlohmann::json::object();
    for (const auto& [tier, count] : report.matchesByTier) byTier[restartRestoreMatchTierName(tier)] = count;
    // nlohmann reads a list of pairs that each begin with a string as an object, and its default
    // object type keeps keys sorted whatever their order here.
    nlohmann::json json{{"trigger", restartRestoreTriggerName(report.trigger)},
                        {"slots", report.slots},
                        {"matchesByTier", std::move(byTier)},
                        {"wouldMove", report.wouldMove},
                        {"ambiguous", report.ambiguous},
                        {"unmatched", report.unmatched},
                        {"waitingForApp", report.waitingForApp},
                        {"displayAbsent", report.displayAbsent},
                        {"missingDesktops", report.missingDesktops},
                        {"passes", report.passes},
                        {"isClosed", report.isClosed}};
    if (report.secondsToResolve) json["secondsToResolve"] = jsonNumber(*report.secondsToResolve);
    return json;
}

nlohmann::json rowJSON(const RestartRestoreReportRow& row) {
    nlohmann::json json{{"bundleIdentifier", row.bundleIdentifier}, {"outcome", row.outcome}};
    if (row.savedDesktopIndex) json["savedDesktopIndex"] = *row.savedDesktopIndex;
    if (row.tier) json["tier"] = restartRestoreMatchTierName(*row.tier);
    if (row.currentDesktopIndex) json["currentDesktopIndex"] = *row.currentDesktopIndex;
    return json;
}

// Serves both the tier of a row and the keys of matchesByTier. The final dereference relies on
// fail not returning.
RestartRestoreMatchTier decodeTier(const JSONValueReader& reader) {
    const auto tier = restartRestoreMatchTierNamed(reader.string());
    if (!tier) reader.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize RestartRestoreMatchTier from invalid String value " + reader.string());
    return *tier;
}

RestartRestoreReport decodeReport(const JSONValueReader& reader) {
    RestartRestoreReport report;
    const auto trigger = reader.field("trigger");
    const auto named = restartRestoreTriggerNamed(trigger.string());
    if (!named) trigger.fail(DecodingError::Kind::dataCorrupted, "Cannot initialize RestartRestoreTrigger from invalid String value " + trigger.string());
    report.trigger = *named;
    report.slots = reader.field("slots").int64();
    const auto byTier = reader.field("matchesByTier");
    // items() also walks arrays, where the keys would be positions such as 0, so the type is
    // checked first and reported as a mismatch.
    if (!byTier.json().is_object()) byTier.fail(DecodingError::Kind::typeMismatch, "Expected to decode Dictionary but found another value.");
    for (const auto& [key, value] : byTier.json().items()) {
        // The key is wrapped in a JSON string so that decodeTier can read it like a tier value.
        report.matchesByTier[decodeTier(JSONValueReader(nlohmann::json(key), {key}))] = JSONValueReader(value, {key}).int64();
    }
    report.wouldMove = reader.field("wouldMove").int64();
    report.ambiguous = reader.field("ambiguous").int64();
    report.unmatched = reader.field("unmatched").int64();
    report.waitingForApp = reader.field("waitingForApp").int64();
    report.displayAbsent = reader.field("displayAbsent").int64();
    report.missingDesktops = reader.field("missingDesktops").int64();
    report.passes = reader.field("passes").int64();
    if (const auto seconds = reader.optionalField("secondsToResolve")) report.secondsToResolve = seconds->number();
    report.isClosed = reader.field("isClosed").boolean();
    return report;
}

RestartRestoreReportRow decodeRow(const JSONValueReader& reader) {
    RestartRestoreReportRow row;
    row.bundleIdentifier = reader.field("bundleIdentifier").string();
    if (const auto saved = reader.optionalField("savedDesktopIndex")) row.savedDesktopIndex = saved->int64();
    row.outcome = reader.field("outcome").string();
    if (const auto tier = reader.optionalField("tier")) row.tier = decodeTier(*tier);
    if (const auto current = reader.optionalField("currentDesktopIndex")) row.currentDesktopIndex = current->int64();
    return row;
}

}  // namespace

// dump throws on text that is not valid UTF-8, such as a malformed bundle identifier, so a caller
// has to expect an exception for strings as well as for numbers.
Bytes encode(const RestartRestoreReportFile& file) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : file.rows) rows.push_back(rowJSON(row));
    const nlohmann::json json{{"startedAt", restart_restore_json::dateText(file.startedAt)}, {"report", reportJSON(file.report)}, {"rows", std::move(rows)}};
    return bytesOf(json.dump(2));
}

std::optional<RestartRestoreReportFile> decode(const Bytes& bytes) {
    try {
        // With exceptions turned off, malformed text gives a discarded value and not a
        // parse_error, so it is handled apart from well-formed JSON of the wrong shape.
        const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        const JSONValueReader reader(document);
        RestartRestoreReportFile file;
        file.startedAt = restart_restore_json::decodeDate(reader.field("startedAt"));
        file.report = decodeReport(reader.field("report"));
        for (const auto& row : reader.field("rows").elements()) file.rows.push_back(decodeRow(row));
        return file;
    } catch (const std::exception&) {
        // A failed reader, for instance on an unknown tier name, ends here. The half-filled file
        // is local to the try block, so callers get a whole report file or nothing.
        return std::nullopt;
    }
}

}  // namespace corvane::restart_restore_report_file
