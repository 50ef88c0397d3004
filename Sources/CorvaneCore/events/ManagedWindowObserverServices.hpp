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
//
// Reads asked for together (the watchdog lists the windows of every observed
// application in one main-queue turn, and confirms their removals in the
// next) run in one enumeration block and are answered in one main-queue
// block, so an idle desktop of forty applications costs a few thread
// wake-ups per round instead of a hundred and sixty. A read asked for while a
// batch runs starts the next batch.
//
// A batch belongs to the blocks that carry it, not to this object: its reads
// hold the observers that hold this object, so a batch whose blocks are
// dropped unrun (the main loop ended first) must go with them.

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/Uuid.hpp"
#include "CorvanePlatform/Accessibility.hpp"
#include "CorvanePlatform/dispatch/StateLock.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

class AXRegistrationScheduler;
class ManagedWindowCallbackRegistry;
class WindowRemovalConfirmation;

class ManagedWindowObserverServices {
public:
    static constexpr std::string_view kEnumerationQueueLabel = "corvane.ax-window-enumeration";
    static constexpr std::string_view kCallbackResolutionQueueLabel = "corvane.ax-callback-resolution";
    static constexpr int kEnumerationQueueWidth = 4;

    ManagedWindowObserverServices(Runtime& runtime, std::shared_ptr<Accessibility> accessibility,
                                  std::shared_ptr<AXRegistrationScheduler> registrationScheduler, ManagedWindowCallbackRegistry& callbackRegistry,
                                  std::shared_ptr<WindowRemovalConfirmation> removalVerification, const AppLog& log);

    Runtime& runtime() const { return *runtime_; }
    Accessibility& accessibility() const { return *accessibility_; }
    AXRegistrationScheduler& registrationScheduler() const { return *registrationScheduler_; }
    ManagedWindowCallbackRegistry& callbackRegistry() const { return *callbackRegistry_; }
    WindowRemovalConfirmation& removalVerification() const { return *removalVerification_; }
    const AppLog& log() const { return *log_; }
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return mainQueue_; }
    const std::shared_ptr<DispatchQueue>& enumerationQueue() const { return enumerationQueue_; }
    const std::shared_ptr<DispatchQueue>& callbackResolutionQueue() const { return callbackResolutionQueue_; }
    // Each observer's registrations are withdrawn by an owner id of its own.
    Uuid makeRegistrationOwner() const { return uuids_.makeUuid(); }

    // `read` runs on the enumeration queue and returns what then runs on the
    // main thread, once.
    using EnumerationRead = std::function<std::function<void()>()>;
    void submitEnumerationRead(EnumerationRead read) const;

    // The application's "AXWindows" elements, read off the main thread and
    // answered on it once: nothing when the list could not be read.
    using WindowListingCompletion = std::function<void(std::optional<std::vector<AXElement>>)>;
    void requestWindowListing(ProcessID pid, WindowListingCompletion completion) const;

private:
    struct EnumerationBatch {
        std::vector<EnumerationRead> reads;
    };
    // The batch that still takes reads, if any; reads join it under this lock.
    using OpenEnumerationBatch = StateLocked<std::weak_ptr<EnumerationBatch>>;

    Runtime* runtime_;
    std::shared_ptr<Accessibility> accessibility_;
    std::shared_ptr<AXRegistrationScheduler> registrationScheduler_;
    ManagedWindowCallbackRegistry* callbackRegistry_;
    std::shared_ptr<WindowRemovalConfirmation> removalVerification_;
    const AppLog* log_;
    std::shared_ptr<DispatchQueue> mainQueue_;
    std::shared_ptr<DispatchQueue> enumerationQueue_;
    std::shared_ptr<DispatchQueue> callbackResolutionQueue_;
    mutable RandomUuidGenerator uuids_;
    std::shared_ptr<OpenEnumerationBatch> openBatch_;
};

}  // namespace corvane
