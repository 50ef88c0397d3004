#pragma once

// The outcome of pairing one window-server row with one live Accessibility
// window: how sure the pairing is, which tracked window it continues, and
// what the model should do with the canonical record; or why the pairing
// was withheld.

#include <array>
#include <optional>
#include <string_view>

#include "CorvaneCore/model/CGWindowBinding.hpp"
#include "CorvaneCore/model/CaseNames.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WindowIdentityConfidence.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

enum class WindowIdentityWithholdingReason {
    // No launch date, so no durable identity can be formed.
    processEpochUnavailable,
    // The window names a number that no row of its process carries.
    exactIdentityMissingFromSnapshot,
    // Numbers, a recorded mismatch, the process or the frame contradict the identity.
    directIdentityMismatch,
    // Several candidates, rows or records claim one number or identity.
    duplicateNativeClaim,
    // Frames admit more than one assignment.
    frameAmbiguous,
    // The windows cannot be told apart at all.
    cohortAmbiguous,
    // The expected number is not listed exactly once, or nothing is listed.
    snapshotMissing,
    // Nothing tied the window to any row.
    insufficientEvidence,
};

template <>
struct CaseNames<WindowIdentityWithholdingReason> {
    static constexpr std::array<std::string_view, 8> names{"processEpochUnavailable", "exactIdentityMissingFromSnapshot",
                                                           "directIdentityMismatch",  "duplicateNativeClaim",
                                                           "frameAmbiguous",          "cohortAmbiguous",
                                                           "snapshotMissing",         "insufficientEvidence"};
};

enum class WindowIdentityAction {
    // Keep the record and its wrapper.
    reuseCanonicalWindow,
    // Keep the record and put the candidate's wrapper in.
    replaceRuntimeWrapper,
    // Keep the record and give it the identity it lacked.
    bindNativeIdentity,
    // A window the model does not know yet.
    createCanonicalWindow,
    // No durable identity yet.
    remainProvisional,
};

template <>
struct CaseNames<WindowIdentityAction> {
    static constexpr std::array<std::string_view, 5> names{"reuseCanonicalWindow", "replaceRuntimeWrapper", "bindNativeIdentity",
                                                           "createCanonicalWindow", "remainProvisional"};
};

struct WindowIdentityAssociation {
    // Position of the row in the list of rows.
    int snapshotIndex = 0;
    // The `index` of the paired candidate.
    int candidateIndex = 0;
    WindowIdentityConfidence confidence = WindowIdentityConfidence::none;
    std::optional<Uuid> trackingID{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    std::optional<CGWindowBindingEvidence> evidence{};
    WindowIdentityAction action = WindowIdentityAction::createCanonicalWindow;
    std::optional<WindowIdentityWithholdingReason> withholdingReason{};

    friend bool operator==(const WindowIdentityAssociation&, const WindowIdentityAssociation&) = default;
};

}  // namespace corvane
