#pragma once

// What the overlay applies on the main thread for one delivery: a focus or
// clear receipt, a focus visual intent, or a provisional highlight's
// withdrawal. Each runs the overlay's operation at most once, and only
// while its delivery is still current.

#include <functional>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"

namespace corvane {

// A focus or clear receipt: the outcome the arbiter decided, the overlay's
// operation run only when it may.
struct FocusPresentationApplication {
    FocusPresentationReceipt receipt;
    std::function<FocusPresentationOutcome(const std::function<void()>&)> applyOperation;

    // Main thread only.
    FocusPresentationOutcome applyOnMain(const std::function<void()>& operation) const { return applyOperation(operation); }
};

// A focus visual intent: true when the operation ran.
struct FocusVisualIntentApplication {
    FocusTransitionPresentationAuthority authority{};
    std::function<bool(const std::function<void()>&)> applyOperation;

    bool applyOnMain(const std::function<void()>& operation) const { return applyOperation(operation); }
};

// A provisional focus highlight's withdrawal: true when the operation ran.
struct FocusProvisionalPresentationRevocationApplication {
    FocusPresentationReceipt receipt;
    std::function<bool(const std::function<void()>&)> applyOperation;

    bool applyOnMain(const std::function<void()>& operation) const { return applyOperation(operation); }
};

}  // namespace corvane
