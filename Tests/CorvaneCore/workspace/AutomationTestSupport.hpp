#pragma once

// Small builders shared by the automation record tests.

#include <cstdint>
#include <string>

#include "CorvaneCore/identity/WindowRetirementAuthorization.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/workspace/WorkspaceObservation.hpp"

namespace corvane::testing {

// A fixed identifier whose last byte is `n`.
inline Uuid uuidNumber(std::uint8_t n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xA0;
    bytes[15] = n;
    return Uuid(bytes);
}

inline const std::string kProfile = "display:any|space-uuid:5B7C";

inline WindowRetirementAuthorization sampleAuthorization(const Uuid& trackingID) {
    WindowRetirementAuthorization authorization;
    authorization.id = uuidNumber(200);
    authorization.trackingID = trackingID;
    authorization.nativeIdentity = NativeWindowIdentity{{412, Date{700'000'000.5}}, 9031};
    authorization.processIdentity = ProcessInstanceIdentity{412, Date{700'000'000.5}};
    authorization.profileID = kProfile;
    authorization.workAreaID = 2;
    authorization.transitionGeneration = 3;
    authorization.observationGeneration = 17;
    authorization.reason = WindowRetirementReason::destroyedAndCorroborated;
    authorization.issuedAtUptime = 12.25;
    return authorization;
}

// An observation of event `eventID` on kProfile that passes every rule of
// the proposal validation.
inline WorkspaceObservation passingObservation(std::uint64_t eventID) {
    WorkspaceObservation observation;
    observation.event = WorkspaceEvent{eventID, WorkspaceEventKind::windowServer, Date{700'000'100}};
    observation.spaceDescriptor = kProfile;
    observation.activationGeneration = 4;
    observation.geometryIsAuthoritative = true;
    observation.simultaneousGeometryChanges = 0;
    return observation;
}

}  // namespace corvane::testing
