#pragma once

// The presentation side's own tests of a visible accepted focus, which
// presentation currency asks in turn: whether captured target evidence
// still holds, whether the owner of the right to present is still current,
// and whether the system's focused window is still that window on the
// target's Space. Each reads live state under its owners' locks and may be
// called from any thread.

#include "CorvaneCore/focus/VisibleTargetPresentationAuthority.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

namespace corvane {

class VisibleTargetPresentationChecks {
public:
    virtual ~VisibleTargetPresentationChecks() = default;

    virtual bool visibleDesktopTargetIsCurrent(const VisibleDesktopTargetEvidence& target) const = 0;
    virtual bool visibleTargetPresentationOwnerIsCurrent(const VisibleTargetPresentationAuthority& authority) const = 0;
    virtual bool physicalVisibleAcceptedFocusIsCurrent(const NativeWindowIdentity& nativeIdentity,
                                                       const VisibleDesktopTargetEvidence& target) const = 0;
};

}  // namespace corvane
