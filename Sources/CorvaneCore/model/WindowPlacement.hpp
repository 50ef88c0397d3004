/*
 * Models a window's placement as a variant of three cases, each holding only the data that makes
 * sense for it, and converts it to and from JSON. Code builds placements through the static
 * factories and reads them through pointer accessors that are null for the other cases. In JSON
 * the case name is the single key of the outer object and its data the nested object, and reading
 * dispatches on that key.
 */
#pragma once

// Where one tracked window stands in a Desktop's model: waiting for a later
// automatic event, tracked but in no WorkArea, or in one WorkArea's stack.
// Header-only so that the workspace model can hold placements without
// linking the state store.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"

namespace corvane {

// Keep the enumerators and the names below in the same order and number.
enum class PendingReason { awaitingWindowServer, spaceOwnership, geometryAuthority, stability };

template <>
struct CaseNames<PendingReason> {
    // These strings are written to JSON through `caseName`, so renaming one changes the stored
    // form, and JSON written earlier would still hold the former name.
    static constexpr std::array<std::string_view, 4> names{"awaitingWindowServer", "spaceOwnership", "geometryAuthority", "stability"};
};

enum class UnassignedReason { noDestination, excluded, inaccessible, frameConstraint };

template <>
struct CaseNames<UnassignedReason> {
    // In the order of the enumerators above, like the names of the pending reasons.
    static constexpr std::array<std::string_view, 4> names{"noDestination", "excluded", "inaccessible", "frameConstraint"};
};

struct WindowPlacement {
    struct Pending {
        // The defaults make an empty `Pending` with event 0, which is a placeholder and not a
        // state for a consistent model.
        PendingReason reason = PendingReason::awaitingWindowServer;
        // The automatic event that set it; a consistent model never holds 0.
        std::uint64_t eventID = 0;
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct Unassigned {
        UnassignedReason reason = UnassignedReason::noDestination;
        friend bool operator==(const Unassigned&, const Unassigned&) = default;
    };
    // A WorkArea is named by both values together: the profile that owns it and its number.
    struct Assigned {
        std::string profileID{};  // the owning Desktop profile's native Space key
        std::int64_t workAreaID = 0;
        friend bool operator==(const Assigned&, const Assigned&) = default;
    };
    using Case = std::variant<Pending, Unassigned, Assigned>;

    // `Pending` is the variant's first alternative, so a value-initialized placement is pending.
    Case value;

    static WindowPlacement pending(PendingReason reason, std::uint64_t eventID) { return {Pending{reason, eventID}}; }
    static WindowPlacement unassigned(UnassignedReason reason) { return {Unassigned{reason}}; }
    static WindowPlacement assigned(std::string profileID, std::int64_t workAreaID) { return {Assigned{std::move(profileID), workAreaID}}; }

    // The pointer refers into this placement: it is null for another case, and replacing `value`
    // or destroying the placement invalidates it.
    const Pending* asPending() const { return std::get_if<Pending>(&value); }
    const Unassigned* asUnassigned() const { return std::get_if<Unassigned>(&value); }
    const Assigned* asAssigned() const { return std::get_if<Assigned>(&value); }
    bool isPending() const { return asPending() != nullptr; }
    bool isUnassigned() const { return asUnassigned() != nullptr; }
    bool isAssigned() const { return asAssigned() != nullptr; }

    // Compares the case and its data, so two pending placements with the same reason but different
    // events are unequal.
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;

    // {"assigned": {"profileID": ..., "workAreaID": ...}}, {"pending": {"reason": ..., "eventID": ...}}
    // or {"unassigned": {"reason": ...}}.
    nlohmann::json toJSON() const {
        if (const auto* pending = asPending()) {
            return {{"pending", {{"reason", caseName(pending->reason)}, {"eventID", pending->eventID}}}};
        }
        if (const auto* unassigned = asUnassigned()) return {{"unassigned", {{"reason", caseName(unassigned->reason)}}}};
        // Dereferenced without a check because the other two cases have already returned.
        const auto& assigned = *asAssigned();
        return {{"assigned", {{"profileID", assigned.profileID}, {"workAreaID", assigned.workAreaID}}}};
    }

    static WindowPlacement fromJSON(const JSONValueReader& reader) {
        // The names listed here must match the keys that `toJSON` writes.
        const auto [name, payload] = reader.singleCase({"pending", "unassigned", "assigned"});
        if (name == "pending") return pending(payload.field("reason").enumCase<PendingReason>(), payload.field("eventID").uint64());
        if (name == "unassigned") return unassigned(payload.field("reason").enumCase<UnassignedReason>());
        // No test of the name is needed here: of the three names passed to `singleCase`, only
        // "assigned" is left.
        return assigned(payload.field("profileID").string(), payload.field("workAreaID").int64());
    }
};

}  // namespace corvane
