#pragma once

// The Keyboard Shortcuts page's widgets: draws the page's sections and rows
// and its status line, tells a conflict under the row that met it, and
// hands every click to the page. It keeps no state
// of its own: after each action, and after the manager moved the defaults,
// it redraws from the page. Main thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class HotKeySettingsKeyMonitor;

class HotKeySettingsView : public QWidget {
public:
    // Opens the page and builds its rows.
    explicit HotKeySettingsView(std::shared_ptr<HotKeySettingsPage> page, QWidget* parent = nullptr);
    ~HotKeySettingsView() override;

    // Brings every row and the status line up to date with the page.
    void redraw();

    // Called when the view, shown as a window of its own, is closed.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct RowWidgets {
        QPushButton* shortcut = nullptr;
        QToolButton* clear = nullptr;
        QToolButton* reset = nullptr;
        // The row's line and, under it while the row's recording met a
        // conflict, the conflict's notice with Replace.
        QVBoxLayout* stack = nullptr;
    };

    void addSection(QVBoxLayout* layout, const HotKeySettingsPage::Section& section);
    QWidget* makeRow(HotKeyCommand command);
    void alignRowColumns();
    QWidget* makeConflictStrip();
    // The conflict is told under the row that recorded it, in sight.
    void showConflictAt(HotKeyCommand command, const std::string& notice);
    // Runs a page action, then redraws what it changed.
    void act(const std::function<void(HotKeySettingsPage&)>& action);

    std::shared_ptr<HotKeySettingsPage> page_;
    ViewRegistration refreshRegistration_;
    std::unique_ptr<HotKeySettingsKeyMonitor> keyMonitor_;
    std::map<HotKeyCommand, RowWidgets> rows_;
    QLabel* statusLabel_ = nullptr;
    // The shortcuts the system would not register; hidden while there are none.
    QLabel* refusalLabel_ = nullptr;
    // Shown under the recording row while its shortcut is another command's.
    QWidget* conflictStrip_ = nullptr;
    QLabel* conflictLabel_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
};

}  // namespace corvane
