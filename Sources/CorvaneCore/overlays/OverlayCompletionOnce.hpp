#pragma once

// Completions that run at most once whichever path finishes a delivery
// first: the focus delivery's outcome (any thread) and the structural
// delivery's `onPresented` (main thread).

#include <functional>
#include <utility>

#include "CorvaneCore/layout/FocusPresentationOutcome.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"

namespace corvane {

// Shared by a focus or clear delivery's main-thread step, its pending
// start-up delivery and its delivery steps, so the caller hears one outcome.
class FocusPresentationCompletionOnce {
public:
    explicit FocusPresentationCompletionOnce(std::function<void(FocusPresentationOutcome)> completion) : completion_(std::move(completion)) {}

    // The callback is taken out before it runs; later calls do nothing.
    void complete(FocusPresentationOutcome outcome) {
        if (auto callback = completion_.take()) callback(outcome);
    }

private:
    LockedCallback<FocusPresentationOutcome> completion_;
};

// Main thread only.
class MainActorCompletionOnce {
public:
    explicit MainActorCompletionOnce(std::function<void()> completion) : completion_(std::move(completion)) {}

    void complete() {
        if (auto callback = std::exchange(completion_, nullptr)) callback();
    }

private:
    std::function<void()> completion_;
};

}  // namespace corvane
