#pragma once

// What an event-driven enrollment asks of the focus model once the focused
// new window's frame is written: publish it as the Desktop's accepted focus
// baseline with its focus presentation, while the caller's authority still
// holds and the window is the Desktop's exact focused window. The focus
// model implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvaneCore/system/DebugWindowSnapshot.hpp"

namespace corvane {

class DesktopProfile;

class AutomaticFocusedEnrollmentPublishing {
public:
    virtual ~AutomaticFocusedEnrollmentPublishing() = default;

    // True when published ("model.focus.committed" traced); false, traced
    // "model.focus.baseline-withheld" with its reason, otherwise.
    virtual bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t workAreaID,
                                                                    const std::shared_ptr<DesktopProfile>& profile, std::uint64_t eventID,
                                                                    const std::string& source, const std::vector<DebugWindowSnapshot>& presentationSnapshots,
                                                                    std::uint64_t operationGeneration, const std::function<bool()>& authorityIsCurrent) = 0;
};

}  // namespace corvane
