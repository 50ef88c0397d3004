/*
 * Moves the completions into a single asynchronous block, whose shared pointers keep them alive
 * until each is resolved; an empty list queues nothing.
 */
#include "CorvaneCore/system/FocusWaitCancellation.hpp"

#include "CorvaneCore/system/FocusCompletion.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <utility>

namespace corvane {

void cancelFocusWaits(DispatchQueue& focusQueue, std::vector<std::shared_ptr<FocusCompletion>> completions) {
    if (completions.empty()) return;
    focusQueue.async([completions = std::move(completions)] {
        for (const auto& completion : completions) completion->resolve(false);
    });
}

}  // namespace corvane
