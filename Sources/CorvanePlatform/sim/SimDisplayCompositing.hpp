#pragma once

// The simulated display composites, as the system it stands for always
// does, until a test stops its compositing manager.

#include <atomic>
#include <memory>
#include <string>

#include "CorvanePlatform/DisplayCompositing.hpp"
#include "CorvanePlatform/Notifications.hpp"

namespace corvane {

class SimDisplayCompositing final : public DisplayCompositing {
public:
    // Changes are posted on `defaultCenter` (none: not posted).
    explicit SimDisplayCompositing(std::shared_ptr<NotificationCenter> defaultCenter = nullptr) : defaultCenter_(std::move(defaultCenter)) {}

    bool isCompositing() const override { return isCompositing_.load(); }

    // A compositing manager starting (true) or stopping (false).
    void setCompositing(bool compositing) {
        if (isCompositing_.exchange(compositing) == compositing || !defaultCenter_) return;
        defaultCenter_->post(std::string(default_notification::kDisplayCompositingDidChange));
    }

private:
    std::shared_ptr<NotificationCenter> defaultCenter_;
    std::atomic<bool> isCompositing_{true};
};

}  // namespace corvane
