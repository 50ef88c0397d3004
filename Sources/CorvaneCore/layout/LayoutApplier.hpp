#pragma once

// Turns a WorkArea's ratios into a window frame on its display, in the
// Accessibility (top-left) and the AppKit (bottom-left) coordinate systems,
// and moves the windows of one WorkArea's stack into that frame. It decides
// which stack windows can be acted on now (manageable and on the current
// Desktop), which one is the stack's front window and in which order they
// are written; each window is written on its own, so one refusal does not
// stop the others.
//
// The applier holds no mutable state and takes no lock: frame writes are
// serialised by the frame-effect boundary, and callers run it on the model
// queue or inside their own transaction.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/layout/AppearanceSettings.hpp"
#include "CorvaneCore/layout/LayoutApplicationReport.hpp"
#include "CorvaneCore/model/DisplayGeometry.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/WorkArea.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class AccessibilityWindowController;
class WindowFrameEffectBoundary;

class LayoutApplier {
public:
    using Windows = std::vector<std::shared_ptr<ManagedWindow>>;
    using Snapshots = std::vector<DebugWindowSnapshot>;
    using SnapshotsProvider = std::function<Snapshots()>;
    using AppearanceSettingsProvider = std::function<AppearanceSettings()>;
    // The main display's bounds, for a system without any screen geometry.
    using MainDisplayBoundsProvider = std::function<Rect()>;
    // Runs one frame write handed to it, inside the caller's gate or
    // transaction; what it throws counts as the write's failure.
    using EffectRunner = std::function<void(const std::function<void()>& write)>;
    // Throws when the caller's lease on the Desktop is gone.
    using LeaseValidator = std::function<void()>;

    struct Collaborators {
        AccessibilityWindowController& accessibility;
        WindowFrameEffectBoundary& frameEffects;
        SnapshotsProvider snapshotsProvider;
        const DisplayGeometryProviding& displayGeometryProvider;
        AppearanceSettingsProvider appearanceSettingsProvider;
        MainDisplayBoundsProvider mainDisplayBounds;
    };

    // The arguments of one application to a WorkArea; every one is optional.
    struct Application {
        // A window that must count as the stack's front window.
        std::shared_ptr<ManagedWindow> forcingCurrentWindow{};
        // The windows used to judge visibility; default the stack itself.
        std::optional<Windows> visibilityCandidates{};
        std::optional<std::string> displayIdentifier{};
        std::optional<FocusTransitionID> transactionID{};
        // Windows left out of the order, uncounted.
        std::function<bool(const std::shared_ptr<ManagedWindow>&)> shouldSkipWindow{};
        std::function<void(const std::shared_ptr<ManagedWindow>&)> onMoveSuccess{};
        EffectRunner executeEffect{};
        LeaseValidator validateSpaceLease{};
    };

    // The manageable stack indices and the index to present as the stack's
    // front window: the focused one when it is manageable, else the
    // preferred manageable one, else 0.
    struct StackWindowIndices {
        std::vector<int> indices;
        int presentedIndex = 0;
        friend bool operator==(const StackWindowIndices&, const StackWindowIndices&) = default;
    };

    // The gap is clamped to this many points at most.
    static constexpr int kMaximumWindowGap = 40;
    // A ratio edge within this distance of the display's edge is an outer edge.
    static constexpr double kOuterEdgeTolerance = 0.0001;

    explicit LayoutApplier(Collaborators collaborators);

    Rect accessibilityFrameForWorkArea(const WorkArea& workArea, const std::optional<std::string>& displayIdentifier) const;
    Rect appKitFrameForWorkArea(const WorkArea& workArea, const std::optional<std::string>& displayIdentifier) const;
    // The same within a given AppKit visible frame and window gap (clamped
    // to 0...40), for a Desktop that is only previewed.
    static Rect appKitFrameForWorkArea(const WorkArea& workArea, const Rect& appKitVisibleFrame, int windowGap);

