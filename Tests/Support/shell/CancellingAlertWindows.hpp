#pragma once

// Alert windows of a start-up without a display: each alert is logged when
// it would show and closed at once, so the presenter answers it as a
// closed window (Cancel) and nothing it asks about happens.

#include <memory>
#include <utility>

#include "CorvaneCore/shell/AlertWindow.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane::testing {

class CancellingAlertWindow final : public AlertWindow {
public:
    CancellingAlertWindow(Logger log, std::string messageText) : log_(std::move(log)), messageText_(std::move(messageText)) {}

    void setHandlers(Handlers handlers) override { handlers_ = std::move(handlers); }
    void show() override {
        log_.notice("[alert] Not shown, answered Cancel: " + messageText_);
        if (const auto closing = handlers_.willClose) closing();
    }
    void close() override {}

private:
    Logger log_;
    std::string messageText_;
    Handlers handlers_;
};

class CancellingAlertWindows final : public AlertWindowFactory {
public:
    // Logs on the "app" category, as the program's own alerts do.
    explicit CancellingAlertWindows(Runtime& runtime) : log_(runtime, "app") {}

    bool canCarrySheet(AlertSheetHost&) override { return false; }
    std::unique_ptr<AlertWindow> makeWindow(const Alert& alert, AlertSheetHost*) override {
        return std::make_unique<CancellingAlertWindow>(log_, alert.messageText);
    }

private:
    Logger log_;
};

}  // namespace corvane::testing
