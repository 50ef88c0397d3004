#pragma once

// A per-transition lease store that records which transitions' entries
// were removed, in order.

#include <vector>

#include "CorvaneCore/layout/FocusTransitionLeaseStore.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class RecordingFocusTransitionLeaseStore final : public FocusTransitionLeaseStore {
public:
    void removeLease(FocusTransitionID transactionID) override {
        removed_.withLock([&](std::vector<FocusTransitionID>& removed) { removed.push_back(transactionID); });
    }
    std::vector<FocusTransitionID> removed() const { return removed_.snapshot(); }

private:
    StateLocked<std::vector<FocusTransitionID>> removed_{{}, "recording-lease-store"};
};

}  // namespace corvane
