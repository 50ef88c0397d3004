#pragma once

// Records the alerts presented and lets a test answer them, in any order.

#include "CorvaneCore/shell/AlertPresenter.hpp"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane::testing {

class RecordingAlertPresenter final : public AlertPresenter {
public:
    struct Presented {
        Alert alert;
        AlertSheetHost* window = nullptr;
        std::function<void(int)> completion;
    };

    void present(const Alert& alert, AlertSheetHost* window, std::function<void(int)> completion) override {
        presented.push_back({alert, window, std::move(completion)});
    }

    // Answers the alert at `index` with the response of button `button`
    // (0-based), or with cancel when `button` is negative.
    void answer(std::size_t index, int button) {
        auto& entry = presented.at(index);
        if (!entry.completion) throw std::logic_error("alert already answered");
        auto completion = std::move(entry.completion);
        entry.completion = nullptr;
        completion(button < 0 ? cancelResponse : firstButtonResponse + button);
    }
    void answerLast(int button) { answer(presented.size() - 1, button); }

    std::vector<Presented> presented;
};

}  // namespace corvane::testing
