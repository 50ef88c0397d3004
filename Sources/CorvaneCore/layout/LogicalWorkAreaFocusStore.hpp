#pragma once

// The current logical WorkArea focus, or none, behind its own lock and
// readable from any thread. Setting or clearing it advances the directional
// intent generation it shares with the navigation anchor by exactly one,
// even when the value does not change; only replaceWithoutAdvancing leaves
// the generation alone (a directional focus hides the logical focus while
// it runs and puts it back if the run fails).
//
// The change handler runs after every change. clear() calls it while the
// generation lock is held, so it must not call this store synchronously.

#include <memory>
#include <optional>
#include <utility>

#include "CorvaneCore/layout/DirectionalIntentGeneration.hpp"
#include "CorvaneCore/layout/LogicalWorkAreaFocus.hpp"
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class LogicalWorkAreaFocusStore {
public:
    explicit LogicalWorkAreaFocusStore(std::shared_ptr<DirectionalIntentGeneration> generation) : generation_(std::move(generation)) {}
    LogicalWorkAreaFocusStore(const LogicalWorkAreaFocusStore&) = delete;
    LogicalWorkAreaFocusStore& operator=(const LogicalWorkAreaFocusStore&) = delete;

    std::optional<LogicalWorkAreaFocus> focus() const { return focus_.snapshot(); }

    // The handler is called with no lock held.
    void set(LogicalWorkAreaFocus focus) {
        generation_->mutate([&] { replace(std::move(focus)); });
        changeHandler_.invoke();
    }
    void clear() {
        generation_->mutate([&] {
            replace(std::nullopt);
            changeHandler_.invoke();
        });
    }
    void replaceWithoutAdvancing(std::optional<LogicalWorkAreaFocus> focus) {
        replace(std::move(focus));
        changeHandler_.invoke();
    }

    LockedCallback<void>& changeHandler() { return changeHandler_; }
    // Window lifecycle: tells the handler that a window it may point at went.
    void notifyChanged() const { changeHandler_.invoke(); }
    DirectionalIntentGeneration& generation() const { return *generation_; }

private:
    void replace(std::optional<LogicalWorkAreaFocus> focus) {
        focus_.withLock([&](std::optional<LogicalWorkAreaFocus>& stored) { stored = std::move(focus); });
    }

    std::shared_ptr<DirectionalIntentGeneration> generation_;
    StateLocked<std::optional<LogicalWorkAreaFocus>> focus_{std::nullopt, "logical-workarea-focus"};
    LockedCallback<void> changeHandler_;
};

}  // namespace corvane
