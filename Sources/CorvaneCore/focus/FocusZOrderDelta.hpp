#pragma once

// What a front-order check of a focus change left to do: the front windows
// of other WorkAreas still to raise again, and whether the target itself
// still needs raising.

#include <memory>
#include <vector>

#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane {

struct FocusZOrderDelta {
    std::vector<std::shared_ptr<ManagedWindow>> remainingFrontRepairs;
    bool targetNeedsRaise = false;

    bool converged() const { return remainingFrontRepairs.empty() && !targetNeedsRaise; }
};

}  // namespace corvane
