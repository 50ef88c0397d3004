// Which WorkArea of the active layer a window already on screen sits in,
// from geometry and window-server evidence rather than an enrollment
// intent. Only reads; callers commit.

#include "CorvaneCore/enrollment/ActiveWorkAreasByID.hpp"
#include "CorvaneCore/enrollment/LayoutManagerEnrollment.hpp"
#include "CorvaneCore/enrollment/WindowPlacementMemoryLayoutOperations.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/layout/LayoutModelCollaborators.hpp"
#include "CorvaneCore/layout/LayoutModelServices.hpp"
#include "CorvaneCore/model/AutomaticWindowKey.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"

namespace corvane {

namespace {

constexpr double kSpatialFrameTolerance = 18.0;
constexpr double kSpatialDisplayShare = 0.2;

}  // namespace

std::shared_ptr<WorkArea> LayoutManagerEnrollment::spatialDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile,
                                                                    const Snapshots& snapshots, const std::optional<Rect>& observedFrame) const {
    if (!observedFrame) return nullptr;
    const auto workAreas = activeWorkAreasByID(profile);
    if (collaborators_.configuration.canonicalIdentityEnabled) {
        const auto identity = window->nativeWindowIdentity();
        if (!identity) return nullptr;
        const DebugWindowSnapshot* match = nullptr;
        for (const auto& row : snapshots) {
            if (row.ownerPID != identity->process.pid || row.windowID != identity->windowID || row.layer != 0) continue;
            if (match) return nullptr;  // two rows: ambiguous
            match = &row;
        }
        if (!match || !LayoutModelAccess::approximatelySameFrame(*observedFrame, match->bounds.rect(), kSpatialFrameTolerance)) return nullptr;
        return model_.workArea(match->bounds.rect(), workAreas, profile.displayIdentifier());
    }
    // The first row that agrees and lies on the display decides; the choice
    // is made for the observed frame, even when it finds no WorkArea.
    if (!DebugWindows::hasVisibleFrameMatch(*window, *observedFrame, snapshots, displayFrame(profile), kSpatialFrameTolerance, kSpatialDisplayShare)) {
        return nullptr;
    }
    return model_.workArea(*observedFrame, workAreas, profile.displayIdentifier());
}

std::shared_ptr<WorkArea> LayoutManagerEnrollment::spatialRecoveryDestinationWorkArea(const std::shared_ptr<ManagedWindow>& window,
                                                                            const DesktopProfile& profile, const Snapshots& snapshots,
                                                                            const std::optional<Rect>& observedFrame) const {
    const auto windowID = window->windowID();
    const bool savedPlaceFirst =
        !profile.isInitialized() || (windowID && isInitializationRecoveryWindow(AutomaticWindowKey{window->pid(), windowID}, profile));
    if (savedPlaceFirst && enrollmentServices_.placementMemory) {
        if (auto saved = enrollmentServices_.placementMemory->savedPlacementWorkArea(*window, profile, nullptr)) return saved;
    }
    return spatialDestinationWorkArea(window, profile, snapshots, observedFrame);
}

}  // namespace corvane
