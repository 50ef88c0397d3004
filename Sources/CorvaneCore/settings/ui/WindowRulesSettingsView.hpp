#pragma once

// The Rules pane: title, explanation, the store's warning and "Reset
// Rules…", the box of rule rows (switch, name, action pill, summary,
// "Edit…", "Remove"; a double click edits) or "No rules yet.", and "Add
// Rule…". Drawn from its controller and rebuilt whenever it changes. Main
// thread.

#include <QScrollArea>
#include <memory>

#include "CorvaneCore/shell/ViewObservers.hpp"

class QVBoxLayout;

namespace corvane {

class WindowRulesSettingsController;

class WindowRulesSettingsView final : public QScrollArea {
public:
    explicit WindowRulesSettingsView(std::shared_ptr<WindowRulesSettingsController> controller, QWidget* parent = nullptr);

    const std::shared_ptr<WindowRulesSettingsController>& controller() const { return controller_; }

private:
    void redraw();

    std::shared_ptr<WindowRulesSettingsController> controller_;
    ViewRegistration changeRegistration_;
    QVBoxLayout* stack_ = nullptr;
};

}  // namespace corvane
