#pragma once

// One Accessibility callback on its way to the window event source. The
// callback function finds the callback's observer context by its token and
// leaves the main thread at once: on the shared resolution queue the delivery
// learns which window the notification is about (a routing hint, from the
// identity cache when it can), which window of the application has focus
// now, and whether a created or focused window is a standard window; then it
// hands everything to the event source on the main thread, which decides
// there whether the callback is stale. Reads that may wait for another
// application never happen on the main thread. A new title of a window whose
// identity the cache holds needs no read at all: it goes to the event source
// at once.

#include "CorvaneCore/identity/WindowCandidateRoutingHint.hpp"
#include "CorvanePlatform/AXElement.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class ManagedWindowObserverContext;
class ManagedWindowObserverServices;

// The callback of every observer (main thread, from the main run loop):
// drops a null refcon or a retired token, reads the arrival time and enqueues
// a delivery. Makes no Accessibility call.
void managedWindowAXCallback(const std::shared_ptr<const ManagedWindowObserverServices>& services, const AXElement& element,
                             const std::string& notification, std::uint64_t refcon);

class ManagedWindowAXCallbackDelivery : public std::enable_shared_from_this<ManagedWindowAXCallbackDelivery> {
public:
    ManagedWindowAXCallbackDelivery(std::shared_ptr<const ManagedWindowObserverServices> services, AXElement element, std::string notification,
                                    std::shared_ptr<ManagedWindowObserverContext> context, double observedAtUptime);

    // Submits the resolution to the resolution queue and returns at once
    // (a known window's new title: delivers it first).
    void enqueue();

    // Whether the role is "AXWindow", the subrole "AXStandardWindow" and the
    // modal flag a Boolean false, read in one batched message; any value
    // missing or of another kind answers false.
    static bool isStandardWindow(const std::shared_ptr<const ManagedWindowObserverServices>& services, const AXElement& window);

private:
    struct Resolution {
        std::optional<WindowCandidateRoutingHint> hint;
        std::optional<bool> standardWindowAtCreation;
        double startUptime = 0;
        double endUptime = 0;
    };

    // A title change of a window the cache knows, delivered on the spot;
    // false when it needs resolving.
    bool deliversKnownWindowTitleNow() const;
    Resolution resolve();
    std::optional<WindowCandidateRoutingHint> resolveFocusedHint(bool processMatches);
    std::optional<WindowCandidateRoutingHint> resolveHint(const AXElement& element, bool processMatches) const;
    void deliverOnMainThread(const Resolution& resolution) const;

    std::shared_ptr<const ManagedWindowObserverServices> services_;
    AXElement element_;
    std::string notification_;
    std::shared_ptr<ManagedWindowObserverContext> context_;
    double observedAtUptime_;
    // Written at most once, during resolution, and read only after it.
    std::optional<AXElement> resolvedFocusedWindow_;
};

}  // namespace corvane
