#pragma once

// The WorkArea navigation's operations that the layout engine calls when a
// Desktop's management or layout changes, or the user arrives on a Desktop:
// dropping or rebasing directional intent, and the back-layer arrival that
// a navigation onto a Desktop's back layer leaves pending until the Desktop
// is reached.

#include <optional>
#include <string>

namespace corvane {

class DesktopProfile;

class DirectionalNavigationLayoutOperations {
public:
    virtual ~DirectionalNavigationLayoutOperations() = default;

    // Advances the directional generation and forgets the navigation anchor,
    // the logical WorkArea focus and the launch destination; traced with
    // the reason; false, with nothing traced or advanced, when there was
    // nothing to clear.
    virtual bool clearAllDirectionalIntent(const std::string& reason) = 0;
    // Re-checks the intent that points at the Desktop against its active
    // layer; never fails.
    virtual void rebaseDirectionalIntentAfterLayoutChange(const DesktopProfile& profile) = 0;
    // Whether an arrival is pending for that Desktop descriptor.
    virtual bool hasPendingBackLayerArrival(const std::optional<std::string>& descriptor) const = 0;
    // Completes the arrival pending for the Desktop that was reached.
    virtual void consumePendingBackLayerArrival(const std::optional<std::string>& descriptor) = 0;
};

}  // namespace corvane
