/*
 * Turns an availability into the code and text shown to the user, and carries the snapshots to and
 * from JSON. withheldState() supplies the code and reason that a ManagementSnapshot holds, and one
 * table maps the codes to their encoded names in both directions. Optional values that are absent
 * are left out of the JSON, and the readers ask for those same keys as optional, so the two sides
 * must change together.
 */
#include "CorvaneCore/model/ManagementSnapshot.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane {
namespace {

// A new code needs a row here and a larger array size. Without a row rawValue() returns an empty
// view, and toJSON() would write that as the code.
constexpr std::array<std::pair<ManagementWithheldCode, std::string_view>, 7> kWithheldCodes{{
    {ManagementWithheldCode::userPaused, "user_paused"},
    {ManagementWithheldCode::accessibilityPermissionRequired, "accessibility_permission_required"},
    {ManagementWithheldCode::safetyPause, "safety_pause"},
    {ManagementWithheldCode::activeDesktopUnmanaged, "active_desktop_unmanaged"},
    {ManagementWithheldCode::desktopResumePending, "desktop_resume_pending"},
    {ManagementWithheldCode::stableIdentityUnavailable, "stable_identity_unavailable"},
    {ManagementWithheldCode::shuttingDown, "shutting_down"},
}};

// Sets effective to false and fills both code and reason, so a withheld state has the two together
// and an available one has neither.
ManagementWithheldState withheld(ManagementWithheldCode code, std::string reason) { return {false, code, std::move(reason)}; }

}  // namespace

// The views point at string literals in the table, so they stay valid for the whole run.
std::string_view rawValue(ManagementWithheldCode code) {
    for (const auto& [value, text] : kWithheldCodes) {
        if (value == code) return text;
    }
    return {};
}

// The match is exact and case-sensitive: "user_paused" gives userPaused, "User_Paused" gives
// nothing.
std::optional<ManagementWithheldCode> managementWithheldCodeFromRawValue(std::string_view text) {
    for (const auto& [value, name] : kWithheldCodes) {
        if (name == text) return value;
    }
    return std::nullopt;
}

// Which cause wins was settled when the availability was made; this only translates it. The pauses
// are consulted for a safety pause alone and cannot make an available state withheld.
ManagementWithheldState withheldState(const EffectiveManagementAvailability& availability, const std::vector<SafetyPauseSnapshot>& pauses) {
    using Availability = EffectiveManagementAvailability;
    using Code = ManagementWithheldCode;
    if (availability.isAvailable()) return {true, std::nullopt, std::nullopt};
    if (const auto* paused = availability.as<Availability::SafetyPaused>()) {
        // The source is looked up in the list because only the reason is taken from the
        // availability. With pauses from "accessibility" and "layouts" the code is
        // accessibilityPermissionRequired, while the text remains the availability's own reason.
        const bool accessibility = std::any_of(pauses.begin(), pauses.end(), [](const SafetyPauseSnapshot& pause) {
            return pause.source == safety_pause_source::kAccessibility;
        });
        return withheld(accessibility ? Code::accessibilityPermissionRequired : Code::safetyPause, paused->reason);
    }
    if (const auto* unmanaged = availability.as<Availability::DesktopUnmanaged>()) {
        return withheld(Code::activeDesktopUnmanaged, "Desktop " + std::to_string(unmanaged->info.desktopIndex) + " is not managed.");
    }
    if (const auto* pending = availability.as<Availability::DesktopResumePending>()) {
        return withheld(Code::desktopResumePending, "Desktop " + std::to_string(pending->info.desktopIndex) + " is waiting to resume management.");
    }
    if (availability.as<Availability::StableIdentityUnavailable>()) {
        return withheld(Code::stableIdentityUnavailable, "The active Desktop could not be resolved.");
    }
    if (availability.as<Availability::ShuttingDown>()) return withheld(Code::shuttingDown, "Corvane is shutting down.");
    // Also catches whatever no branch above matched, so a new kind of availability needs its own
    // branch or it is reported as a user pause.
    return withheld(Code::userPaused, "Corvane is paused.");
}

// While management is in effect the result has just the four flags; the withheld keys are omitted,
// not written as null.
nlohmann::json ManagementSnapshot::toJSON() const {
    nlohmann::json json{{"userPaused", userPaused}, {"safetyPaused", safetyPaused}, {"paused", paused}, {"effective", effective}};
    if (withheldCode) json["withheldCode"] = std::string(rawValue(*withheldCode));
    if (withheldReason) json["withheldReason"] = *withheldReason;
    return json;
}

ManagementSnapshot ManagementSnapshot::fromJSON(const JSONValueReader& reader) {
    // `paused` is taken as sent and not worked out again from the two flags before it.
    ManagementSnapshot snapshot{
        .userPaused = reader.field("userPaused").boolean(),
        .safetyPaused = reader.field("safetyPaused").boolean(),
        .paused = reader.field("paused").boolean(),
        .effective = reader.field("effective").boolean(),
    };
    if (const auto code = reader.optionalField("withheldCode")) {
        const std::string text = code->string();
        snapshot.withheldCode = managementWithheldCodeFromRawValue(text);
        // Without this check an unknown code would look the same as an absent one. The failure is
        // raised on the code's own reader, not on the whole object.
        if (!snapshot.withheldCode) code->fail(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
    }
    if (const auto reason = reader.optionalField("withheldReason")) snapshot.withheldReason = reason->string();
    return snapshot;
}

// A Desktop with neither a management key nor a mode is written with its index and display alone.
nlohmann::json DesktopManagementSnapshot::toJSON() const {
    nlohmann::json json{{"desktopIndex", desktopIndex}, {"displayIdentifier", displayIdentifier}};
    if (nativeSpaceID) json["nativeSpaceID"] = *nativeSpaceID;
    if (mode) json["mode"] = std::string(rawValue(*mode));
    return json;
}

DesktopManagementSnapshot DesktopManagementSnapshot::fromJSON(const JSONValueReader& reader) {
    DesktopManagementSnapshot snapshot{
        .desktopIndex = reader.field("desktopIndex").int64(),
        .displayIdentifier = reader.field("displayIdentifier").string(),
    };
    if (const auto key = reader.optionalField("nativeSpaceID")) snapshot.nativeSpaceID = key->string();
    if (const auto mode = reader.optionalField("mode")) {
        const std::string text = mode->string();
        snapshot.mode = desktopManagementModeFromRawValue(text);
        // As with the withheld code, an unknown mode is reported and not passed off as a missing
        // one.
        if (!snapshot.mode) mode->fail(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid String value " + text);
    }
    return snapshot;
}

}  // namespace corvane
