#include "CorvaneCore/events/ManagedWindowObserverServices.hpp"

#include <string>
#include <utility>

namespace corvane {

namespace {

// The elements of an "AXWindows" answer; nothing unless it is a list of elements.
std::optional<std::vector<AXElement>> observerServicesWindowElements(const std::expected<PlistValue, AXError>& answer) {
    if (!answer) return std::nullopt;
    const auto* list = answer->listValue();
    if (list == nullptr) return std::nullopt;
    std::vector<AXElement> elements;
    elements.reserve(list->size());
    for (const auto& entry : *list) {
        const auto element = entry.elementValue();
        if (!element) return std::nullopt;
        elements.push_back(*element);
    }
    return elements;
}

}  // namespace

ManagedWindowObserverServices::ManagedWindowObserverServices(Runtime& runtime, std::shared_ptr<Accessibility> accessibility,
                                                             std::shared_ptr<AXRegistrationScheduler> registrationScheduler,
                                                             ManagedWindowCallbackRegistry& callbackRegistry,
                                                             std::shared_ptr<WindowRemovalConfirmation> removalVerification, const AppLog& log)
    : runtime_(&runtime),
      accessibility_(std::move(accessibility)),
      registrationScheduler_(std::move(registrationScheduler)),
      callbackRegistry_(&callbackRegistry),
      removalVerification_(std::move(removalVerification)),
      log_(&log),
      mainQueue_(runtime.mainQueue()),
      enumerationQueue_(runtime.makeConcurrentQueue(std::string(kEnumerationQueueLabel), kEnumerationQueueWidth, QualityOfService::userInitiated)),
      callbackResolutionQueue_(runtime.makeSerialQueue(std::string(kCallbackResolutionQueueLabel), QualityOfService::userInitiated)),
      openBatch_(std::make_shared<OpenEnumerationBatch>(std::weak_ptr<EnumerationBatch>{}, "ax-enumeration-batch")) {}

void ManagedWindowObserverServices::submitEnumerationRead(EnumerationRead read) const {
    std::shared_ptr<EnumerationBatch> started;
    openBatch_->withLock([&](std::weak_ptr<EnumerationBatch>& open) {
        if (const auto batch = open.lock()) {
            batch->reads.push_back(std::move(read));
            return;
        }
        started = std::make_shared<EnumerationBatch>();
        started->reads.push_back(std::move(read));
        open = started;
    });
    if (!started) return;
    // Reads are asked for from the main thread: the batch leaves once the
    // current main-queue block has ended, so that every read that block asks
    // for travels in it, not only those asked for before a worker woke.
    mainQueue_->async([openBatch = openBatch_, batch = std::move(started), enumerationQueue = enumerationQueue_, mainQueue = mainQueue_] {
        enumerationQueue->async([openBatch, batch, mainQueue] {
            // Closed under the lock that reads join it by: no read joins
            // afterwards, so its reads are this block's alone.
            openBatch->withLock([&](std::weak_ptr<EnumerationBatch>& open) {
                if (open.lock() == batch) open.reset();
            });
            std::vector<std::function<void()>> answers;
            answers.reserve(batch->reads.size());
            for (auto& work : std::exchange(batch->reads, {})) answers.push_back(work());
            mainQueue->async([answers = std::move(answers)] {
                for (const auto& answer : answers) answer();
            });
        });
    });
}

void ManagedWindowObserverServices::requestWindowListing(ProcessID pid, WindowListingCompletion completion) const {
    submitEnumerationRead([accessibility = accessibility_, pid, completion = std::move(completion)]() -> std::function<void()> {
        auto windows = observerServicesWindowElements(accessibility->copyAttributeValue(accessibility->applicationElement(pid), ax_attribute::kWindows));
        return [completion, windows = std::move(windows)] { completion(windows); };
    });
}

}  // namespace corvane
