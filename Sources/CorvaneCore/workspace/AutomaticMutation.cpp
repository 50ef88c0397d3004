/*
 * Gives a mutation its JSON form, an object with the case name as its one key, and reads it back.
 * Writing takes the name from a table by variant index and the values from a visitor; reading
 * looks for the table's names among the object's keys and then builds the case by name. The table,
 * the visitor, the reader and the variant's declaration order therefore have to change together.
 * The frame lookup used to screen effects is here as well.
 */
#include "CorvaneCore/workspace/AutomaticMutation.hpp"

#include <array>

#include "CorvaneCore/workspace/AutomationJSON.hpp"
#include "CorvaneCore/workspace/RetirementAuthorizationJSON.hpp"

namespace corvane {
namespace {

// Indexed by the variant's index, so the order has to follow the alternatives of `Case`: index 2
// is "remove" and index 16 is "writeTrackedFrame". The array takes its length from the variant,
// which makes a surplus name a compile error, but a forgotten one would leave an empty name at the
// end. Swapping two names compiles and changes what stored JSON means.
constexpr std::array<std::string_view, std::variant_size_v<AutomaticMutation::Case>> kCaseNames{
    "place",          "writeFrame",       "remove",     "removeTracked",
    "retire",         "retireTracked",    "removeTrackedFromProfile", "setPending",
    "setUnassigned",  "initializeProfile", "bindIdentity", "setFocused",
    "setFocusedPreservingSelection", "setWorkAreaFront", "placeTracked", "placeInLayer",
    "writeTrackedFrame", "setTrackedUnassigned"};

// The values of a keyed case: "pid" and, when present, "windowID".
nlohmann::json keyed(std::int32_t pid, const AutomaticMutation::WindowNumber& windowID) {
    // The doubled braces make an object with one member, to which callers add their own keys.
    nlohmann::json json{{"pid", pid}};
    if (windowID) json["windowID"] = *windowID;
    return json;
}

// The counterpart of the conditional write in `keyed`: a missing key becomes nullopt, whereas a
// stored 0 stays a number and compares unequal to none.
AutomaticMutation::WindowNumber readWindowNumber(const JSONValueReader& payload) {
    if (auto field = payload.optionalField("windowID")) return field->int64();
    return std::nullopt;
}

// One overload for each alternative of `Case`; std::visit does not compile if a new alternative
// has none. The keys written here have to match those `readCase` asks for, which the compiler
// cannot check.
struct Writer {
    nlohmann::json operator()(const AutomaticMutation::Place& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["profileID"] = m.profileID;
        json["workAreaID"] = m.workAreaID;
        return json;
    }
    nlohmann::json operator()(const AutomaticMutation::WriteFrame& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["frame"] = jsonRect(m.frame);
        return json;
    }
    nlohmann::json operator()(const AutomaticMutation::Remove& m) const { return keyed(m.pid, m.windowID); }
    nlohmann::json operator()(const AutomaticMutation::RemoveTracked& m) const { return {{"trackingID", jsonUuid(m.trackingID)}}; }
    nlohmann::json operator()(const AutomaticMutation::Retire& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["authorization"] = jsonRetirementAuthorization(m.authorization);
        return json;
    }
    // No pid or tracking id is written beside the authorization, since the case holds nothing
    // else.
    nlohmann::json operator()(const AutomaticMutation::RetireTracked& m) const { return {{"authorization", jsonRetirementAuthorization(m.authorization)}}; }
    nlohmann::json operator()(const AutomaticMutation::RemoveTrackedFromProfile& m) const {
        return {{"trackingID", jsonUuid(m.trackingID)}, {"profileID", m.profileID}};
    }
    nlohmann::json operator()(const AutomaticMutation::SetPending& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["reason"] = corvane::caseName(m.reason);
        json["eventID"] = m.eventID;
        return json;
    }
    nlohmann::json operator()(const AutomaticMutation::SetUnassigned& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["reason"] = corvane::caseName(m.reason);
        return json;
    }
    nlohmann::json operator()(const AutomaticMutation::InitializeProfile& m) const { return {{"profileID", m.profileID}}; }
    nlohmann::json operator()(const AutomaticMutation::BindIdentity& m) const {
        // The window number is written unconditionally here, unlike in `keyed`, because binding
        // holds a plain number and `readCase` requires the field.
        return {{"trackingID", jsonUuid(m.trackingID)}, {"pid", m.pid}, {"windowID", m.windowID}};
    }
    nlohmann::json operator()(const AutomaticMutation::SetFocused& m) const { return focus(m.trackingID, m.workAreaID); }
    nlohmann::json operator()(const AutomaticMutation::SetFocusedPreservingSelection& m) const { return focus(m.trackingID, m.workAreaID); }
    nlohmann::json operator()(const AutomaticMutation::SetWorkAreaFront& m) const { return focus(m.trackingID, m.workAreaID); }
    nlohmann::json operator()(const AutomaticMutation::PlaceTracked& m) const {
        return {{"trackingID", jsonUuid(m.trackingID)}, {"profileID", m.profileID}, {"workAreaID", m.workAreaID}};
    }
    nlohmann::json operator()(const AutomaticMutation::PlaceInLayer& m) const {
        auto json = keyed(m.pid, m.windowID);
        json["profileID"] = m.profileID;
        json["layerID"] = jsonUuid(m.layerID);
        json["workAreaID"] = m.workAreaID;
        return json;
    }
    nlohmann::json operator()(const AutomaticMutation::WriteTrackedFrame& m) const {
        return {{"trackingID", jsonUuid(m.trackingID)}, {"frame", jsonRect(m.frame)}};
    }
    nlohmann::json operator()(const AutomaticMutation::SetTrackedUnassigned& m) const {
        return {{"trackingID", jsonUuid(m.trackingID)}, {"reason", corvane::caseName(m.reason)}};
    }

