#pragma once

// The overlay presentation epoch: every hide of the overlays advances it,
// so a delivery requested before a hide is never applied after it. A
// current delivery's main-thread body runs while the epoch lock is held, so
// an advance asked for meanwhile waits until the body has finished. This
// lock comes first: the presentation application gate is taken inside it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class DesktopPresentationGate {
public:
    static constexpr const char* kLockName = "corvane.presentation-epoch";

    explicit DesktopPresentationGate(Runtime& runtime) : lock_(runtime.makeMutex(kLockName)) {}
    DesktopPresentationGate(const DesktopPresentationGate&) = delete;
    DesktopPresentationGate& operator=(const DesktopPresentationGate&) = delete;

    // What a delivery captures when it is requested.
    std::uint64_t epoch() const {
        std::lock_guard guard(*lock_);
        return epoch_;
    }
    void advance() {
        std::lock_guard guard(*lock_);
        epoch_ += 1;
    }
    // Runs the body, holding the lock, only while the captured epoch is
    // still the current one; otherwise runs nothing and gives none, which
    // the delivery reports as superseded by a newer epoch.
    template <class Body>
    auto runIfCurrent(std::uint64_t capturedEpoch, Body&& body) -> std::optional<std::invoke_result_t<Body>> {
        std::lock_guard guard(*lock_);
        if (capturedEpoch != epoch_) return std::nullopt;
        return std::forward<Body>(body)();
    }

private:
    std::shared_ptr<Mutex> lock_;
    std::uint64_t epoch_ = 0;
};

}  // namespace corvane
