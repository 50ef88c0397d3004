#pragma once

// Keeps exactly one focus transition current. Its lock is the outermost of
// the focus and workspace locks: work that must happen while a transition is
// still the current one (a frame write of that transition) checks and acts
// while holding it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Why a focus transition began.
enum class FocusTransitionCause { desktopNavigation, externalActivation };

class FocusTransitionCoordinator {
public:
    static constexpr const char* kLockName = "corvane.focus-transition-coordinator";

    struct TransitionState {
        FocusTransitionID id{};
        FocusTransitionCause cause = FocusTransitionCause::desktopNavigation;
        std::optional<std::string> sourceDescriptor{};
        std::optional<std::string> destinationDescriptor{};
        std::optional<std::int32_t> targetPID{};
    };

    struct Storage {
        std::optional<TransitionState> current{};
        // The raw value of the last id issued.
        std::uint64_t lastIssuedID = 0;
    };

    // Told, outside the lock, that a transition began or ended.
    struct Hooks {
        std::function<void(FocusTransitionID)> onBegin;
        std::function<void(FocusTransitionID)> onEnd;
    };

    explicit FocusTransitionCoordinator(Runtime& runtime) : storage_(runtime.makeMutex(kLockName)) {}
    FocusTransitionCoordinator(const FocusTransitionCoordinator&) = delete;
    FocusTransitionCoordinator& operator=(const FocusTransitionCoordinator&) = delete;

    Locked<Storage>& storage() { return storage_; }

    // The current transition's id, or none when idle.
    std::optional<FocusTransitionID> currentTransitionID() const {
        return storage_.withLock([](const Storage& storage) -> std::optional<FocusTransitionID> {
            if (!storage.current) return std::nullopt;
            return storage.current->id;
        });
    }

    void setHooks(Hooks hooks) {
        hooks_.withLock([&](Hooks& current) { current = std::move(hooks); });
    }

    // A new current transition, superseding any current one.
    TransitionState begin(FocusTransitionCause cause, std::optional<std::string> sourceDescriptor, std::optional<std::string> destinationDescriptor,
                          std::optional<std::int32_t> targetPID) {
        const TransitionState began = storage_.withLock([&](Storage& storage) {
            storage.current = TransitionState{.id = FocusTransitionID{++storage.lastIssuedID},
                                              .cause = cause,
                                              .sourceDescriptor = std::move(sourceDescriptor),
                                              .destinationDescriptor = std::move(destinationDescriptor),
                                              .targetPID = targetPID};
            return *storage.current;
        });
        if (const auto onBegin = hooks_.snapshot().onBegin) onBegin(began.id);
        return began;
    }

    // Ends the transition when it is still the current one; otherwise nothing.
    void finish(FocusTransitionID id) {
        const bool ended = storage_.withLock([&](Storage& storage) {
            if (!storage.current || storage.current->id != id) return false;
            storage.current.reset();
            return true;
        });
        if (!ended) return;
        if (const auto onEnd = hooks_.snapshot().onEnd) onEnd(id);
    }

private:
    Locked<Storage> storage_;
    StateLocked<Hooks> hooks_{Hooks{}, "focus-transition-hooks"};
};

}  // namespace corvane
