#pragma once

// How the window event source uses the Accessibility observer of one
// application: registering notifications, listing the application's windows
// and confirming that windows reported gone are really gone. The source makes
// handles through a factory, so tests can put a scripted observer in place.
// Every operation is called on the main thread, and every completion runs
// later on the main thread, never inside the call (the empty removal
// confirmation excepted).

#include "CorvaneCore/events/ObservedWindowRemovalCandidate.hpp"
#include "CorvaneCore/model/NativeWindowIdentity.hpp"
#include "CorvanePlatform/AXElement.hpp"
#include "CorvanePlatform/AXError.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane {

class ManagedWindowObserverHandle {
public:
    using RegistrationCompletion = std::function<void(AXError)>;
    // The window elements, or nothing when the list could not be read (which
    // is not the same as an application without windows).
    using WindowsCompletion = std::function<void(std::optional<std::vector<AXElement>>)>;
    using RemovalCompletion = std::function<void(std::unordered_set<NativeWindowIdentity>)>;

    virtual ~ManagedWindowObserverHandle() = default;

    // Registers `notification` for `element` with `refcon` as the callback's
    // refcon; the completion receives the Accessibility result code.
    virtual void addNotification(std::string_view notification, const AXElement& element, std::uint64_t refcon,
                                 RegistrationCompletion completion) = 0;
    virtual void requestWindows(ProcessID pid, WindowsCompletion completion) = 0;
    // The identities of the candidates confirmed gone. An empty candidate
    // list completes at once, inside the call, with the empty set.
    virtual void confirmRemovedWindows(std::vector<ObservedWindowRemovalCandidate> candidates, RemovalCompletion completion) = 0;
    virtual void attachToMainRunLoop() = 0;
    // Ends all registration work of the handle; no callback arrives afterwards.
    virtual void invalidate() = 0;
};

}  // namespace corvane
