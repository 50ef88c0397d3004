#pragma once

// Fills a Desktop's presentation snapshot from the model and the window
// server's list, on the model queue: the active layer's WorkAreas by
// ascending id with their frames, stacks, visible windows, focused window
// and restoration state, and the window numbers of the managed windows.
// Also the placeholder visibility token, which changes whenever what the
// Desktop's empty-WorkArea placeholders would show changes.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class ClosureFocusPresentationAuthority;
class DesktopProfile;
class LayoutApplier;
class ParkedFrontRestorationScheduling;

class WorkspacePresentationSnapshots {
public:
    using Snapshots = std::vector<DebugWindowSnapshot>;

    struct Collaborators {
        const LayoutApplier& layoutApplier;
        // Closure work in the Desktop forbids presenting unverified focus.
        const ClosureFocusPresentationAuthority& closureFocus;
        ParkedFrontRestorationScheduling& parkedFrontRestoration;
        // The layer switch has hidden that window.
        std::function<bool(const Uuid&)> isLayerHidden;
    };

    explicit WorkspacePresentationSnapshots(Collaborators collaborators) : collaborators_(std::move(collaborators)) {}

    // Without a suppression value the closure coordinator is asked. A
    // WorkArea whose only shown windows are parked by the layer switch
    // shows them, and the parked windows are asked back once per snapshot.
    WorkspacePresentationSnapshot snapshot(const DesktopProfile& profile, const Snapshots& snapshots, std::int64_t selectedWorkAreaID,
                                           std::optional<bool> suppressUnverifiedActiveFocus = std::nullopt) const;
    // Bound windows of every layer, active layer first, but for a window
    // the window server shows beyond its WorkArea: one in full screen or
    // maximised over its place hides what lies under it, as any other
    // application's window that fills the display does.
    static std::set<std::int64_t> managedWindowIDs(const DesktopProfile& profile, const Snapshots& snapshots, const LayoutApplier& layoutApplier);
    // The native Space id, the selected WorkArea and one entry per WorkArea
    // ("id:x:y:width:height:shows-a-window"), joined by "|".
    std::string placeholderVisibilityToken(const DesktopProfile& profile, const Snapshots& snapshots) const;

    // The shortest decimal that reads back as the same double, always with
    // a point and a digit after it, never an exponent ("0.5", "1.0").
    static std::string ratioText(double ratio);

private:
    Collaborators collaborators_;
};

}  // namespace corvane
