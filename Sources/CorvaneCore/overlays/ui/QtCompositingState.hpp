#pragma once

// Whether the display composites, as Corvane's windows see it: read from
// the platform once and followed through its change notice. Windows that
// keep to what they draw without compositing observe it. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

class DisplayCompositing;

class QtCompositingState {
public:
    // Null `compositing`: the display composites. Changes are read from
    // `defaultCenter`, which delivers on the main thread.
    QtCompositingState(std::shared_ptr<const DisplayCompositing> compositing, std::shared_ptr<NotificationCenter> defaultCenter);
    ~QtCompositingState();
    QtCompositingState(const QtCompositingState&) = delete;
    QtCompositingState& operator=(const QtCompositingState&) = delete;

    bool isCompositing() const { return isCompositing_; }

    // `changed` runs after each change for as long as the returned handle lives.
    using Subscription = std::shared_ptr<void>;
    [[nodiscard]] Subscription observe(std::function<void()> changed);

private:
    void readAgain();

    std::shared_ptr<const DisplayCompositing> compositing_;
    std::shared_ptr<NotificationCenter> defaultCenter_;
    NotificationObserverToken token_;
    bool isCompositing_ = true;
    struct Observers {
        std::uint64_t nextID = 1;
        std::map<std::uint64_t, std::function<void()>> byID;
    };
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

// Whether a possibly absent state says the display composites.
inline bool isCompositing(const std::shared_ptr<QtCompositingState>& state) { return !state || state->isCompositing(); }

}  // namespace corvane
