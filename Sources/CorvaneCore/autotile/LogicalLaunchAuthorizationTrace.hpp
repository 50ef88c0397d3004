#pragma once

// How the launch session authorised the window it placed, as the auto-tile
// controller's launch traces record it. The layout manager's activation
// routing (LayoutManagerLaunchActivationRouting) answers it.

#include <string>

namespace corvane {

class LogicalLaunchAuthorizationTrace {
public:
    virtual ~LogicalLaunchAuthorizationTrace() = default;

    // "provisional-process", "direct-window", "existing-sibling" or "nonactivating-source-window".
    virtual std::string logicalLaunchAuthorizationTraceValue() const = 0;
};

}  // namespace corvane
