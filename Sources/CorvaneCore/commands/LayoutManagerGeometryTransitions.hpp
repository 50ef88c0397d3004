#pragma once

// Geometry transitions, on the model queue: a Desktop switched to a new set
// of WorkAreas (another layout, a resized WorkArea, the outcome of resize
// mode) as one explicit transaction of the explicit commands.

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class CapturedWindowFrames;
class DesktopProfile;
class LayoutModelAccess;
struct DesktopProfileLayoutState;
struct ExplicitUndoTransactionLease;
struct ExplicitWorkspaceOperationCapability;
struct LayoutApplicationReport;
struct LayoutModelCollaborators;
struct WindowClosureAutomaticEffectLease;
struct WindowClosureExplicitCompensationLease;
template <class T>
struct WorkspaceAutomaticCommitResult;

class LayoutManagerGeometryTransitions {
public:
    explicit LayoutManagerGeometryTransitions(LayoutModelAccess& model);

    // Moves every window of the Desktop to the new layout's frames, then
    // commits the layout and saves the Desktop's layers, all or nothing.
    // With a visible-profile lease (the caller's undo capture lease) the
    // transition holds only while it is current; on a Desktop that is not
    // the selected Space the frames are written a second time after 0.1 s.
    LayoutApplicationReport setGeometryTransitionTransactionally(const DesktopProfileLayoutState& state, const std::shared_ptr<DesktopProfile>& profile,
                                                                 const ExplicitWorkspaceOperationCapability& capability, bool requiresCompleteApplication,
                                                                 const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease);
    void resynchronizeCanonicalRecordsIgnoringErrors();
    // Throws activeSpaceChangedDuringObservation unless the lease names the
    // Desktop and is current, or, without one, the Desktop is the active Space.
    void validateGeometryTransitionLease(const DesktopProfile& profile, const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease) const;
    // The settle wait of a geometry transition; a runtime wait unless replaced.
    using StabilizationWaiter = std::function<void(double seconds)>;
    void setVisibleProfileLayoutStabilizationWaiter(StabilizationWaiter waiter);

private:
    using LeaseValidator = std::function<void()>;
    void waitForVisibleProfileLayoutStabilization(double seconds);
    // Throws the synchronisation error or the invariant violations.
    void synchronizeCanonicalRecordsOfLoadedProfiles();
    WorkspaceAutomaticCommitResult<std::monostate> commitGeometryLayoutState(const std::shared_ptr<DesktopProfile>& profile,
                                                                            const DesktopProfileLayoutState& state);
    void rollBackGeometryTransition(const std::shared_ptr<DesktopProfile>& profile, const DesktopProfileLayoutState& previousState,
                                    const CapturedWindowFrames& frames, const ExplicitWorkspaceOperationCapability& capability,
                                    const std::optional<WindowClosureExplicitCompensationLease>& compensation,
                                    const std::optional<WindowClosureAutomaticEffectLease>& committedLease,
                                    const std::optional<ExplicitUndoTransactionLease>& visibleProfileLease);

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    StateLocked<StabilizationWaiter> stabilizationWaiter_{StabilizationWaiter{}, "layout-manager.stabilization-waiter"};
};

}  // namespace corvane
