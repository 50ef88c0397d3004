#pragma once

// Keeps exactly one focus transition current. Its lock is the outermost of
// the focus and workspace locks: work that must happen while a transition is
// still the current one (a frame write of that transition) checks and acts
// while holding it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

// Why a focus transition began.
enum class FocusTransitionCause { desktopNavigation, externalActivation, windowClosure };

class FocusTransitionCoordinator {
public:
    static constexpr const char* kLockName = "corvane.focus-transition-coordinator";

    struct TransitionState {
        FocusTransitionID id{};
        // Presentation: the id of the transition's presentation capability,
        // fresh for every transition.
        Uuid presentationCapabilityID{};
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

    explicit FocusTransitionCoordinator(Runtime& runtime, std::shared_ptr<UuidGenerator> capabilityIDs = std::make_shared<RandomUuidGenerator>())
        : storage_(runtime.makeMutex(kLockName)), capabilityIDs_(std::move(capabilityIDs)) {}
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

    // Presentation: the presentation authority of that transition while it
    // is the current one, else none.
    std::optional<FocusTransitionPresentationAuthority> presentationAuthority(FocusTransitionID id) const {
        return storage_.withLock([&](const Storage& storage) -> std::optional<FocusTransitionPresentationAuthority> {
            if (!storage.current || storage.current->id != id) return std::nullopt;
            return FocusTransitionPresentationAuthority{storage.current->id, storage.current->presentationCapabilityID};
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
                                              .presentationCapabilityID = capabilityIDs_->makeUuid(),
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
    std::shared_ptr<UuidGenerator> capabilityIDs_;
    StateLocked<Hooks> hooks_{Hooks{}, "focus-transition-hooks"};
};

}  // namespace corvane
