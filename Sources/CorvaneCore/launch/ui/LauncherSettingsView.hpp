#pragma once

// The Launchers pane: the title, the explanation, the table of launchers
// (the user's, then the built-in ones, which cannot be selected), the Add,
// Remove and Reset buttons and the status line, drawn from its controller
// and reporting to it. "Add Launcher…" offers desktop entries in a file
// dialog on the pane's window. Plain text throughout. Main thread.

#include <QWidget>
#include <memory>

#include "CorvaneCore/shell/ViewObservers.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class LauncherSettingsController;

class LauncherSettingsView final : public QWidget {
public:
    explicit LauncherSettingsView(std::shared_ptr<LauncherSettingsController> controller, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QPushButton* removeButton() const { return remove_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* statusLabel() const { return status_; }

private:
    void redraw();

    std::shared_ptr<LauncherSettingsController> controller_;
    ViewRegistration changeRegistration_;
    ViewRegistration panelRegistration_;
    QTableWidget* table_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* status_ = nullptr;
    bool redrawing_ = false;
};

}  // namespace corvane
