#pragma once

// Records every clearing of the logical WorkArea focus with its reason and
// whether the launch handoff was kept.

#include <string>
#include <vector>

#include "CorvaneCore/layout/LogicalWorkAreaFocusClearing.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class RecordingLogicalWorkAreaFocusClearing final : public LogicalWorkAreaFocusClearing {
public:
    struct Clearing {
        std::string reason;
        bool preservingLaunchHandoff = false;
        friend bool operator==(const Clearing&, const Clearing&) = default;
    };

    bool clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) override {
        clearings_.withLock([&](std::vector<Clearing>& clearings) { clearings.push_back({reason, preservingLaunchHandoff}); });
        return true;
    }
    std::vector<Clearing> clearings() const { return clearings_.snapshot(); }

private:
    StateLocked<std::vector<Clearing>> clearings_{{}, "recording-logical-focus-clearing"};
};

}  // namespace corvane
