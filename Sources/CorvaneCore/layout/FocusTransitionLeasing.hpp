#pragma once

// Running an effect under a focus transition's owner: what the engine,
// window enrollment, the retirement and the focus model's transitions share,
// so a frame or focus write never outlives the transition it was made for.

#include <functional>
#include <set>
#include <string>

#include "CorvaneCore/system/FocusTransitionID.hpp"

namespace corvane {

struct FocusTransitionOwnerMode;

class FocusTransitionLeasing {
public:
    virtual ~FocusTransitionLeasing() = default;

    // Runs the effect at most once for that transition under its owner's
    // authority over the affected Desktops; a refusal or a failure of the
    // effect is thrown.
    virtual void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                          const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) = 0;
};

}  // namespace corvane
