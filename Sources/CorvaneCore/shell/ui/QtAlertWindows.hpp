#pragma once

// Alert windows in Qt: a window of its own that is not modal, centred on the
// screen, raised and activated, titled with the alert's message; or a sheet,
// a window-modal dialog on a visible window of the program that shows no
// modal window yet. Every text is plain text. Main thread.

#include <memory>

#include "CorvaneCore/shell/AlertWindow.hpp"

namespace corvane {

class QtAlertWindows final : public AlertWindowFactory {
public:
    bool canCarrySheet(AlertSheetHost& host) override;
    std::unique_ptr<AlertWindow> makeWindow(const Alert& alert, AlertSheetHost* sheetHost) override;
};

}  // namespace corvane
