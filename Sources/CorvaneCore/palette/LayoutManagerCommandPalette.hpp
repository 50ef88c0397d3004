#pragma once

// What the command palette reads of the model: the capture taken when it
// opens (the Desktop it acts on, its WorkAreas, layers and focused window,
// the layouts and the Desktop's management mode) and the re-validation of
// the captured session before a command that depends on it. The palette
// prefers the WorkArea holding the logical keyboard focus, which may be
// empty, over the selected Space's focused WorkArea.
//
// The model-queue operations run on "corvane.layout"; the capture enters it
// once per part, so it must not be called from there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/navigation/VisibleWorkAreaNavigation.hpp"
#include "CorvaneCore/palette/CommandPaletteSnapshot.hpp"
#include "CorvaneCore/model/NativeSpaceInfo.hpp"

namespace corvane {

class DesktopProfile;
class DispatchQueue;
class LayoutModelAccess;
class ManagedWindow;
class WorkspacePresentationSnapshots;
struct NativeSpaceSnapshot;

class LayoutManagerCommandPalette : public std::enable_shared_from_this<LayoutManagerCommandPalette> {
public:
    struct Services {
        // Held weakly: the palette must not keep the model alive.
        std::weak_ptr<LayoutModelAccess> layoutManager;
        // What the overlay would show of a Desktop: the WorkArea frames.
        std::shared_ptr<const WorkspacePresentationSnapshots> presentationSnapshots;
        // Every WorkArea on screen across the displays, for directional
        // navigation from the palette; absent: no navigation snapshot.
        std::function<std::vector<VisibleWorkAreaNavigationCandidate>(const NativeSpaceSnapshot&)> visibleWorkAreaCandidates{};
    };

    struct LogicalFocusTarget {
        std::shared_ptr<DesktopProfile> profile;
        std::int64_t workAreaID = 0;
    };

    explicit LayoutManagerCommandPalette(Services services);

    // Any thread: the capture runs on a user-interactive concurrent queue,
    // which also calls the completion (not at all once this is gone). Built
    // with std::make_shared.
    void commandPaletteCaptureAsync(std::function<void(CommandPaletteCapture)> completion);
    // Never on the model queue: six separate hops onto it.
    CommandPaletteCapture commandPaletteCapture();
    // The window the palette acts on; none when the system reports none.
    std::shared_ptr<ManagedWindow> commandPaletteFocusedWindow() const;
    // Model queue: throws CommandPaletteSessionError (the first check that
    // fails) or DesktopProfileError when no Desktop can be resolved at all.
    void validateCommandPaletteSession(const CommandPaletteSessionContext& context, bool requiresActiveWorkArea, bool requiresFocusedWindow) const;

    // Model queue.
    std::optional<LogicalFocusTarget> commandPaletteLogicalFocusTarget() const;
    std::optional<NativeSpaceInfo> commandPaletteTargetSpaceInfoOnModelQueue() const;
    std::optional<std::string> commandPaletteTargetDisplayIdentifier() const;
    DesktopManagementSnapshot commandPaletteDesktopManagementSnapshot(const std::optional<std::string>& nativeSpaceID) const;
    std::optional<CommandPaletteWorkspaceSnapshot> commandPaletteWorkspaceSnapshot() const;

private:
    LayoutModelAccess& model() const;
    std::optional<NativeSpaceInfo> targetSpace(const std::optional<LogicalFocusTarget>& target) const;
    // The logical-focus target's profile, else the selected Space's (made
    // when it is new); none without either.
    std::shared_ptr<DesktopProfile> paletteProfile(const std::optional<LogicalFocusTarget>& target) const;
    // The focus target's WorkArea, else the selected one unless the focused
    // window's WorkArea takes over (never from an empty selected WorkArea).
    std::int64_t activeWorkAreaID(const std::optional<LogicalFocusTarget>& target, const DesktopProfile& profile,
                                  const std::optional<std::int64_t>& focusedWorkAreaID) const;

    Services services_;
    std::shared_ptr<DispatchQueue> captureQueue_;
};

}  // namespace corvane
