#pragma once

// The WorkArea a launch should land in, with everything needed to prove
// later that it is still where the user was: the Desktop and display, the
// Space and geometry generations, the Desktop's management lease, the
// active layer and its layout, and the window (and application) that had
// focus there. Every publication, re-base or replacement gets a new
// revision; all other launch records name a destination by it. Equality is
// whole-value: a destination equal in every field is the same one.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/WorkAreaLaunchForegroundEvidence.hpp"
#include "CorvaneCore/layout/WorkAreaLayoutSignature.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct WorkAreaLaunchDestination {
    Uuid revision{};
    // The Desktop key of its Desktop.
    std::string nativeSpaceID{};
    std::string displayIdentifier{};
    std::int64_t workAreaID = 0;
    // The window that had focus in the WorkArea and its process. Optional
    // here only so that records can be built piecemeal; the arbiter refuses
    // a destination without them, and the process must be the window's.
    std::optional<ProcessInstanceIdentity> sourceProcessIdentity{};
    std::optional<NativeWindowIdentity> sourceWindowIdentity{};
    // Seconds of system uptime when it was published (re-based, replaced).
    double createdAtUptime = 0;
    // The Space and display-geometry generations seen at publication.
    std::uint64_t spaceGeneration = 0;
    std::uint64_t geometryGeneration = 0;
    DesktopManagementLease managementLease{};
    WorkAreaLayoutSignature layoutSignature{};
    // Never empty in a destination the arbiter holds.
    std::string sourceBundleIdentifier{};
    // The frontmost application just before an empty WorkArea was focused.
    std::optional<WorkAreaLaunchForegroundEvidence> foregroundEvidence{};
    // The Desktop layer that was active.
    std::optional<Uuid> layerID{};

    friend bool operator==(const WorkAreaLaunchDestination&, const WorkAreaLaunchDestination&) = default;
};

}  // namespace corvane