    // Shared by the three cases that hold a tracking id and a WorkArea; their values look alike in
    // JSON, and only the case name around them tells them apart.
    static nlohmann::json focus(const Uuid& trackingID, std::int64_t workAreaID) {
        return {{"trackingID", jsonUuid(trackingID)}, {"workAreaID", workAreaID}};
    }
};

// Expects `name` to come from `kCaseNames`, as `fromJSON` ensures. The last case has no test of
// its own and takes whatever name is left, so a new case needs its branch above that line.
AutomaticMutation::Case readCase(std::string_view name, const JSONValueReader& p) {
    using M = AutomaticMutation;
    // These readers are lambdas so that a field is looked up only when a branch calls for it;
    // reading them up front would demand, say, a "pid" from a tracked case that has none.
    const auto pid = [&] { return p.field("pid").int32(); };
    const auto trackingID = [&] { return p.field("trackingID").uuid(); };
    const auto profileID = [&] { return p.field("profileID").string(); };
    const auto workAreaID = [&] { return p.field("workAreaID").int64(); };
    const auto authorization = [&] { return readRetirementAuthorization(p.field("authorization")); };

    // Braced initialisation evaluates from left to right, so fields are read in member order and
    // the arguments have to stay in the order the struct declares them.
    if (name == "place") return M::Place{pid(), readWindowNumber(p), profileID(), workAreaID()};
    if (name == "writeFrame") return M::WriteFrame{pid(), readWindowNumber(p), readRect(p.field("frame"))};
    if (name == "remove") return M::Remove{pid(), readWindowNumber(p)};
    if (name == "removeTracked") return M::RemoveTracked{trackingID()};
    if (name == "retire") return M::Retire{pid(), readWindowNumber(p), authorization()};
    if (name == "retireTracked") return M::RetireTracked{authorization()};
    if (name == "removeTrackedFromProfile") return M::RemoveTrackedFromProfile{trackingID(), profileID()};
    if (name == "setPending") return M::SetPending{pid(), readWindowNumber(p), p.field("reason").enumCase<PendingReason>(), p.field("eventID").uint64()};
    if (name == "setUnassigned") return M::SetUnassigned{pid(), readWindowNumber(p), p.field("reason").enumCase<UnassignedReason>()};
    if (name == "initializeProfile") return M::InitializeProfile{profileID()};
    if (name == "bindIdentity") return M::BindIdentity{trackingID(), pid(), p.field("windowID").int64()};
    if (name == "setFocused") return M::SetFocused{trackingID(), workAreaID()};
    if (name == "setFocusedPreservingSelection") return M::SetFocusedPreservingSelection{trackingID(), workAreaID()};
    if (name == "setWorkAreaFront") return M::SetWorkAreaFront{trackingID(), workAreaID()};
    if (name == "placeTracked") return M::PlaceTracked{trackingID(), profileID(), workAreaID()};
    if (name == "placeInLayer") return M::PlaceInLayer{pid(), readWindowNumber(p), profileID(), p.field("layerID").uuid(), workAreaID()};
    if (name == "writeTrackedFrame") return M::WriteTrackedFrame{trackingID(), readRect(p.field("frame"))};
    return M::SetTrackedUnassigned{trackingID(), p.field("reason").enumCase<UnassignedReason>()};
}

}  // namespace

std::string_view AutomaticMutation::caseName() const { return kCaseNames[value.index()]; }

// The executor counts and bounds-checks frames through this method, so a new case that writes a
// frame has to be added here and in `isFrameWrite`, or it would pass the cap and the display check
// unseen.
std::optional<Rect> AutomaticMutation::frameWriteTarget() const {
    if (const auto* write = as<WriteFrame>()) return write->frame;
    if (const auto* write = as<WriteTrackedFrame>()) return write->frame;
    return std::nullopt;
}

// The outer pair of braces makes the object and the inner pair its single member: removing pid 7
// with no window number gives {"remove": {"pid": 7}}.
nlohmann::json AutomaticMutation::toJSON() const { return {{std::string(caseName()), std::visit(Writer{}, value)}}; }

AutomaticMutation AutomaticMutation::fromJSON(const JSONValueReader& reader) {
    // Tested first so that an array or a plain value is reported as the wrong type and not as a
    // wrong number of keys.
    if (!reader.json().is_object()) reader.fail(DecodingError::Kind::typeMismatch, "Expected an object for an automatic mutation.");
    std::optional<std::string_view> chosen;
    int matches = 0;
    // Goes through the whole table without stopping at the first hit, since a second known name
    // has to be noticed too. Keys outside the table are not counted: "remove" beside an unknown
    // key gives 1 and is accepted.
    for (const auto name : kCaseNames) {
        if (reader.json().contains(name)) {
            ++matches;
            chosen = name;
        }
    }
    // Both an object with no known name (0) and one with two, such as "place" and "remove", are
    // refused. Past this line `chosen` has to hold a name, as it is dereferenced next.
    if (matches != 1) reader.fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    return {readCase(*chosen, reader.field(*chosen))};
}

}  // namespace corvane
