#pragma once

// One transition's right to publish focus presentation. Withdrawn (revoked)
// once, when the transition stops being current; the callbacks registered
// for that moment run exactly once: at revocation, or, when publications
// are in flight then, when the last of them has finished.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "CorvaneCore/focus/FocusTransitionPresentationAuthority.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"

namespace corvane {

class FocusTransitionPresentationCapability {
public:
    using Callback = std::function<void()>;

    // Made only by the coordinator's begin operations.
    FocusTransitionPresentationCapability(FocusTransitionPresentationAuthority authority, std::optional<Uuid> targetTrackingID);
    FocusTransitionPresentationCapability(const FocusTransitionPresentationCapability&) = delete;
    FocusTransitionPresentationCapability& operator=(const FocusTransitionPresentationCapability&) = delete;

    const FocusTransitionPresentationAuthority& authority() const { return authority_; }

    // Current, the same authority (both fields), and aiming at that window.
    bool authorizes(const FocusTransitionPresentationAuthority& authority, const Uuid& targetTrackingID) const;
    bool authorizes(const FocusTransitionPresentationAuthority& authority) const;
    // False, keeping nothing, once revoked.
    bool registerRevocationCallback(Callback callback);
    // Registers the callback and runs the publication as one in flight;
    // false, running neither, once revoked.
    bool registerRevocationCallback(Callback callback, const std::function<void()>& publication);

    // The coordinator's alone.
    void revoke();
    // Kept only while current.
    void setTargetTrackingID(std::optional<Uuid> trackingID);

private:
    struct State {
        std::optional<Uuid> targetTrackingID{};
        bool isCurrent = true;
        std::vector<Callback> revocationCallbacks{};
        std::int64_t pendingPublications = 0;
        bool revocationPending = false;
    };

    static void runAll(const std::vector<Callback>& callbacks);

    const FocusTransitionPresentationAuthority authority_;
    StateLocked<State> state_;
};

}  // namespace corvane
