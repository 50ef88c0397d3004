#pragma once

// The records of one return of focus after a full-screen Space: what was
// reserved when the user entered full screen, the claim of the attempt
// allowed to apply focus, the verdict an attempt reaches about the window,
// what the coordinator answers it, and how the attempt ends.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/commands/ExplicitWorkspaceModelAdapter.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

struct FullScreenFocusReturnReservation {
    Uuid id{};
    // The coordinator's generation right after it was raised for this reservation.
    std::uint64_t generation = 0;
    // The Desktop left (a Desktop) and the full-screen Space entered.
    NativeSpaceInfo sourceSpace{};
    NativeSpaceInfo fullScreenSpace{};
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::int64_t workAreaID = 0;
    Uuid trackingID{};
    NativeWindowIdentity nativeIdentity{};
    // The Desktop's active layer when reserved; none: any layer.
    std::optional<Uuid> layerID{};

    friend bool operator==(const FullScreenFocusReturnReservation&, const FullScreenFocusReturnReservation&) = default;
};

struct FullScreenFocusReturnClaim {
    Uuid id{};
    Uuid reservationID{};
    std::uint64_t generation = 0;
    FullScreenFocusReturnReservation reservation{};

    friend bool operator==(const FullScreenFocusReturnClaim&, const FullScreenFocusReturnClaim&) = default;
};

// Whether the reserved window can take focus now. To the coordinator,
// `waiting` means wait, `invalid` give up, and the rest claim.
struct FullScreenFocusReturnReadiness {
    enum class Kind { ready, needsFocusRepair, needsMaterializationRepair, waiting, invalid };
    Kind kind = Kind::ready;
    std::string reason;

    static FullScreenFocusReturnReadiness ready() { return {Kind::ready, {}}; }
    static FullScreenFocusReturnReadiness needsFocusRepair(std::string reason) { return {Kind::needsFocusRepair, std::move(reason)}; }
    static FullScreenFocusReturnReadiness needsMaterializationRepair(std::string reason) {
        return {Kind::needsMaterializationRepair, std::move(reason)};
    }
    static FullScreenFocusReturnReadiness waiting(std::string reason) { return {Kind::waiting, std::move(reason)}; }
    static FullScreenFocusReturnReadiness invalid(std::string reason) { return {Kind::invalid, std::move(reason)}; }
    bool claims() const { return kind == Kind::ready || kind == Kind::needsFocusRepair || kind == Kind::needsMaterializationRepair; }

    friend bool operator==(const FullScreenFocusReturnReadiness&, const FullScreenFocusReturnReadiness&) = default;
};

// The coordinator's answer to an attempt's readiness.
struct FullScreenFocusReturnDisposition {
    enum class Kind { awaitingMaterialization, retryingAfterMaterializationEvent, claimed, invalidated, notReserved };
    Kind kind = Kind::notReserved;
    std::optional<FullScreenFocusReturnReservation> reservation{};
    std::optional<FullScreenFocusReturnClaim> claim{};
    std::string reason;

    friend bool operator==(const FullScreenFocusReturnDisposition&, const FullScreenFocusReturnDisposition&) = default;
};

// How one attempt ended.
struct FullScreenReturnAttemptResult {
    enum class Kind { applied, awaiting, retryingAfterMaterializationEvent, invalid };
    Kind kind = Kind::invalid;
    // Applied only.
    std::optional<DesktopVisitResult> visit{};
    std::string reason;

    static FullScreenReturnAttemptResult applied(DesktopVisitResult visit) { return {Kind::applied, std::move(visit), {}}; }
    static FullScreenReturnAttemptResult awaiting(std::string reason) { return {Kind::awaiting, std::nullopt, std::move(reason)}; }
    static FullScreenReturnAttemptResult retrying(std::string reason) { return {Kind::retryingAfterMaterializationEvent, std::nullopt, std::move(reason)}; }
    static FullScreenReturnAttemptResult invalid(std::string reason) { return {Kind::invalid, std::nullopt, std::move(reason)}; }
};

}  // namespace corvane
