#pragma once

// The focused window of a just-activated application that fast enrollment
// wants to place, with where it goes and what it was seen as.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct ConfirmedEnrollmentCandidate {
    AutomaticWindowKey key{};
    Uuid trackingID{};
    Uuid activationID{};
    std::string sourceSpaceDescriptor{};
    std::uint64_t sourceSpaceID = 0;
    std::string sourceDisplayIdentifier{};
    Rect observedAXFrame{};
    Rect observedWindowServerFrame{};
    std::int64_t destinationWorkAreaID = 0;
    Rect targetFrame{};
    std::set<std::uint64_t> membershipSpaceIDs{};
    std::optional<NativeWindowIdentity> nativeIdentity{};
    // The window had no window-server binding when observed, so enrolling
    // it must bind it.
    bool requiresIdentityBinding = false;
    // The window to enroll; not part of equality.
    std::shared_ptr<ManagedWindow> window{};

    friend bool operator==(const ConfirmedEnrollmentCandidate& a, const ConfirmedEnrollmentCandidate& b) {
        return a.key == b.key && a.trackingID == b.trackingID && a.activationID == b.activationID &&
               a.sourceSpaceDescriptor == b.sourceSpaceDescriptor && a.sourceSpaceID == b.sourceSpaceID &&
               a.sourceDisplayIdentifier == b.sourceDisplayIdentifier && a.observedAXFrame == b.observedAXFrame &&
               a.observedWindowServerFrame == b.observedWindowServerFrame && a.destinationWorkAreaID == b.destinationWorkAreaID &&
               a.targetFrame == b.targetFrame && a.membershipSpaceIDs == b.membershipSpaceIDs && a.nativeIdentity == b.nativeIdentity &&
               a.requiresIdentityBinding == b.requiresIdentityBinding;
    }
};

}  // namespace corvane
