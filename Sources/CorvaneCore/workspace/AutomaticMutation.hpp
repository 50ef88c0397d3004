/*
 * Models a requested change as a variant of small value structs, with a factory for each, so that
 * planning, recording and executing can pass the same value around. Code that needs one case asks
 * for it through `as`, and the frame queries are built on that. Equality compares the case and its
 * fields, which lets equal mutations be recognised wherever they are held. The alternatives' order
 * is tied to the name table behind `caseName`, and through it to the JSON.
 */
#pragma once

// One change that an automatic update asks for. A keyed window is named by
// its process id and optional window-server number; a tracked window by its
// tracking id. `writeFrame` and `writeTrackedFrame` are frame writes, carried
// out as effects after the commit; every other case changes the model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/model/WindowPlacement.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// An aggregate with the single member `value`, which is why the factories can return a braced case
// directly. Default construction gives the first alternative, a Place with pid 0 and an empty
// profile, so there is no separate state for "no mutation".
struct AutomaticMutation {
    using WindowNumber = std::optional<std::int64_t>;

    // Names its window by key; PlaceTracked holds the same destination for a window named by
    // tracking id.
    struct Place {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        std::string profileID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    // The counterpart for a tracked window is WriteTrackedFrame. These two are the cases whose
    // frame counts towards the executor's cap.
    struct WriteFrame {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        Rect frame{};
        friend bool operator==(const WriteFrame&, const WriteFrame&) = default;
    };
    struct Remove {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    struct RemoveTracked {
        Uuid trackingID{};
        friend bool operator==(const RemoveTracked&, const RemoveTracked&) = default;
    };
    // Holds the authorization beside the window key, so the permission to retire travels with the
    // request and takes part in equality.
    struct Retire {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        WindowRetirementAuthorization authorization{};
        friend bool operator==(const Retire&, const Retire&) = default;
    };
    // Has no tracking id of its own; whatever identifies the window has to come from the
    // authorization.
    struct RetireTracked {
        WindowRetirementAuthorization authorization{};
        friend bool operator==(const RetireTracked&, const RetireTracked&) = default;
    };
    struct RemoveTrackedFromProfile {
        Uuid trackingID{};
        std::string profileID{};
        friend bool operator==(const RemoveTrackedFromProfile&, const RemoveTrackedFromProfile&) = default;
    };
    // The event id is part of the value, so two otherwise equal requests from events 4 and 5 are
    // different mutations.
    struct SetPending {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        PendingReason reason = PendingReason::awaitingWindowServer;
        std::uint64_t eventID = 0;
        friend bool operator==(const SetPending&, const SetPending&) = default;
    };
    struct SetUnassigned {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        UnassignedReason reason = UnassignedReason::noDestination;
        friend bool operator==(const SetUnassigned&, const SetUnassigned&) = default;
    };
    struct InitializeProfile {
        std::string profileID{};
        friend bool operator==(const InitializeProfile&, const InitializeProfile&) = default;
    };
    // Joins a tracking id to a process and window number. The number is not optional here, unlike
    // in the keyed cases, so a binding cannot be expressed without one.
    struct BindIdentity {
        Uuid trackingID{};
        std::int32_t pid = 0;
        std::int64_t windowID = 0;
        friend bool operator==(const BindIdentity&, const BindIdentity&) = default;
    };
    // Has the same fields as SetFocusedPreservingSelection and SetWorkAreaFront; the type alone
    // carries the difference, so the three never compare equal as mutations.
    struct SetFocused {
        Uuid trackingID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const SetFocused&, const SetFocused&) = default;
    };
    // As SetFocused, but the selected WorkArea stays.
    struct SetFocusedPreservingSelection {
        Uuid trackingID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const SetFocusedPreservingSelection&, const SetFocusedPreservingSelection&) = default;
    };
    struct SetWorkAreaFront {
        Uuid trackingID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const SetWorkAreaFront&, const SetWorkAreaFront&) = default;
    };
    struct PlaceTracked {
        Uuid trackingID{};
        std::string profileID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const PlaceTracked&, const PlaceTracked&) = default;
    };
    // Place with a layer added. It is a case of its own, not an optional field on Place, so code
    // that handles Place does not see it.
    struct PlaceInLayer {
        std::int32_t pid = 0;
        WindowNumber windowID{};
        std::string profileID{};
        Uuid layerID{};
        std::int64_t workAreaID = 0;
        friend bool operator==(const PlaceInLayer&, const PlaceInLayer&) = default;
    };
    // Matched by `frameWriteTarget` just as WriteFrame is, although the two share no base type.
    struct WriteTrackedFrame {
        Uuid trackingID{};
        Rect frame{};
        friend bool operator==(const WriteTrackedFrame&, const WriteTrackedFrame&) = default;
    };
    // Takes the same reasons as SetUnassigned, but for a window named by tracking id.
    struct SetTrackedUnassigned {
        Uuid trackingID{};
        UnassignedReason reason = UnassignedReason::noDestination;
        friend bool operator==(const SetTrackedUnassigned&, const SetTrackedUnassigned&) = default;
    };

    // In declaration order; the index is the case number.
    using Case = std::variant<Place, WriteFrame, Remove, RemoveTracked, Retire, RetireTracked, RemoveTrackedFromProfile, SetPending,
                              SetUnassigned, InitializeProfile, BindIdentity, SetFocused, SetFocusedPreservingSelection, SetWorkAreaFront,
                              PlaceTracked, PlaceInLayer, WriteTrackedFrame, SetTrackedUnassigned>;

    // The only state. Assigning to it may change the case, which invalidates pointers obtained
    // earlier from `as`.
    Case value;

    // The factories take strings and authorizations by value and move them in, so a caller that
    // passes a temporary or moves its own avoids a copy. Their arguments follow the member order
    // of the struct they fill, because the braces initialise by position.
    static AutomaticMutation place(std::int32_t pid, WindowNumber windowID, std::string profileID, std::int64_t workAreaID) {
        return {Place{pid, windowID, std::move(profileID), workAreaID}};
    }
    static AutomaticMutation writeFrame(std::int32_t pid, WindowNumber windowID, Rect frame) { return {WriteFrame{pid, windowID, frame}}; }
    static AutomaticMutation remove(std::int32_t pid, WindowNumber windowID) { return {Remove{pid, windowID}}; }
    static AutomaticMutation removeTracked(Uuid trackingID) { return {RemoveTracked{trackingID}}; }
    static AutomaticMutation retire(std::int32_t pid, WindowNumber windowID, WindowRetirementAuthorization authorization) {
        return {Retire{pid, windowID, std::move(authorization)}};
    }
    static AutomaticMutation retireTracked(WindowRetirementAuthorization authorization) { return {RetireTracked{std::move(authorization)}}; }
    static AutomaticMutation removeTrackedFromProfile(Uuid trackingID, std::string profileID) {
        return {RemoveTrackedFromProfile{trackingID, std::move(profileID)}};
    }
    static AutomaticMutation setPending(std::int32_t pid, WindowNumber windowID, PendingReason reason, std::uint64_t eventID) {
        return {SetPending{pid, windowID, reason, eventID}};
    }
    static AutomaticMutation setUnassigned(std::int32_t pid, WindowNumber windowID, UnassignedReason reason) {
        return {SetUnassigned{pid, windowID, reason}};
    }
    static AutomaticMutation initializeProfile(std::string profileID) { return {InitializeProfile{std::move(profileID)}}; }
    // Argument order matters to the reader more than to the compiler: pid is 32 bits wide and the
    // window number 64, and swapping two constants that fit both would still compile.
    static AutomaticMutation bindIdentity(Uuid trackingID, std::int32_t pid, std::int64_t windowID) {
        return {BindIdentity{trackingID, pid, windowID}};
    }
    static AutomaticMutation setFocused(Uuid trackingID, std::int64_t workAreaID) { return {SetFocused{trackingID, workAreaID}}; }
    static AutomaticMutation setFocusedPreservingSelection(Uuid trackingID, std::int64_t workAreaID) {
        return {SetFocusedPreservingSelection{trackingID, workAreaID}};
    }
    static AutomaticMutation setWorkAreaFront(Uuid trackingID, std::int64_t workAreaID) { return {SetWorkAreaFront{trackingID, workAreaID}}; }
    static AutomaticMutation placeTracked(Uuid trackingID, std::string profileID, std::int64_t workAreaID) {
        return {PlaceTracked{trackingID, std::move(profileID), workAreaID}};
    }
    // The layer comes before the WorkArea, as in the struct.
    static AutomaticMutation placeInLayer(std::int32_t pid, WindowNumber windowID, std::string profileID, Uuid layerID, std::int64_t workAreaID) {
        return {PlaceInLayer{pid, windowID, std::move(profileID), layerID, workAreaID}};
    }
    static AutomaticMutation writeTrackedFrame(Uuid trackingID, Rect frame) { return {WriteTrackedFrame{trackingID, frame}}; }
    static AutomaticMutation setTrackedUnassigned(Uuid trackingID, UnassignedReason reason) {
        return {SetTrackedUnassigned{trackingID, reason}};
    }

    // Returns null when another case is held, so callers test the pointer and need no separate
    // check. The pointer leads into this mutation and is good only while it lives and keeps its
    // case; do not call it on a temporary and keep the result. `Kind` has to be one of the
    // alternatives, or the call does not compile.
    template <class Kind>
    const Kind* as() const {
        return std::get_if<Kind>(&value);
    }

    std::string_view caseName() const;
    // `writeFrame` or `writeTrackedFrame`.
    bool isFrameWrite() const { return as<WriteFrame>() != nullptr || as<WriteTrackedFrame>() != nullptr; }
    // The target of a frame write; none for a model mutation.
    std::optional<Rect> frameWriteTarget() const;

    // Variants compare their index first, so a Remove and a Retire for the same window differ
    // before any field is looked at.
    friend bool operator==(const AutomaticMutation&, const AutomaticMutation&) = default;

    // An object with one key, the case name, holding the case's values under
    // their labels; an absent window number is left out.
    nlohmann::json toJSON() const;
    // Accepts an object with exactly one known case name and reports a type mismatch otherwise.
    static AutomaticMutation fromJSON(const JSONValueReader& reader);
};

}  // namespace corvane
