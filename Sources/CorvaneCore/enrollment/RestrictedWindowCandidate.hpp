#pragma once

// One window proposed for event-driven enrollment: which window it is, what
// was observed of it, where it goes and what its commit may change. Built
// by the candidate decision with the Space-ownership and explicit-operation
// generations of that moment; the proposal validator, the identity
// boundaries and the candidate transaction all read the same record.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "CorvaneCore/enrollment/RestrictedCandidateRejection.hpp"
#include "CorvaneCore/layout/AutomaticEnrollmentIntent.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class ManagedWindow;

// What kind of commit a candidate makes; its text is the case name, also
// in stored launch evidence.
enum class RestrictedCandidateCommitClassification { unknown, newOwnership, wrapperReplacement, ownershipRepair, frameRepair, spaceTransferRepair };

template <>
struct CaseNames<RestrictedCandidateCommitClassification> {
    static constexpr std::array<std::string_view, 6> names{"unknown",         "newOwnership", "wrapperReplacement",
                                                           "ownershipRepair", "frameRepair",  "spaceTransferRepair"};
};

// How the window was matched to its window-server window: by direct
// evidence naming the number, or by its frames agreeing within 18 points
// (every later re-check repeats that frame test).
enum class RestrictedCandidateGeometryBasis { exactWindowIdentity, frameAgreement };

template <>
struct CaseNames<RestrictedCandidateGeometryBasis> {
    static constexpr std::array<std::string_view, 2> names{"exactWindowIdentity", "frameAgreement"};
};

struct RestrictedWindowCandidate {
    AutomaticWindowKey key{};
    // Its own, or the one of the tracked record it continues.
    Uuid trackingID{};
    // The native Space's key, which is also the Desktop's profile id.
    std::string activeSpaceDescriptor{};
    std::uint64_t activeSpaceID = 0;
    std::string displayIdentifier{};
    std::uint64_t spaceGeneration = 0;
    std::uint64_t operationGeneration = 0;
    // Top-left Accessibility coordinates.
    Rect observedAXFrame{};
    Rect observedWindowServerFrame{};
    std::set<std::uint64_t> membershipSpaceIDs{};
    std::int64_t destinationWorkAreaID = 0;
    Rect targetFrame{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    // The commit must bind the window's window-server identity.
    bool requiresIdentityBinding = false;
    RestrictedCandidateGeometryBasis geometryBasis = RestrictedCandidateGeometryBasis::frameAgreement;
    bool isFocused = false;
    std::optional<Uuid> enrollmentIntentID{};
    std::optional<AutomaticEnrollmentIntentEvidence> destinationEvidence{};
    bool wasFocusedWhenIntentCaptured = false;
    // Only stale records of the window in other Desktops go; nothing placed or written.
    bool ownershipOnly = false;
    RestrictedCandidateCommitClassification commitClassification = RestrictedCandidateCommitClassification::unknown;
    // Shared with the model registries; never compared.
    std::shared_ptr<ManagedWindow> runtimeWindow{};
    // Other records of the same window in the destination Desktop.
    std::set<Uuid> activeConflictTrackingIDs{};
    // Records of the same window in other Desktops, by their profile id; only non-empty sets.
    std::map<std::string, std::set<Uuid>> foreignConflictTrackingIDsByProfile{};

    bool isFrameRepair() const {
        return commitClassification == RestrictedCandidateCommitClassification::frameRepair ||
               commitClassification == RestrictedCandidateCommitClassification::spaceTransferRepair;
    }
    // A repair of a window that arrived from another Desktop with focus also
    // gives it focus back.
    bool repairsTransferredFocus() const {
        return commitClassification == RestrictedCandidateCommitClassification::spaceTransferRepair && isFocused;
    }

    friend bool operator==(const RestrictedWindowCandidate& a, const RestrictedWindowCandidate& b);
};

// The text by which the Space-ownership stability check tells whether two
// observations of a candidate are the same; compared only whole.
std::string restrictedWindowCandidateSignature(const RestrictedWindowCandidate& candidate);

// The decision's outcome: an eligible candidate or why there is none.
struct RestrictedWindowCandidateResult {
    std::variant<RestrictedWindowCandidate, RestrictedCandidateRejection> value{RestrictedCandidateRejection::noCandidate};

    static RestrictedWindowCandidateResult eligible(RestrictedWindowCandidate candidate) { return {std::move(candidate)}; }
    static RestrictedWindowCandidateResult rejected(RestrictedCandidateRejection rejection) { return {rejection}; }
    const RestrictedWindowCandidate* candidate() const { return std::get_if<RestrictedWindowCandidate>(&value); }
    std::optional<RestrictedCandidateRejection> rejection() const {
        if (const auto* rejection = std::get_if<RestrictedCandidateRejection>(&value)) return *rejection;
        return std::nullopt;
    }
    friend bool operator==(const RestrictedWindowCandidateResult&, const RestrictedWindowCandidateResult&) = default;
};

}  // namespace corvane
