#pragma once

// The Layers pane: the Desktop chooser, the table of its layers, the six
// action buttons, the note and the red error line, drawn from its
// controller and reporting to it. Names are asked for in a dialog on the
// pane's window. Main thread.

#include <QWidget>
#include <memory>

#include "CorvaneCore/shell/ViewObservers.hpp"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

class LayerSettingsController;

class LayerSettingsView final : public QWidget {
public:
    explicit LayerSettingsView(std::shared_ptr<LayerSettingsController> controller, QWidget* parent = nullptr);

    QComboBox* desktopMenu() const { return desktopMenu_; }
    QTableWidget* table() const { return table_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* errorLabel() const { return error_; }
    QPushButton* button(int action) const { return buttons_[action]; }

private:
    void redraw();

    std::shared_ptr<LayerSettingsController> controller_;
    ViewRegistration changeRegistration_;
    ViewRegistration promptRegistration_;
    QComboBox* desktopMenu_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* buttons_[6] = {};
    bool redrawing_ = false;
};

}  // namespace corvane
