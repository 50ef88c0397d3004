#pragma once

// The currency check bound to one authorization, shared by every copy of
// it, so the overlay side can ask it without knowing the model. When a
// delivery finds it stale, the overlay marks the supersession as observed;
// the closure coordinator reads the mark when the receipt is acknowledged.

#include <functional>
#include <utility>

#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class DesktopPresentationSupersessionAuthority {
public:
    // The check must be safe to call from any thread.
    DesktopPresentationSupersessionAuthority(Uuid id, std::function<bool()> authorizationIsCurrent)
        : id_(id), authorizationIsCurrent_(std::move(authorizationIsCurrent)) {}
    DesktopPresentationSupersessionAuthority(const DesktopPresentationSupersessionAuthority&) = delete;
    DesktopPresentationSupersessionAuthority& operator=(const DesktopPresentationSupersessionAuthority&) = delete;

    const Uuid& id() const { return id_; }
    bool authorizationIsCurrent() const { return authorizationIsCurrent_(); }

    bool supersessionWasObserved() const { return supersessionWasObserved_.snapshot(); }
    void setSupersessionWasObserved(bool observed) {
        supersessionWasObserved_.withLock([&](bool& stored) { stored = observed; });
    }

private:
    Uuid id_;
    std::function<bool()> authorizationIsCurrent_;
    StateLocked<bool> supersessionWasObserved_{false, "presentation-supersession-observed"};
};

}  // namespace corvane
