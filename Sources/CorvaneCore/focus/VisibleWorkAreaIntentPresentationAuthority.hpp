#pragma once

// The authority behind a focus-visual intent: the indicator moving to a
// WorkArea of a proven visible Desktop before the focus of the transition
// that owns it is verified.

#include <cstdint>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"

namespace corvane {

struct VisibleWorkAreaIntentPresentationAuthority {
    VisibleDesktopTargetEvidence target{};
    FocusTransitionPresentationAuthority transition{};
    WorkspaceProfileRevision profileRevision{};
    std::int64_t workAreaID = 0;

    friend bool operator==(const VisibleWorkAreaIntentPresentationAuthority&, const VisibleWorkAreaIntentPresentationAuthority&) = default;
};

}  // namespace corvane
