#pragma once

// The focus model's operations that the layout engine calls: running an
// effect under a focus transition's owner, the accepted-focus baseline of a
// Desktop, and the automatic focus publication.

#include "CorvaneCore/layout/AutomaticFocusPublication.hpp"
#include "CorvaneCore/layout/CurrentFocusBaselines.hpp"
#include "CorvaneCore/layout/FocusTransitionLeasing.hpp"

namespace corvane {

class FocusModelLayoutOperations : public AutomaticFocusPublication, public FocusTransitionLeasing, public CurrentFocusBaselines {
public:
    ~FocusModelLayoutOperations() override = default;
};

}  // namespace corvane
