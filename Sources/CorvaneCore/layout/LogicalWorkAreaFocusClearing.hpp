#pragma once

// Clearing the user's logical WorkArea focus when a new focus change
// begins. Preserving the launch handoff clears only the logical WorkArea
// focus and the navigation anchor; otherwise all directional intent and
// the launch destination go too.

#include <string>

namespace corvane {

class LogicalWorkAreaFocusClearing {
public:
    virtual ~LogicalWorkAreaFocusClearing() = default;

    // Whether there was a logical focus or anchor (preserving) or anything
    // at all (otherwise) to clear.
    virtual bool clearLogicalWorkAreaFocus(const std::string& reason, bool preservingLaunchHandoff) = 0;
};

}  // namespace corvane
