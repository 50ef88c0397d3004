#pragma once

// One visible Desktop's active layer with at least one empty WorkArea, as
// the background overlay behind application windows draws it.

#include <cstdint>
#include <functional>
#include <set>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"

namespace corvane {

struct VisibleEmptyWorkAreaPresentation {
    OverlayRenderSnapshot render{};
    // Window-server numbers of the Desktop's managed windows; the full-screen
    // cover test ignores them.
    std::set<std::int64_t> managedWindowIDs;
    // True while the presentation still describes the visible Desktop at the
    // model revision it was built from. Safe to call from any thread.
    std::function<bool()> isCurrent;
};

}  // namespace corvane
