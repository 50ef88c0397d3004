#pragma once

// What a WorkArea resize or edit session remembers of the Desktop it
// opened on: the layout it started from and the preview shown now, the
// WorkArea being edited, where the Desktop's visible frame lies and the
// window gap, and the undo lease the session's changes must hold.

#include <cstdint>
#include <optional>
#include <string>

#include "CorvaneCore/layout/ExplicitUndoOperation.hpp"
#include "CorvaneCore/model/DesktopProfileLayoutState.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

struct ExplicitWorkAreaResizeMemento {
    // The Desktop's management key.
    std::string nativeSpaceID;
    std::int64_t activeWorkAreaID = 0;
    std::optional<std::int64_t> editWorkAreaID{};
    DesktopProfileLayoutState originalLayoutState{};
    std::optional<DesktopProfileLayoutState> previewLayoutState{};
    // The display's visible frame in AppKit coordinates.
    Rect appKitVisibleFrame{};
    int windowGap = 0;
    ExplicitUndoTransactionLease targetLease{};
};

}  // namespace corvane
