/*
 * Lets code that needs a focus lease run its operation at once, on the caller's thread, with no
 * real lease or ownership check behind it. Baselines are read from the profile passed in and its
 * window registry, while lease refusal and the publication result come from flags the test sets.
 * Nothing is locked, so calls and test access must not overlap across threads.
 */
#pragma once

// Records every lease request and runs the effect unless told to refuse;
// the baseline is built from the Desktop's focused window.

#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CorvaneCore/layout/FocusModelLayoutOperations.hpp"
#include "CorvaneCore/layout/FocusTransitionOwnerMode.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"

namespace corvane::testing {

class RecordingFocusModelLayoutOperations final : public FocusModelLayoutOperations {
public:
    struct LeaseRequest {
        FocusTransitionID transactionID;
        FocusTransitionOwnerMode owner;
        std::set<std::string> affectedProfileIDs;
    };

    void withFocusTransitionLease(FocusTransitionID transactionID, const FocusTransitionOwnerMode& owner,
                                  const std::set<std::string>& affectedProfileIDs, const std::function<void()>& operation) override {
        // Recorded before the refusal check, so a refused request is in the list too although its
        // operation never ran. An exception thrown by the operation reaches the caller unchanged.
        leaseRequests.push_back({transactionID, owner, affectedProfileIDs});
        if (refusesLeases) throw DesktopProfileError::focusTransitionSuperseded();
        operation();
    }

    std::optional<WindowClosureFocusBaselineSnapshot> currentFocusBaselineSnapshot(const DesktopProfile& profile) const override {
        const auto& focused = profile.focusedWindowTrackingID();
        if (!focused) return std::nullopt;
        // The focused tracking id can name a window the registry has no runtime window for; that
        // gives no baseline, the same answer as no focus at all.
        const auto window = profile.runtimeWindowRegistry()->runtimeWindow(*focused);
        if (!window) return std::nullopt;
        return WindowClosureFocusBaselineSnapshot{profile.nativeSpaceID(), profile.revision(), window->trackingID(), window->nativeWindowIdentity()};
    }

    // Automatic focus publication: the profile's own focus stays; a
    // publication is recorded by tracking id and answered as the test says.
    std::optional<WindowClosureFocusBaselineSnapshot> normalizeAutomaticFocusForAtomicPublication(DesktopProfile& profile) override {
        return currentFocusBaselineSnapshot(profile);
    }
    bool publishAutomaticFocusedEnrollmentBaselineIfCurrent(const Uuid& trackingID, std::int64_t, const std::shared_ptr<DesktopProfile>&, std::uint64_t,
                                                            const std::string&, const std::vector<DebugWindowSnapshot>&, std::uint64_t,
                                                            const std::function<bool()>&) override {
        // Recorded even when publishes is false, so the list shows attempts, not successes. The
        // authority callback is not consulted, so a lapsed authority does not change the answer
        // here.
        publishedTrackingIDs.push_back(trackingID);
        return publishes;
    }
    bool publishes = true;
    std::vector<Uuid> publishedTrackingIDs;

    bool refusesLeases = false;
    std::vector<LeaseRequest> leaseRequests;
};

}  // namespace corvane::testing
