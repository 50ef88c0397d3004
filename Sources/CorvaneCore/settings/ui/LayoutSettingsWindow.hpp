#pragma once

// The layout editor in a window of its own, "Corvane Layouts": built on the
// first show, raised by later ones (each reloads the layouts, keeping the
// selected one). Closing it ends a recording, lets the key monitor go and
// forgets the widgets; the controller keeps the layouts and the selection,
// so the next show builds a fresh window on the same layout. Main thread.

#include <QPointer>
#include <memory>

class QWidget;

namespace corvane {

class LayoutSettingsController;

class LayoutSettingsWindow {
public:
    static constexpr const char* kTitle = "Corvane Layouts";

    explicit LayoutSettingsWindow(std::shared_ptr<LayoutSettingsController> controller) : controller_(std::move(controller)) {}
    ~LayoutSettingsWindow();

    void show();
    QWidget* window() const { return window_; }

private:
    std::shared_ptr<LayoutSettingsController> controller_;
    QPointer<QWidget> window_;
};

}  // namespace corvane
