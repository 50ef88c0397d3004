// Before a palette command that depends on them, the facts its session
// captured are derived afresh from the live model, so a command never acts
// on a Desktop, layer, window or WorkArea the user no longer sees.

#include "CorvaneCore/palette/LayoutManagerCommandPalette.hpp"

#include <vector>

#include "CorvaneCore/enrollment/FocusedWindowLocating.hpp"
#include "CorvaneCore/focus/LayoutManagerFocusLocation.hpp"
#include "CorvaneCore/layout/LayoutModelAccess.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane {

void LayoutManagerCommandPalette::validateCommandPaletteSession(const CommandPaletteSessionContext& context, bool requiresActiveWorkArea,
                                                                bool requiresFocusedWindow) const {
    LayoutModelAccess& layout = model();
    const auto target = commandPaletteLogicalFocusTarget();
    const auto profile = paletteProfile(target);
    if (!profile) throw DesktopProfileError::unknownCurrentDesktopProfile(0);
    if (profile->nativeSpaceID() != context.nativeSpaceID) throw CommandPaletteSessionError::desktopChanged();
    if (context.activeLayerID && *context.activeLayerID != profile->activeLayerID()) throw CommandPaletteSessionError::activeLayerChanged();

    const std::vector<DebugWindowSnapshot> windowList = layout.currentSnapshots();
    const auto focused = commandPaletteFocusedWindow();
    if (requiresFocusedWindow) {
        const auto identity = focused ? focused->nativeWindowIdentity() : std::nullopt;
        if (!context.focusedWindowIdentity || !identity || *identity != *context.focusedWindowIdentity) {
            throw CommandPaletteSessionError::focusedWindowChanged();
        }
    }
    if (requiresActiveWorkArea) {
        const auto location = focused ? layout.focusLocation().workAreaLocation(*focused, *profile, windowList) : std::nullopt;
        const std::int64_t active = activeWorkAreaID(target, *profile, location ? std::optional(location->workAreaID) : std::nullopt);
        if (active != context.activeWorkAreaID) throw CommandPaletteSessionError::activeWorkAreaChanged();
    }
}

}  // namespace corvane
