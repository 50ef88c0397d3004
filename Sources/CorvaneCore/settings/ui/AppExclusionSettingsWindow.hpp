#pragma once

// The Excluded Apps pane in a window of its own: built on show when none is
// open, reloaded and raised on every show. While it is open the pane has a
// window for its file dialog and alerts; closing it forgets the widgets,
// the controller stays. Main thread.

#include <QPointer>
#include <memory>

class QWidget;

namespace corvane {

class AppExclusionSettingsController;

class AppExclusionSettingsWindow {
public:
    static constexpr const char* kTitle = "Excluded Apps";

    explicit AppExclusionSettingsWindow(std::shared_ptr<AppExclusionSettingsController> controller) : controller_(std::move(controller)) {}
    ~AppExclusionSettingsWindow();

    void show();
    QWidget* window() const { return window_; }

private:
    std::shared_ptr<AppExclusionSettingsController> controller_;
    QPointer<QWidget> window_;
};

}  // namespace corvane
