#pragma once

// The value records that carry what the overlays should show from the model
// side to the overlay scene: a Desktop's presentation snapshot, the content
// built from it, a verified focus highlight, a focus transition's
// provisional highlight, the render snapshot the views draw and the stack
// bar's records. None holds a live model object, so they are made on the
// model queue and read on the main thread without locking. Frames are in
// the window system's screen coordinates (origin bottom-left), in points.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CorvaneCore/commands/StackHUDItem.hpp"
#include "CorvaneCore/commands/StackHUDMoveRequest.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/model/SharedImmutableList.hpp"
#include "CorvaneCore/model/WorkAreaRestorationState.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

// One window of a stack as the overlays show it.
struct OverlayStackItem {
    Uuid trackingID{};
    std::int32_t pid = 0;
    std::string bundleIdentifier;
    std::string appName;
    std::string title;
    friend bool operator==(const OverlayStackItem&, const OverlayStackItem&) = default;
};

// The presentation-relevant state of one Desktop's active layer.
struct WorkspacePresentationSnapshot {
    struct WorkAreaState {
        using WindowState = OverlayStackItem;

        std::int64_t id = 0;
        Rect frame{};
        // The stack, in stack order.
        std::vector<WindowState> windows;
        std::int64_t focusedIndex = 0;
        // Indices into `windows` the overlay may show.
        std::vector<std::int64_t> visibleWindowIndices;
        WorkAreaRestorationState restorationState = WorkAreaRestorationState::none;
        friend bool operator==(const WorkAreaState&, const WorkAreaState&) = default;
    };

    std::vector<WorkAreaState> workAreas;
    std::int64_t selectedWorkAreaID = 0;
    // Closure work forbids showing an unverified active WorkArea as focused.
    bool suppressesUnverifiedActiveFocus = false;
    std::optional<std::string> activeLayerName;
    std::int64_t layerCount = 0;
    // Window numbers of the Desktop's managed windows.
    std::set<std::int64_t> managedWindowIDs;
    friend bool operator==(const WorkspacePresentationSnapshot&, const WorkspacePresentationSnapshot&) = default;
};

struct OverlayWorkAreaContent {
    std::int64_t id = 0;
    Rect frame{};
    bool hasPresentableWindows = false;
    // The model's stack holds no window at all.
    bool isModelEmpty = true;
    // The visible windows, in stack order.
    std::vector<OverlayStackItem> stackItems;
    // The focused window, when it is visible.
    std::optional<Uuid> focusedTrackingID;
    friend bool operator==(const OverlayWorkAreaContent&, const OverlayWorkAreaContent&) = default;
};

// The workspace as the overlay sees it: WorkAreas by ascending id, never
// empty when the builder made it.
struct WorkspaceOverlayContent {
    std::int64_t selectedWorkAreaID = 0;
    std::vector<OverlayWorkAreaContent> workAreas;
    std::optional<std::string> activeLayerName;
    // At least 1.
    std::int64_t layerCount = 1;
    std::set<std::int64_t> managedWindowIDs;
    friend bool operator==(const WorkspaceOverlayContent&, const WorkspaceOverlayContent&) = default;
};

// A verified focus highlight. Made only by `make`, which guarantees that the
// active WorkArea is one of the content's and that an override names one of
// its stack items.
class FocusOverlayContent {
public:
    static std::optional<FocusOverlayContent> make(WorkspaceOverlayContent workspace, std::int64_t activeWorkAreaID,
                                                   std::optional<Uuid> activeStackTrackingIDOverride);

    const WorkspaceOverlayContent& workspace() const { return workspace_; }
    std::int64_t activeWorkAreaID() const { return activeWorkAreaID_; }
    const std::optional<Uuid>& activeStackTrackingIDOverride() const { return activeStackTrackingIDOverride_; }
    friend bool operator==(const FocusOverlayContent&, const FocusOverlayContent&) = default;

private:
    FocusOverlayContent(WorkspaceOverlayContent workspace, std::int64_t activeWorkAreaID, std::optional<Uuid> override)
        : workspace_(std::move(workspace)), activeWorkAreaID_(activeWorkAreaID), activeStackTrackingIDOverride_(override) {}

