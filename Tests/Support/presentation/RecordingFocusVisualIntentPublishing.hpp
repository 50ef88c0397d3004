#pragma once

// Records each focus visual intent as its target's description and the
// transaction id; `onPublish` lets a test look at the world at that moment.

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusVisualIntentPublishing.hpp"

namespace corvane::testing {

class RecordingFocusVisualIntentPublishing final : public FocusVisualIntentPublishing {
public:
    bool publishFocusVisualIntent(const FocusVisualIntentTarget& target, const DesktopProfile&, FocusTransitionID transactionID) override {
        publications.push_back(target.description() + " " + transactionID.traceText());
        if (onPublish) onPublish();
        return true;
    }
    std::vector<std::string> publications;
    std::function<void()> onPublish;
};

}  // namespace corvane::testing
