#pragma once

// Alert windows without a display: each keeps what it shows and lets a test
// click its buttons or close it as a user would. The record outlives the
// window, so a test can also click after the alert ended.

#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "CorvaneCore/shell/AlertWindow.hpp"

namespace corvane::testing {

struct RecordedAlertWindow {
    Alert alert;
    AlertSheetHost* sheetHost = nullptr;
    AlertWindow::Handlers handlers;
    bool isShown = false;
    int closes = 0;
    // Brought to the front again while up.
    int timesBroughtForward = 0;
    bool isDestroyed = false;

    // The user clicks button `index` (0-based); a detached window ignores it.
    void click(std::size_t index) {
        if (index >= alert.buttonTitles.size()) throw std::out_of_range("no such alert button");
        if (const auto chosen = handlers.buttonChosen) chosen(AlertPresenter::firstButtonResponse + static_cast<int>(index));
    }
    // The user closes the window another way (its close button, Escape).
    void closeByUser() {
        isShown = false;
        if (const auto closing = handlers.willClose) closing();
    }
    bool isDetached() const { return !handlers.buttonChosen && !handlers.willClose; }
};

class RecordingAlertWindow final : public AlertWindow {
public:
    explicit RecordingAlertWindow(std::shared_ptr<RecordedAlertWindow> record) : record_(std::move(record)) {}
    ~RecordingAlertWindow() override { record_->isDestroyed = true; }

    void setHandlers(Handlers handlers) override { record_->handlers = std::move(handlers); }
    void show() override { record_->isShown = true; }
    void close() override {
        record_->isShown = false;
        ++record_->closes;
    }
    void bringForward() override { ++record_->timesBroughtForward; }

private:
    std::shared_ptr<RecordedAlertWindow> record_;
};

class RecordingAlertWindows final : public AlertWindowFactory {
public:
    bool canCarrySheet(AlertSheetHost& host) override { return sheetCapableHosts.contains(&host); }
    std::unique_ptr<AlertWindow> makeWindow(const Alert& alert, AlertSheetHost* sheetHost) override {
        auto record = std::make_shared<RecordedAlertWindow>();
        record->alert = alert;
        record->sheetHost = sheetHost;
        windows.push_back(record);
        return std::make_unique<RecordingAlertWindow>(std::move(record));
    }

    RecordedAlertWindow& last() { return *windows.back(); }

    // Hosts that are visible and show no sheet or other modal window yet.
    std::set<AlertSheetHost*> sheetCapableHosts;
    std::vector<std::shared_ptr<RecordedAlertWindow>> windows;
};

}  // namespace corvane::testing
