#pragma once

// What every Accessibility observer of the window event source shares: the
// platform's Accessibility, the registration scheduler, the callback token
// registry, the removal verification, the trace facility, and the two queues
// that keep Accessibility reads off the main thread:
//   - "corvane.ax-window-enumeration" (concurrent, user-initiated): window
//     lists and removal confirmations of every observed application;
//   - "corvane.ax-callback-resolution" (serial, user-initiated): callbacks
//     are resolved one at a time, in arrival order, for all applications.
// The start-up builds one and hands it to the observer factory; it lives as
// long as any observer or callback still refers to it.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <memory>
#include <string_view>

namespace corvane {

class AXRegistrationScheduler;
class ManagedWindowCallbackRegistry;
class WindowRemovalVerification;

class ManagedWindowObserverServices {
public:
    static constexpr std::string_view kEnumerationQueueLabel = "corvane.ax-window-enumeration";
    static constexpr std::string_view kCallbackResolutionQueueLabel = "corvane.ax-callback-resolution";
    static constexpr int kEnumerationQueueWidth = 4;

    ManagedWindowObserverServices(Runtime& runtime, std::shared_ptr<Accessibility> accessibility,
                                  std::shared_ptr<AXRegistrationScheduler> registrationScheduler, ManagedWindowCallbackRegistry& callbackRegistry,
                                  std::shared_ptr<WindowRemovalVerification> removalVerification, const AppLog& log);

    Runtime& runtime() const { return *runtime_; }
    Accessibility& accessibility() const { return *accessibility_; }
    AXRegistrationScheduler& registrationScheduler() const { return *registrationScheduler_; }
    ManagedWindowCallbackRegistry& callbackRegistry() const { return *callbackRegistry_; }
    WindowRemovalVerification& removalVerification() const { return *removalVerification_; }
    const AppLog& log() const { return *log_; }
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return mainQueue_; }
    const std::shared_ptr<DispatchQueue>& enumerationQueue() const { return enumerationQueue_; }
    const std::shared_ptr<DispatchQueue>& callbackResolutionQueue() const { return callbackResolutionQueue_; }
    // Each observer's registrations are withdrawn by an owner id of its own.
    Uuid makeRegistrationOwner() const { return uuids_.makeUuid(); }

private:
    Runtime* runtime_;
    std::shared_ptr<Accessibility> accessibility_;
    std::shared_ptr<AXRegistrationScheduler> registrationScheduler_;
    ManagedWindowCallbackRegistry* callbackRegistry_;
    std::shared_ptr<WindowRemovalVerification> removalVerification_;
    const AppLog* log_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> enumerationQueue_;
    std::shared_ptr<DispatchQueue> callbackResolutionQueue_;
    mutable RandomUuidGenerator uuids_;
};

}  // namespace corvane
