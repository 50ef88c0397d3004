/*
 * Caches whether the display composites and passes changes on to subscribers. The constructor
 * reads the state once; after that each notice leads to readAgain(), which tells the observers
 * only when the value differs.
 */
#include "CorvaneCore/overlays/ui/QtCompositingState.hpp"

#include <string>
#include <vector>

#include "CorvanePlatform/DisplayCompositing.hpp"

namespace corvane {

QtCompositingState::QtCompositingState(std::shared_ptr<const DisplayCompositing> compositing, std::shared_ptr<NotificationCenter> defaultCenter)
    : compositing_(std::move(compositing)), defaultCenter_(std::move(defaultCenter)) {
    // With neither a source nor a center the state stays true.
    isCompositing_ = !compositing_ || compositing_->isCompositing();
    if (defaultCenter_) {
        token_ = defaultCenter_->addObserver(std::string(default_notification::kDisplayCompositingDidChange), [this](const Notification&) { readAgain(); });
    }
}

QtCompositingState::~QtCompositingState() {
    if (defaultCenter_) defaultCenter_->removeObserver(token_);
}

QtCompositingState::Subscription QtCompositingState::observe(std::function<void()> changed) {
    const std::uint64_t id = observers_->nextID++;
    observers_->byID.emplace(id, std::move(changed));
    // The pointer is null, so the handle tests false even while subscribed; its deleter still runs
    // when the last copy goes. The weak reference lets a handle outlive this object.
    return std::shared_ptr<void>(nullptr, [weak = std::weak_ptr<Observers>(observers_), id](void*) {
        if (auto observers = weak.lock()) observers->byID.erase(id);
    });
}

void QtCompositingState::readAgain() {
    const bool now = !compositing_ || compositing_->isCompositing();
    if (now == isCompositing_) return;
    // Stored before the calls, so observers that ask isCompositing() get the new value.
    isCompositing_ = now;
    // An observer may end its own or another's subscription while told.
    std::vector<std::uint64_t> ids;
    // Observers added during the round wait for the next change.
    for (const auto& [id, changed] : observers_->byID) ids.push_back(id);
    for (const auto id : ids) {
        const auto found = observers_->byID.find(id);
        if (found == observers_->byID.end()) continue;
        // A copy, because erasing the entry would destroy the function while it runs.
        const auto changed = found->second;
        changed();
    }
}

}  // namespace corvane
