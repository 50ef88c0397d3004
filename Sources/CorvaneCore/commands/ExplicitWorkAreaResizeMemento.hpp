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
    // The session edits the whole layout (select, split, merge, remove)
    // rather than resizing the one WorkArea it began on.
    bool editingLayout = false;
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
    // The undo step a commit installs, captured before any change, and what
    // the undo slot held when the session began (put back by a cancel).
    std::optional<ExplicitUndoOperation> resizeUndo{};
    std::optional<ExplicitUndoOperation> previousUndo{};
};

}  // namespace corvane
