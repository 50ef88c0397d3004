#pragma once

// Repairs a Desktop's tracked windows when the model drifted from reality:
// after a wake or a relaunch a wrapper may no longer name the window it was
// bound to, a window may be tracked twice (two wrappers of one window, or
// one wrapper filed in two places), and a wrapper may have lost or never
// learned its window number. It tells which window-server row a tracked
// window is, removes duplicate wrappers from a profile and commits the
// cleaned stacks, and reports the liveness of every tracked wrapper to the
// retirement coordinator first.
//
// One per process; keeps no state between calls. Every call comes from the
// model queue; wrappers are read and written under their own locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/identity/BoundRowIndex.hpp"
#include "CorvaneCore/identity/CanonicalWindowRegistry.hpp"
#include "CorvaneCore/identity/WindowIdentityEngine.hpp"
#include "CorvaneCore/identity/WindowRetirementObserving.hpp"
#include "CorvaneCore/identity/WorkspaceProjectionCommitting.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WindowIdentityConfidence.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/system/AccessibilityWindowReaders.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/WindowFrameAccessing.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// The window-server row a tracked window was found to be, and how sure.
struct VisibleSnapshotResolution {
    DebugWindowSnapshot snapshot;
    WindowIdentityConfidence confidence = WindowIdentityConfidence::none;

    friend bool operator==(const VisibleSnapshotResolution&, const VisibleSnapshotResolution&) = default;
};

class WindowIdentityReconciler {
public:
    // Refreshes one wrapper's window-server identity before it is compared.
    using CaptureIdentity = std::function<void(const std::shared_ptr<ManagedWindow>& window)>;

    // How far an Accessibility frame and a row may differ and still show the
    // same window when no identity engine decides.
    static constexpr double kVisibilityTolerance = 18;

    WindowIdentityReconciler(const AccessibilityWindowReaders& accessibility, std::shared_ptr<const WorkspaceProjectionCommitting> workspaceStateStore,
                             std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry, bool canonicalIdentityEnabled,
                             WindowRetirementObserving& windowRetirementCoordinator, const AppLog& log);

    bool canonicalIdentityEnabled() const { return canonicalIdentityEnabled_; }

    // The row of the window's process that is this window, or none; never
    // for a window whose window-number witnesses disagree.
    std::optional<VisibleSnapshotResolution> visibleSnapshotResolution(const std::shared_ptr<ManagedWindow>& window,
                                                                       const std::vector<DebugWindowSnapshot>& snapshots,
                                                                       const std::optional<Rect>& observedFrame) const;
    // The same answer, a bound window's row found in `boundRows` (made from
    // `snapshots`): for a caller that asks it of every window it holds.
    std::optional<VisibleSnapshotResolution> visibleSnapshotResolution(const std::shared_ptr<ManagedWindow>& window,
                                                                       const std::vector<DebugWindowSnapshot>& snapshots,
                                                                       const std::optional<Rect>& observedFrame, const BoundRowIndex& boundRows) const;

    // Whether `visibleSnapshotResolution` looks at the observed frame of the
    // window: never for one bound by its own number, so a caller need not
    // read it.
    static bool usesObservedFrame(const ManagedWindow& window);

    // Drops duplicate wrappers from the profile's active layer and commits
    // the cleaned projection; answers how many were dropped (0 when the
    // commit fails). Windows of the other layers are never dropped.
    int deduplicateTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision, const CaptureIdentity& captureIdentity) const;

    // Reports every tracked wrapper's liveness to the retirement coordinator,
    // then deduplicates.
    int reconcileTrackedWindows(const std::shared_ptr<DesktopProfile>& profile, bool publishesRevision, const CaptureIdentity& captureIdentity) const;

    // The identity refresh the layout manager hands to deduplication: a
    // wrapper whose binding no longer names a row of its process loses a
    // frame-matched binding (unless the canonical engine decides) and is
    // bound again when its current frame picks out one row strongly.
    CaptureIdentity identityCapture(std::vector<DebugWindowSnapshot> snapshots, WindowFrameAccessing& frames) const;

private:
    // Without an index, the rows are walked.
    std::optional<VisibleSnapshotResolution> visibleSnapshotResolution(const std::shared_ptr<ManagedWindow>& window,
                                                                       const std::vector<DebugWindowSnapshot>& snapshots,
                                                                       const std::optional<Rect>& observedFrame, const BoundRowIndex* boundRows) const;
    static std::optional<VisibleSnapshotResolution> boundRowResolution(const ManagedWindow& window, std::int64_t windowID,
                                                                       const std::vector<DebugWindowSnapshot>& snapshots, const BoundRowIndex* boundRows);
    WindowIdentityResolution canonicalResolution(const std::shared_ptr<ManagedWindow>& window, const std::vector<DebugWindowSnapshot>& snapshots,
                                                 const std::optional<Rect>& observedFrame) const;
    std::optional<VisibleSnapshotResolution> evidenceResolution(const ManagedWindow& window, const std::vector<DebugWindowSnapshot>& snapshots,
                                                                const std::optional<Rect>& observedFrame) const;
    std::vector<WindowRetirementObservation> observations(const DesktopProfile& profile) const;

    const AccessibilityWindowReaders* accessibility_;
    std::shared_ptr<const WorkspaceProjectionCommitting> workspaceStateStore_;
    std::shared_ptr<CanonicalWindowRegistry> canonicalRegistry_;
    bool canonicalIdentityEnabled_;
    WindowRetirementObserving* windowRetirementCoordinator_;
    WindowIdentityEngine identityEngine_{WindowIdentityGeometryPolicy::standard()};
    const AppLog* log_;
};

}  // namespace corvane
