#pragma once

// Directional navigation that records what the layout engine asks of it;
// a test marks the Desktops with a back-layer arrival pending.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/layout/DirectionalNavigationLayoutOperations.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane::testing {

class RecordingDirectionalNavigation final : public DirectionalNavigationLayoutOperations {
public:
    bool clearAllDirectionalIntent(const std::string& reason) override {
        record("clear " + reason);
        if (onClear) onClear();
        return true;
    }
    void rebaseDirectionalIntentAfterLayoutChange(const DesktopProfile& profile) override { record("rebase " + profile.nativeSpaceID()); }
    bool hasPendingBackLayerArrival(const std::optional<std::string>& descriptor) const override {
        return descriptor && pendingArrivals.contains(*descriptor);
    }
    void consumePendingBackLayerArrival(const std::optional<std::string>& descriptor) override { record("consume " + descriptor.value_or("unknown")); }

    std::vector<std::string> calls() const { return calls_.snapshot(); }

    std::set<std::string> pendingArrivals;
    // Runs inside each clearing, for tests that change the world mid-operation.
    std::function<void()> onClear;

private:
    void record(std::string call) {
        calls_.withLock([&](std::vector<std::string>& calls) { calls.push_back(std::move(call)); });
    }
    StateLocked<std::vector<std::string>> calls_{{}, "recording-directional-navigation"};
};

}  // namespace corvane::testing
