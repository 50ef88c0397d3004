#pragma once

// What the Accessibility observers ask when an application reports windows
// gone: which of them are really gone. The removal verification answers it.

#include "CorvaneCore/events/ObservedWindowRemovalCandidate.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"

#include <unordered_set>
#include <vector>

namespace corvane {

class WindowRemovalConfirmation {
public:
    virtual ~WindowRemovalConfirmation() = default;

    // The identities of the candidates confirmed removed, possibly none.
    // Never fails; a window it cannot confirm in time is simply left out.
    virtual std::unordered_set<NativeWindowIdentity> confirm(const std::vector<ObservedWindowRemovalCandidate>& candidates) = 0;
};

}  // namespace corvane
