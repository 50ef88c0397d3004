#pragma once

// A focus model's publication of a focused enrollment: every call recorded
// with whether the caller's authority held at that moment; publishes (true)
// when it held, unless a test refuses.

#include <cstdint>
#include <vector>

#include "CorvaneCore/enrollment/AutomaticFocusedEnrollmentPublishing.hpp"

namespace corvane::testing {

class RecordingFocusedEnrollmentPublisher final : public AutomaticFocusedEnrollmentPublishing {
public:
    struct Call {
        Uuid trackingID;
        std::int64_t workAreaID = 0;
        std::string source;
        bool authorityHeld = false;
    };

    bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID, const std::shared_ptr<DesktopProfile>&,
                                                            std::uint64_t, const std::string& source, const std::vector<DebugWindowSnapshot>&,
                                                            std::uint64_t, const std::function<bool()>& authorityIsCurrent) override {
        const bool held = authorityIsCurrent();
        calls.push_back({trackingID, workAreaID, source, held});
        return held && !refuses;
    }

    bool refuses = false;
    std::vector<Call> calls;
};

}  // namespace corvane::testing
