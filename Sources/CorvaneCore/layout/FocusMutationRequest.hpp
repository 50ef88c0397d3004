#pragma once

// One request to change a Desktop's accepted focus, as the closure focus
// arbiter files it when it issues a token: who asks, for which Desktop at
// which revision, under which known intent and operation generation, and
// which window (by identity and tracking id) the change is about.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/FocusMutationOwnerKind.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct FocusMutationRequest {
    FocusMutationOwnerKind ownerKind{};
    std::string profileID;
    WorkspaceProfileRevision profileRevision{};
    std::string nativeSpaceID;
    std::uint64_t knownIntentRevision = 0;
    std::uint64_t operationGeneration = 0;
    std::optional<NativeWindowIdentity> observedNativeIdentity{};
    std::optional<Uuid> observedTrackingID{};

    friend bool operator==(const FocusMutationRequest&, const FocusMutationRequest&) = default;
};

}  // namespace corvane
