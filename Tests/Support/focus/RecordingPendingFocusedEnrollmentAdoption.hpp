#pragma once

// Counts the adoptions asked for before explicit focus commands.

#include <functional>

#include "CorvaneCore/commands/PendingFocusedEnrollmentAdoption.hpp"

namespace corvane::testing {

class RecordingPendingFocusedEnrollmentAdoption final : public PendingFocusedEnrollmentAdoption {
public:
    bool adoptPendingFocusedEnrollmentBeforeExplicitFocus(const std::shared_ptr<DesktopProfile>&, FocusTransitionID,
                                                         const ExplicitWorkspaceOperationCapability&) override {
        ++adoptions;
        return false;
    }

    int adoptions = 0;
};

}  // namespace corvane::testing
