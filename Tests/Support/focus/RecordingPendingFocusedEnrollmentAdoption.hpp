#pragma once

// Counts the adoptions asked for before explicit focus commands and a
// visit's restored fronts; `onAdoption` runs at each.

#include <functional>

#include "CorvaneCore/commands/PendingFocusedEnrollmentAdoption.hpp"

namespace corvane::testing {

class RecordingPendingFocusedEnrollmentAdoption final : public PendingFocusedEnrollmentAdoption {
public:
    bool adoptPendingFocusedEnrollmentBeforeExplicitFocus(const std::shared_ptr<DesktopProfile>&, FocusTransitionID,
                                                         const ExplicitWorkspaceOperationCapability&) override {
        ++adoptions;
        if (onAdoption) onAdoption();
        return false;
    }

    int adoptions = 0;
    std::function<void()> onAdoption;
};

}  // namespace corvane::testing
