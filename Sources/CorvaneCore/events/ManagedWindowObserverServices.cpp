#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"

#include <string>

namespace corvane {

ManagedWindowObserverServices::ManagedWindowObserverServices(Runtime& runtime, std::shared_ptr<Accessibility> accessibility,
                                                             std::shared_ptr<AXRegistrationScheduler> registrationScheduler,
                                                             ManagedWindowCallbackRegistry& callbackRegistry,
                                                             std::shared_ptr<WindowRemovalVerification> removalVerification, const AppLog& log)
    : runtime_(&runtime),
      accessibility_(std::move(accessibility)),
      registrationScheduler_(std::move(registrationScheduler)),
      callbackRegistry_(&callbackRegistry),
      removalVerification_(std::move(removalVerification)),
      log_(&log),
      mainQueue_(runtime.mainQueue()),
      enumerationQueue_(runtime.makeConcurrentQueue(std::string(kEnumerationQueueLabel), kEnumerationQueueWidth, QualityOfService::userInitiated)),
      callbackResolutionQueue_(runtime.makeSerialQueue(std::string(kCallbackResolutionQueueLabel), QualityOfService::userInitiated)) {}

}  // namespace corvane
