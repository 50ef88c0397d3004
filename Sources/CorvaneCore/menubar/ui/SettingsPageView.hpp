#pragma once

// Draws a settings page value (General, Backup & Diagnostics, About, the
// busy page) and hands every click to the window's delegate. A new value
// of the same shape updates the widgets in place, row by row, and an equal
// value touches nothing, so a click that spans a rebuild still lands and
// focus stays where it was. Main thread.

#include <QWidget>
#include <functional>
#include <vector>

#include "CorvaneCore/menubar/SettingsPageModel.hpp"

class QLabel;
class QVBoxLayout;

namespace corvane {

class SettingsPageView : public QWidget {
public:
    using ActionHandler = std::function<void(SettingsAction action, bool checked)>;

    SettingsPageView(const SettingsPageModel& model, ActionHandler onAction, QWidget* parent = nullptr);

    // Shows the value; in place when only texts and states changed.
    void update(const SettingsPageModel& model);
    const SettingsPageModel& model() const { return model_; }

private:
    struct RowWidgets {
        QWidget* container = nullptr;
        std::vector<QWidget*> parts;
    };

    void rebuildRows();
    RowWidgets makeRow(std::size_t index, const SettingsRow& row);
    void updateRow(std::size_t index, const SettingsRow& row);
    bool sameShape(const SettingsPageModel& other) const;

    SettingsPageModel model_;
    ActionHandler onAction_;
    QLabel* title_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<RowWidgets> rows_;
};

}  // namespace corvane
