#pragma once

// Native Desktop tracking's focus of a committed Space transfer, recorded.

#include <vector>

#include "CorvaneCore/enrollment/CommittedSpaceTransferFocusing.hpp"

namespace corvane::testing {

class RecordingSpaceTransferFocus final : public CommittedSpaceTransferFocusing {
public:
    void focusCommittedSpaceTransferIfCurrent(const RestrictedWindowCandidate& candidate, const AutomaticWorkspaceOperationLease&, std::uint64_t) override {
        focused.push_back(candidate.key);
    }
    std::vector<AutomaticWindowKey> focused;
};

}  // namespace corvane::testing