    // Writes the frame to the actionable windows, the front window first,
    // then the others by ascending index. A write that fails becomes a
    // failure of the report; only a failing lease check throws, and then no
    // report is returned.
    LayoutApplicationReport applyBestEffort(const WorkArea& workArea, const Application& application) const;
    // Writes the frame to the front window only; errors are thrown.
    void applyActiveWindowOnly(const WorkArea& workArea, const Application& application) const;

    // Stack indices that are manageable and on the current Desktop, in
    // stack order; candidates default to the stack, snapshots to a fresh list.
    std::vector<int> currentDesktopWindowIndices(const WorkArea& workArea, const std::optional<Windows>& visibilityCandidates = std::nullopt,
                                                 const std::optional<Snapshots>& snapshots = std::nullopt) const;
    // The same against a list the caller holds, with its layer-0 rows already
    // indexed, for callers that ask of many WorkAreas against one list.
    std::vector<int> currentDesktopWindowIndices(const WorkArea& workArea, const Windows& visibilityCandidates, const Snapshots& snapshots,
                                                 const DebugWindows::ListedWindowRows& listed) const;
    // The same for a WorkArea's stack the caller already resolved.
    std::vector<int> currentDesktopStackIndices(const Windows& stack, const Windows& visibilityCandidates, const Snapshots& snapshots,
                                                const DebugWindows::ListedWindowRows& listed) const;
    // Whether the WorkArea has any such index: asks no window after the
    // first that counts.
    bool showsCurrentDesktopWindow(const WorkArea& workArea, const Windows& visibilityCandidates, const Snapshots& snapshots,
                                   const DebugWindows::ListedWindowRows& listed) const;
    // Candidates default to the window alone.
    bool isActionableOnCurrentDesktop(const std::shared_ptr<ManagedWindow>& window, const std::optional<Windows>& visibilityCandidates = std::nullopt,
                                      const std::optional<Snapshots>& snapshots = std::nullopt) const;
    // One entry per stack window, "pid=..,windowID=..,mismatch=..,
    // manageable=..,onScreen=..,current=..", joined by ";".
    std::string currentDesktopExclusionSummary(const WorkArea& workArea, const std::optional<Windows>& visibilityCandidates = std::nullopt,
                                               const std::optional<Snapshots>& snapshots = std::nullopt) const;
    // Reads the stack and changes nothing.
    StackWindowIndices stackWindowIndices(const WorkArea& workArea) const;

    Snapshots snapshots() const { return collaborators_.snapshotsProvider(); }

private:
    struct VisibleWindowPlan {
        std::vector<int> actionableIndices;
        std::optional<int> canonicalFrontIndex;
        std::optional<int> physicalFallbackIndex;

        std::optional<int> frontIndex() const { return canonicalFrontIndex ? canonicalFrontIndex : physicalFallbackIndex; }
    };

    int windowGap() const;
    Rect accessibilityVisibleFrame(const std::optional<std::string>& displayIdentifier) const;
    Rect appKitVisibleFrame(const std::optional<std::string>& displayIdentifier) const;

    VisibleWindowPlan prepareVisibleWindowPlan(const WorkArea& workArea, const Windows& stack, const Application& application) const;
    std::optional<int> forcedWindowIndex(const Windows& stack, const ManagedWindow& forced) const;
    std::vector<WindowVisibilityCandidate> framedCandidates(const Windows& windows) const;
    // The same test over rows and candidates the caller already holds, so a
    // WorkArea's indices copy neither per window.
    bool isActionableAmong(const ManagedWindow& window, const Windows& candidates, const Snapshots& rows) const;
    bool isOnCurrentDesktopStackWindow(ManagedWindow& window, const Windows& candidates, const Snapshots& rows,
                                       const DebugWindows::ListedWindowRows& listed) const;
    void write(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const Application& application) const;

    Collaborators collaborators_;
};

}  // namespace corvane
