#pragma once

// The focus model's step before an explicit focus command: a newly focused
// window whose automatic enrollment is still pending is committed into its
// destination WorkArea first, so the command acts on the model the user sees.

#include <memory>

#include "CorvaneCore/layout/ExplicitWorkspaceOperationCapability.hpp"
#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

class DesktopProfile;

class PendingFocusedEnrollmentAdoption {
public:
    virtual ~PendingFocusedEnrollmentAdoption() = default;

    // On the model queue, inside the command's focus transition: true when
    // the focused window was enrolled and focused in the model; a stale
    // transition or operation throws, a window that does not qualify or a
    // commit withheld answers false. The command goes on either way.
    virtual bool adoptPendingFocusedEnrollmentBeforeExplicitFocus(const std::shared_ptr<DesktopProfile>& profile, FocusTransitionID transactionID,
                                                                 const ExplicitWorkspaceOperationCapability& capability) = 0;
};

}  // namespace corvane
