#pragma once

// Until the program can show alerts of its own: every alert is logged and
// answered as if the user chose Cancel, so nothing it asks about happens.

#include "CorvaneCore/shell/AlertPresenter.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

class CancellingAlertPresenter final : public AlertPresenter {
public:
    // The log outlives the presenter.
    explicit CancellingAlertPresenter(const Logger& log) : log_(log) {}

    void present(const Alert& alert, AlertSheetHost*, std::function<void(int)> completion) override {
        log_.notice("[alert] Not shown, answered Cancel: " + alert.messageText);
        if (completion) completion(cancelResponse);
    }

private:
    const Logger& log_;
};

}  // namespace corvane
