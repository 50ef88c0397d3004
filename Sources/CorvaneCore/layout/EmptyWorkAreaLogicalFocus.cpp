/*
 * Builds the logical focus for a WorkArea from the Desktop's identity and the two generations read
 * at the call, stores it and hands it back.
 */
#include "CorvaneCore/layout/EmptyWorkAreaLogicalFocus.hpp"

#include "CorvaneCore/layout/AutomaticGeometryAuthority.hpp"
#include "CorvaneCore/layout/ConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"

namespace corvane {

// The caller must know that the WorkArea is empty, as nothing here checks it.
LogicalWorkAreaFocus focusEmptyWorkAreaLogically(LogicalWorkAreaFocusStore& logicalFocus, const DesktopProfile& profile, std::int64_t workAreaID,
                                                 const LayoutModelCollaborators& collaborators) {
    // If the Space generation moves from 4 to 5 later, this focus still carries 4.
    const LogicalWorkAreaFocus focus{.nativeSpaceID = profile.nativeSpaceID(),
                                     .displayIdentifier = profile.displayIdentifier(),
                                     .workAreaID = workAreaID,
                                     .spaceGeneration = collaborators.desktopShortcutAuthority->generation(),
                                     .geometryGeneration = collaborators.geometryGate.systemLayoutGeneration()};
    logicalFocus.set(focus);
    // The local value, not a fresh read of the store.
    return focus;
}

}  // namespace corvane
