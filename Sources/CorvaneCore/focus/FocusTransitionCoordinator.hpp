#pragma once

// Keeps exactly one focus transition current. Its lock is the outermost of
// the focus and workspace locks: work that must happen while a transition is
// still the current one (a frame write of that transition) checks and acts
// while holding it.

#include <optional>
#include <utility>

#include "CorvaneCore/focus/FocusTransitionID.hpp"
#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class FocusTransitionCoordinator {
public:
    static constexpr const char* kLockName = "corvane.focus-transition-coordinator";

    struct TransitionState {
        FocusTransitionID id{};
        // Presentation: the id of the transition's presentation capability,
        // fresh for every transition.
        Uuid presentationCapabilityID{};
    };

    struct Storage {
        std::optional<TransitionState> current{};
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

    // Presentation: the presentation authority of that transition while it
    // is the current one, else none.
    std::optional<FocusTransitionPresentationAuthority> presentationAuthority(FocusTransitionID id) const {
        return storage_.withLock([&](const Storage& storage) -> std::optional<FocusTransitionPresentationAuthority> {
            if (!storage.current || storage.current->id != id) return std::nullopt;
            return FocusTransitionPresentationAuthority{storage.current->id, storage.current->presentationCapabilityID};
        });
    }

private:
    Locked<Storage> storage_;
};

}  // namespace corvane