    WorkspaceOverlayContent workspace_;
    std::int64_t activeWorkAreaID_;
    std::optional<Uuid> activeStackTrackingIDOverride_;
};

// The two cases of where a provisional highlight points.
struct FocusVisualIntentLightBarTarget {
    std::int64_t workAreaID = 0;
    friend bool operator==(const FocusVisualIntentLightBarTarget&, const FocusVisualIntentLightBarTarget&) = default;
};
struct FocusVisualIntentStackHUDTarget {
    std::int64_t workAreaID = 0;
    Uuid trackingID{};
    friend bool operator==(const FocusVisualIntentStackHUDTarget&, const FocusVisualIntentStackHUDTarget&) = default;
};

// Where a provisional highlight points: a WorkArea's light bar, or one
// window's chip in its stack bar.
struct FocusVisualIntentTarget {
    using WorkAreaLightBar = FocusVisualIntentLightBarTarget;
    using StackHUD = FocusVisualIntentStackHUDTarget;

    std::variant<WorkAreaLightBar, StackHUD> value;

    std::int64_t workAreaID() const;
    // The case name and its labelled values, as traces show it.
    std::string description() const;
    friend bool operator==(const FocusVisualIntentTarget&, const FocusVisualIntentTarget&) = default;
};

// A focus transition's provisional highlight, shown before its focus is
// verified. An empty profile id makes it unusable.
struct FocusVisualIntent {
    FocusTransitionPresentationAuthority authority{};
    std::string profileID;
    WorkspaceOverlayContent workspace;
    FocusVisualIntentTarget target{};
    friend bool operator==(const FocusVisualIntent&, const FocusVisualIntent&) = default;
};

// The stack bar of one WorkArea; its frame is the WorkArea's. The overlay
// scene, the host and the bar each keep the state they were given: the
// items, one per window of the stack, are held once by all of them.
struct StackHUDState {
    std::int64_t workAreaID = 0;
    Rect frame{};
    SharedImmutableList<StackHUDItem> items;
    friend bool operator==(const StackHUDState&, const StackHUDState&) = default;
};

struct OverlayRenderWorkArea {
    // The user-facing number, filled only where drag destinations are listed.
    std::optional<std::int64_t> displayNumber;
    std::int64_t id = 0;
    Rect frame{};
    bool hasPresentableWindows = false;
    bool isModelEmpty = true;
    friend bool operator==(const OverlayRenderWorkArea&, const OverlayRenderWorkArea&) = default;
};

// Everything an overlay view needs to draw one Desktop.
struct OverlayRenderSnapshot {
    std::int64_t selectedWorkAreaID = 0;
    std::optional<std::int64_t> verifiedActiveWorkAreaID;
    std::optional<std::int64_t> indicatorWorkAreaID;
    std::optional<StackHUDState> stackBar;
    std::vector<OverlayRenderWorkArea> workAreas;
    std::optional<std::string> activeLayerName;
    std::int64_t layerCount = 1;

    // The caption naming the active layer: only with two layers or more and
    // a name that is not blank, trimmed.
    std::optional<std::string> layerLabel() const;
    friend bool operator==(const OverlayRenderSnapshot&, const OverlayRenderSnapshot&) = default;
};

// One press-and-drag on a stack bar chip.
struct StackHUDDragContext {
    std::vector<Uuid> expectedOrder;
    StackHUDItem item;
    std::int64_t sourceWorkAreaID = 0;
    Rect sourceFrame{};
    std::vector<OverlayRenderWorkArea> destinations;
    std::vector<Rect> excludedFrames;
    friend bool operator==(const StackHUDDragContext&, const StackHUDDragContext&) = default;
};

// Set after a wake or a session becoming active: the next presentation with
// a stack bar reveals it whatever the reveal policy says.
struct StackHUDRevealLifecycle {
    bool requiresReveal = false;
    friend bool operator==(const StackHUDRevealLifecycle&, const StackHUDRevealLifecycle&) = default;
};

struct StackHUDRevealPolicy {
    // Whether the new bar opens with its animation: a new bar, another
    // WorkArea, another active window or the same windows reordered. Titles,
    // names and frames never count; a window coming or going does not.
    static bool shouldReveal(const std::optional<StackHUDState>& previous, const std::optional<StackHUDState>& current);
};

}  // namespace corvane
