#pragma once

// Where the system's focused window sits in a Desktop's model: the focus
// model resolves the focused window to the record the profile tracks and
// answers its WorkArea and stack index.

#include <cstdint>
#include <memory>
#include <optional>

#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {

class DesktopProfile;

struct FocusedWindowLocation {
    std::int64_t workAreaID = 0;
    std::shared_ptr<WorkArea> workArea;
    // Index in that WorkArea's stack.
    int index = 0;
};

class FocusedWindowLocating {
public:
    virtual ~FocusedWindowLocating() = default;

    // None when no window has focus or it is in no WorkArea of the profile.
    virtual std::optional<FocusedWindowLocation> focusedWindowLocation(const DesktopProfile& profile) = 0;
};

}  // namespace corvane
