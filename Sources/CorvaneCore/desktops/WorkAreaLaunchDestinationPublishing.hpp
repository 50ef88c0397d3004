#pragma once

// Launch arbitration's record of the WorkArea the user arrived in: the next
// window launched from there opens in it. Publishing checks its evidence
// (its age, the same process instance, a known bundle) and traces a
// rejection itself; the caller learns nothing back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaLaunchForegroundEvidence.hpp"
#include "CorvaneCore/layout/WorkAreaLaunchSourceEvidence.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;
class ManagedWindow;

class WorkAreaLaunchDestinationPublishing {
public:
    virtual ~WorkAreaLaunchDestinationPublishing() = default;

    // On the model queue: from the focused window captured earlier, with
    // the proof that names where that evidence came from.
    virtual void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                  const WorkAreaLaunchSourceEvidence& sourceEvidence,
                                                  const std::optional<WorkAreaLaunchForegroundEvidence>& foregroundEvidence,
                                                  const std::string& sourceProof) = 0;
    // On the model queue: from a window read now; none, or one without an
    // identity, is rejected.
    virtual void publishWorkAreaLaunchDestination(const NativeSpaceInfo& space, const std::shared_ptr<DesktopProfile>& profile, std::int64_t workAreaID,
                                                  const std::shared_ptr<ManagedWindow>& sourceWindow) = 0;
};

}  // namespace corvane
