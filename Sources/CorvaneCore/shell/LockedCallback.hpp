#pragma once

// A thread-safe slot for one replaceable callback. Components built before
// their collaborators exist keep their outgoing callbacks in one, and a
// completion that must fire at most once is taken out of it before it runs.
//
// The lock guards only the slot and is never held while the callback runs,
// so a callback may set or take its own slot, or trigger further callbacks,
// without deadlock; a callback replaced while running still completes.

#include "CorvanePlatform/dispatch/StateLock.hpp"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane {

namespace detail {
template <class T>
struct LockedCallbackSignature {
    using type = std::function<void(T)>;
};
template <>
struct LockedCallbackSignature<void> {
    using type = std::function<void()>;
};
}  // namespace detail

// T is the callback's argument; LockedCallback<void> holds callbacks without one.
template <class T = void>
class LockedCallback {
public:
    using Callback = typename detail::LockedCallbackSignature<T>::type;

    struct Slot {
        Callback call;
    };

    LockedCallback() = default;
    explicit LockedCallback(Callback callback) { set(std::move(callback)); }
    LockedCallback(const LockedCallback&) = delete;
    LockedCallback& operator=(const LockedCallback&) = delete;

    // Stores the callback, replacing any previous one; an empty function or
    // nothing empties the slot.
    void set(Callback callback) {
        std::optional<Slot> replacement;
        if (callback) replacement = Slot{std::move(callback)};
        // The replaced callback is destroyed outside the lock: its captures
        // may own objects whose destructors call back into this slot.
        std::optional<Slot> previous = slot_.withLock([&](std::optional<Slot>& slot) { return std::exchange(slot, std::move(replacement)); });
    }
    void set(std::nullopt_t) { set(Callback{}); }

    // Removes the callback and returns it (an empty function when there was
    // none), so that it runs at most once.
    Callback take() {
        std::optional<Slot> taken = slot_.withLock([](std::optional<Slot>& slot) { return std::exchange(slot, std::nullopt); });
        return taken ? std::move(taken->call) : Callback{};
    }

    // Calls the current callback, if any, after releasing the lock.
    template <class... Argument>
    void invoke(Argument&&... argument) const {
        static_assert(sizeof...(Argument) == (std::is_void_v<T> ? 0 : 1), "invoke takes the callback's one argument, or none");
        Callback callback = slot_.withLock([](const std::optional<Slot>& slot) { return slot ? slot->call : Callback{}; });
        if (callback) callback(std::forward<Argument>(argument)...);
    }

private:
    StateLocked<std::optional<Slot>> slot_{std::nullopt, "locked-callback"};
};

}  // namespace corvane
