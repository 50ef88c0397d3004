#include "CorvaneCore/system/FocusCompletion.hpp"

#include <algorithm>

namespace corvane {

FocusCompletion::FocusCompletion(Runtime& runtime) : semaphore_(runtime.makeSemaphore(0)) {}

void FocusCompletion::resolve(bool value) {
    const bool resolved = result_.withLock([&](std::optional<bool>& result) {
        if (result) return false;
        result = value;
        return true;
    });
    if (resolved) semaphore_->signal();
}

bool FocusCompletion::wait(double timeout) {
    if (auto value = result()) return *value;
    if (semaphore_->wait(std::max(timeout, 0.0))) {
        // One signal per resolution: pass it on, so the next waiter wakes
        // too. Nobody waits once a verdict is set, so the signal left over
        // at the end is never taken.
        semaphore_->signal();
    }
    return result().value_or(false);
}

}  // namespace corvane
