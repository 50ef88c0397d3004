#pragma once

// The authority behind a visible accepted-focus presentation: the proven
// target, the profile revision it was made at, what it claims, who owns the
// right to present, and the focus presentation receipt it was made for.

#include "CorvaneCore/focus/VisibleTargetPresentationClaim.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/WorkspaceProfileRevision.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

struct VisibleTargetPresentationAuthority {
    // Fresh for every authority.
    Uuid id{};
    VisibleDesktopTargetEvidence target{};
    WorkspaceProfileRevision profileRevision{};
    VisibleTargetPresentationClaim claim;
    VisibleTargetPresentationOwner owner;
    Uuid focusReceiptID{};

    friend bool operator==(const VisibleTargetPresentationAuthority&, const VisibleTargetPresentationAuthority&) = default;
};

}  // namespace corvane
