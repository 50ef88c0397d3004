#pragma once

// The Keyboard Shortcuts page's widgets: draws the page's sections and rows
// and its status line, and hands every click to the page. It keeps no state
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
    };

    void addSection(QVBoxLayout* layout, const HotKeySettingsPage::Section& section);
    QWidget* makeRow(HotKeyCommand command);
    void alignRowColumns();
    // Runs a page action, then redraws what it changed.
    void act(const std::function<void(HotKeySettingsPage&)>& action);

    std::shared_ptr<HotKeySettingsPage> page_;
    ViewRegistration refreshRegistration_;
    std::unique_ptr<HotKeySettingsKeyMonitor> keyMonitor_;
    std::map<HotKeyCommand, RowWidgets> rows_;
    QLabel* statusLabel_ = nullptr;
    // The shortcuts the system would not register; hidden while there are none.
    QLabel* refusalLabel_ = nullptr;
    // Shown while a recorded shortcut is another command's.
    QPushButton* replaceButton_ = nullptr;
};

}  // namespace corvane
