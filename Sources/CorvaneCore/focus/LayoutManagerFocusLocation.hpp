#pragma once

// Where a window sits in the active layer's stacks, and which front windows
// of the other WorkAreas must be raised again after a focus change so every
// WorkArea keeps showing its own front window. Reads only; the one model
// change is the metadata refresh of a resolved focused window. On the model
// queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/layout/ActiveLayerFocusLocation.hpp"
#include "CorvaneCore/focus/FrontWindowRestorer.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class DesktopProfile;
class LayoutModelAccess;
class ManagedWindow;
class WorkArea;
enum class WindowFocusRestoration;
struct LayoutModelCollaborators;
struct VisibleSnapshotResolution;

class LayoutManagerFocusLocation : public ActiveLayerFocusLocation {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using Snapshots = std::vector<DebugWindowSnapshot>;

    explicit LayoutManagerFocusLocation(LayoutModelAccess& model);

    // The WorkArea of the active layer whose stack holds the window, with
    // its index; none for windows of other layers or unassigned ones.
    std::optional<FocusedWindowLocation> workAreaLocation(const ManagedWindow& window, const DesktopProfile& profile, const Snapshots& snapshots) const;
    // The tracked window the focused window is (its metadata refreshed).
    std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile);
    // The focused wrapper itself, unless closure work withholds its focus.
    std::optional<FocusedWindowLocation> observedFocusedWindowLocation(const DesktopProfile& profile, const Snapshots& snapshots) override;
    // Whose withholding counts: the closure's as it stands, or as a user
    // command bound now would find it (a read ahead of the command).
    enum class ClosureWithholding { asItStands, onceIntentIsKnown };
    std::optional<FocusedWindowLocation> observedFocusedWindowLocation(const DesktopProfile& profile, const Snapshots& snapshots,
                                                                       ClosureWithholding withholding);
    // The window the model itself would give focus to on this Desktop.
    std::shared_ptr<ManagedWindow> savedFocusTarget(const DesktopProfile& profile) const;
    bool targetFrontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) const;
    // False only when the window provably stands in front of every other
    // visible window of its WorkArea.
    bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const WorkArea& workArea, const std::vector<int>& visibleIndices,
                                     const Snapshots& snapshots) const;
    // The same against the WorkArea's stack the caller already resolved.
    bool frontWindowNeedsRestoration(const std::shared_ptr<ManagedWindow>& window, const Windows& stack, const std::vector<int>& visibleIndices,
                                     const Snapshots& snapshots) const override;
    // For every other WorkArea of the Desktop, in id order, the front window
    // to raise again after focusing the window.
    Windows frontWindowsToPreserve(const std::shared_ptr<ManagedWindow>& focusing, const DesktopProfile& profile, const Snapshots& snapshots,
                                   WindowFocusRestoration restoration, bool applicationActivationRequired) const;
    // The WorkArea holding the focused window when it is listed exactly once
    // yet tracked by no stack: its front is not raised over that window.
    std::optional<std::int64_t> untrackedFocusedWindowWorkAreaID(const DesktopProfile& profile, const Snapshots& snapshots) const;
    bool backLayerWindowCovers(const std::shared_ptr<ManagedWindow>& window, const DesktopProfile& profile, const Snapshots& snapshots) const;
    const FrontWindowRestorer& frontWindowRestorer() const;
    bool isSameLocatedWindow(const ManagedWindow& entry, const ManagedWindow& window) const override;
    // How far resolving a focused wrapper may go: a unique native identity
    // only, or else the window identity cohort rules.
    enum class TrackedWindowResolutionPolicy { exactIdentityOnly, cohortFallback };
    // The tracked window a freshly read focused wrapper stands for, or none.
    std::shared_ptr<ManagedWindow> resolvedTrackedWindow(const std::shared_ptr<ManagedWindow>& observed, const DesktopProfile& profile,
                                                         const Snapshots& snapshots, bool refreshMetadata, TrackedWindowResolutionPolicy policy);
    TrackedWindowResolutionPolicy trackedWindowResolutionPolicy() const;

private:
    std::optional<VisibleSnapshotResolution> snapshotRow(const std::shared_ptr<ManagedWindow>& window, const Snapshots& snapshots) const;
    std::vector<int> visibleIndices(const WorkArea& workArea, const Windows& visibilityCandidates, const Snapshots& snapshots) const;

    LayoutModelAccess& model_;
    const LayoutModelCollaborators& collaborators_;
    FrontWindowRestorer frontWindowRestorer_;
};

}  // namespace corvane
