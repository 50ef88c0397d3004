#include "CorvaneCore/system/WindowFrameEffectBoundary.hpp"

#include "CorvaneCore/system/WindowRuleError.hpp"

#include <mutex>
#include <string>

namespace corvane {

WindowFrameEffectBoundary::WindowFrameEffectBoundary(Runtime& runtime, WindowFrameWriting& accessibility)
    : accessibility_(&accessibility), writeLock_(runtime.makeMutex(std::string(kWriteLockName))) {}

void WindowFrameEffectBoundary::execute(const std::shared_ptr<ManagedWindow>& window, const Rect& frame, const WindowFrameEffectContext& context) {
    std::lock_guard<Mutex> guard(*writeLock_);
    if (const auto transition = context.focusPathTransition()) {
        // The focus path checks the rules itself, on the focus-transition queue.
        accessibility_->move(window, frame, *transition);
        return;
    }
    // A pending decision is a refusal too: the window may still turn out to be excluded.
    if (accessibility_->ruleDecision(*window) != WindowRulePolicy::Decision::manage) throw WindowRuleError::excluded();
    accessibility_->frameMover().move(window, frame);
}

}  // namespace corvane
