#pragma once

// What a facet of the window model reaches of the layout engine: the shared
// model it was built with (the model queue and runtime, the Desktop profiles
// and their stores, the commit arbitration, the frame-effect boundary, the
// presentation side) and the engine's own answers. A facet holds this and
// the interfaces of the other subsystems it calls, never the whole manager,
// so a change to one concern rebuilds that concern's files and the engine's.
//
// The layout manager implements it and owns every facet: a reference taken
// at construction stays valid for the facet's life. Work a facet queues
// holds the engine weakly and ends when it is gone.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/EffectiveManagementAvailability.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class DesktopProfile;
class DisplayGeometryProviding;
class CapturedWindowFrames;
class LayoutApplier;
class LayoutManagerLayers;
class LayoutManagerPlacementMemory;
class WindowEnrollmentController;
class WindowSpaceMembershipProviding;
class WorkArea;
enum class WorkspaceEventKind;
struct ExplicitWorkspaceOperationCapability;
struct LayoutModelCollaborators;
struct NativeWindowIdentity;
struct WindowClosureFocusBaselineSnapshot;

class LayoutModelAccess {
public:
    virtual ~LayoutModelAccess() = default;

    virtual const LayoutModelCollaborators& collaborators() const = 0;
    // For work queued for later: it runs only while the engine lives.
    virtual std::weak_ptr<LayoutModelAccess> weakModelAccess() = 0;

    // The other facets, for a facet that asks one of them.
    virtual LayoutManagerPlacementMemory& placementMemory() const = 0;
    virtual LayoutManagerLayers& layers() const = 0;

    // The model's own components.
    virtual const LayoutApplier& layoutApplier() const = 0;
    virtual WindowEnrollmentController& enrollmentController() const = 0;
    virtual std::shared_ptr<DisplayGeometryProviding> displayGeometryProvider() const = 0;
    // The window list as the applier reads it now.
    virtual std::vector<DebugWindowSnapshot> currentSnapshots() const = 0;

    // The system's Spaces, read afresh.
    virtual std::optional<NativeSpaceInfo> selectedSpace() const = 0;
    virtual NativeSpaceSnapshot spaceSnapshot() const = 0;

    // Management availability of the active Space, read afresh from its
    // owners; callers keep the lease and re-validate it before they commit.
    virtual EffectiveManagementAvailability effectiveManagementAvailability(
        const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const = 0;
    virtual EffectiveManagementAvailability effectiveManagementAvailability(
        const NativeSpaceInfo& info, const std::optional<std::string>& ignoringSafetyPauseSource = std::nullopt,
        const std::optional<DesktopManagementLease>& desktopResumeLease = std::nullopt) const = 0;

    // Asks the installed handler for an automatic update: from outside the
    // model queue, and from a block running on it.
    virtual void requestAutomaticUpdate(WorkspaceEventKind eventKind) = 0;
    virtual void requestAutomaticUpdateFromModelQueue(WorkspaceEventKind eventKind) = 0;

    // The WorkArea whose frame holds the frame's centre; otherwise the one
    // it overlaps most, none when nothing overlaps or the two largest
    // overlaps are equal.
    virtual std::shared_ptr<WorkArea> workArea(const Rect& frame, const std::vector<std::shared_ptr<WorkArea>>& workAreas,
                                               const std::optional<std::string>& displayIdentifier) const = 0;
    // After a published change: the fronts of the shown Desktops' stacks are
    // raised once the model queue is free.
    virtual void scheduleWorkAreaFrontRaise() = 0;

    // Geometry transitions: whether an explicit operation's capability is
    // still the current one, and the committed focus baseline of a Desktop
    // (none without a focused window).
    virtual bool explicitOperationIsCurrent(const ExplicitWorkspaceOperationCapability& capability) const = 0;
    virtual std::optional<WindowClosureFocusBaselineSnapshot> committedFocusBaseline(const DesktopProfile& profile) const = 0;
    // Writes captured frames back, logging each failure; never throws.
    virtual void restoreFrames(const CapturedWindowFrames& frames, const std::string& context, const std::set<Uuid>& excluding) const = 0;
    // Window-rule marks: a window whose rule asks it to follow its layer
    // (taken when `removing`), and whether any such mark is still live.
    virtual bool hasPendingRuleLayerFollow(const NativeWindowIdentity& identity, bool removing) = 0;
    virtual bool hasLivePendingRuleLayerFollows() = 0;

    // Still on the manager, for the facets that call it:
    //
    // The Spaces a window-server window belongs to, from the enrollment
    // services; absent when they cannot be asked.
    virtual const std::shared_ptr<const WindowSpaceMembershipProviding>& windowSpaceMembershipProvider() const = 0;
};

}  // namespace corvane
