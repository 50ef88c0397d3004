#pragma once

// Stops a benchmark's clock at the moment the simulated desktop records the
// raise that ends a focus: the work after it (verification, commit) runs in
// the same iteration but untimed.

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <utility>

#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/sim/SimDesktop.hpp"

namespace corvane {

class RaiseStopwatch {
public:
    using Target = std::function<bool(const SimEffect& raise)>;

    RaiseStopwatch(benchmark::State& state, SimDesktop& desktop) : state_(state), desktop_(desktop) {
        desktop_.observeEffects([this](const SimEffect& effect) {
            if (!target_ || effect.kind != SimEffectKind::action || effect.name != ax_action::kRaise || effect.result != AXError::success ||
                !target_(effect))
                return;
            target_ = nullptr;
            stoppedAt_ = effect.window;
            state_.PauseTiming();
        });
    }
    ~RaiseStopwatch() { desktop_.observeEffects(nullptr); }
    RaiseStopwatch(const RaiseStopwatch&) = delete;
    RaiseStopwatch& operator=(const RaiseStopwatch&) = delete;

    // The clock runs until the first successful raise `target` accepts.
    void arm(Target target) {
        target_ = std::move(target);
        stoppedAt_.reset();
    }
    bool armed() const { return static_cast<bool>(target_); }
    // Whether the raise came and stopped the clock; disarms.
    bool stopped() { return !std::exchange(target_, nullptr); }
    // The window whose raise stopped the clock: the caller checks it is the
    // one the focus ended on, so an earlier raise of another window cannot
    // cut the timing short unnoticed.
    std::optional<WindowNumber> stoppedAt() const { return stoppedAt_; }

private:
    benchmark::State& state_;
    SimDesktop& desktop_;
    // Only one thread of the deterministic runtime runs at a time.
    Target target_;
    std::optional<WindowNumber> stoppedAt_;
};

}  // namespace corvane
