#pragma once

// The Settings window in Qt: the sidebar of pages on the left, the selected
// page on the right. It grows to what the page needs at the display's
// scale, up to the display's work area; beyond that the page scrolls. Closing it tells the delegate, which lets it go. It
// makes the view of each subsystem's pane, so it lives above all of them.

#include <QWidget>
#include <memory>
#include <optional>

#include "CorvaneCore/menubar/SettingsWindow.hpp"
#include "CorvaneCore/settings/ui/QtSettingsWindowFactory.hpp"
#include "CorvaneCore/shell/ui/QtAlertSheetHost.hpp"

class QListWidget;
class QScrollArea;

namespace corvane {

// The panes' alerts attach to it as sheets.
class QtSettingsWindow final : public QWidget, public SettingsWindow, public QtAlertSheetHost {
public:
    static constexpr int kWidth = 1160;
    static constexpr int kHeight = 820;

    explicit QtSettingsWindow(std::weak_ptr<SettingsWindowDelegate> delegate);

    void selectSidebarRow(SettingsPage page) override;
    void showContent(SettingsPage page, const SettingsWindowContent& content) override;
    void present() override;
    AlertSheetHost* alertSheetHost() override { return this; }
    QWidget* alertSheetWidget() override { return this; }

    QListWidget* sidebar() const { return sidebar_; }
    // The page's view now shown.
    QWidget* contentView() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setContentView(QWidget* view);
    void growToPage();

    std::weak_ptr<SettingsWindowDelegate> delegate_;
    QListWidget* sidebar_ = nullptr;
    QScrollArea* content_ = nullptr;
    std::optional<SettingsPage> shownPage_;
    bool selectingRow_ = false;
};

}  // namespace corvane
