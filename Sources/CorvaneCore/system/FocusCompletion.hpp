#pragma once

// The one-shot verdict of a focus transition's latest focus request, on
// which callers on other threads wait. The first resolution wins; later ones
// leave it alone. A resolution releases every waiter, however many there
// are, not only the first.

#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <memory>
#include <optional>

namespace corvane {

class FocusCompletion {
public:
    explicit FocusCompletion(Runtime& runtime);
    FocusCompletion(const FocusCompletion&) = delete;
    FocusCompletion& operator=(const FocusCompletion&) = delete;

    // Sets the verdict unless one is set already.
    void resolve(bool value);
    std::optional<bool> result() const { return result_.snapshot(); }
    // The verdict, waiting for it at most `timeout` seconds (a negative
    // time-out waits not at all); false when none came in time.
    bool wait(double timeout);

private:
    StateLocked<std::optional<bool>> result_{std::nullopt, "focus-completion"};
    std::shared_ptr<Semaphore> semaphore_;
};

}  // namespace corvane
