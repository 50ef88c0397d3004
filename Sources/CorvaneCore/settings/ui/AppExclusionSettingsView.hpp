#pragma once

// The Excluded Apps pane: the explanation, the table of excluded apps, the
// Add, Remove and Reset buttons and the status line, drawn from its
// controller and reporting to it. "Add App…" offers desktop entries in a
// file dialog on the pane's window. Main thread.

#include <QWidget>
#include <memory>

#include "CorvaneCore/shell/ViewObservers.hpp"

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class AppExclusionSettingsController;

class AppExclusionSettingsView final : public QWidget {
public:
    explicit AppExclusionSettingsView(std::shared_ptr<AppExclusionSettingsController> controller, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* statusLabel() const { return status_; }

private:
    void redraw();

    std::shared_ptr<AppExclusionSettingsController> controller_;
    ViewRegistration changeRegistration_;
    ViewRegistration panelRegistration_;
    QTableWidget* table_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* status_ = nullptr;
    bool redrawing_ = false;
};

}  // namespace corvane
