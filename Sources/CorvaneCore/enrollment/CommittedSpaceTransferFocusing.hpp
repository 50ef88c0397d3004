#pragma once

// What an event-driven enrollment asks of native Desktop tracking after it
// committed a window that arrived through a native Space transfer: focus it
// while that is still current ("space.transfer.focused" or
// "space.transfer.focus-withheld" traced). Native Desktop tracking
// implements it.

#include <cstdint>

#include "CorvaneCore/enrollment/RestrictedWindowCandidate.hpp"
#include "CorvaneCore/workspace/WorkspaceOperationCoordinator.hpp"

namespace corvane {

class CommittedSpaceTransferFocusing {
public:
    virtual ~CommittedSpaceTransferFocusing() = default;

    virtual void focusCommittedSpaceTransferIfCurrent(const RestrictedWindowCandidate& candidate, const AutomaticWorkspaceOperationLease& operationLease,
                                                      std::uint64_t expectedKnownIntentRevision) = 0;
};

}  // namespace corvane
