/*
 * Shows one settings page at a time beside a sidebar. A click on a row goes to the delegate, and
 * the page changes when showContent is called with the new content. showContent updates a shown
 * generic page in place where it can, else builds a new view for setContentView to install. The
 * window grows to the page at once if it is visible, otherwise in present. The delegate is held
 * weakly, so a report to it is dropped once it has gone.
 */
#include "CorvaneCore/settings/ui/QtSettingsWindow.hpp"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"
#include "CorvaneCore/launch/ui/LauncherSettingsView.hpp"
#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"
#include "CorvaneCore/menubar/ui/SettingsPageView.hpp"
#include "CorvaneCore/settings/ui/AppExclusionSettingsView.hpp"
#include "CorvaneCore/settings/ui/LayerSettingsView.hpp"
#include "CorvaneCore/settings/ui/LayoutSettingsView.hpp"
#include "CorvaneCore/settings/ui/WindowRulesSettingsView.hpp"
#include "CorvaneCore/shell/ui/QtWindowFit.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

QtSettingsWindow::QtSettingsWindow(std::weak_ptr<SettingsWindowDelegate> delegate) : delegate_(std::move(delegate)) {
    setWindowTitle("Corvane Settings");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    resize(kWidth, kHeight);
    setMinimumSize(960, 720);
    setPalette(withReadableSelection(palette()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sidebar_ = new QListWidget(this);
    // Rows follow the order of kSettingsPages, and selectSidebarRow and showContent cast a
    // SettingsPage straight to a row number, so this order has to match the enum's values from 0.
    for (const auto page : kSettingsPages) {
        new QListWidgetItem(QString::fromUtf8(settingsPageTitle(page).data(), static_cast<int>(settingsPageTitle(page).size())), sidebar_);
    }
    // Rows as tall as the font with room around it; the column as wide as
    // the longest title needs, and never narrower than it always was.
    sidebar_->setSpacing(fontMetrics().height() / 4);
    // With a title hint of 180, a frame of 1 and characters 8 wide the sum is 180 + 2 + 16 + 16 =
    // 214, so 220 wins; a hint of 260 gives 294.
    sidebar_->setFixedWidth(std::max(220, sidebar_->sizeHintForColumn(0) + 2 * sidebar_->frameWidth() + 2 * fontMetrics().averageCharWidth() + 16));
    layout->addWidget(sidebar_);
    content_ = new QScrollArea(this);
    content_->setWidgetResizable(true);
    content_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(content_, 1);
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (selectingRow_) return;
        if (const auto delegate = delegate_.lock()) delegate->sidebarSelectionChanged(row);
    });
}

// setCurrentRow raises currentRowChanged before it returns. The flag around it keeps a selection
// made in code from reaching the delegate as if the user had clicked.
void QtSettingsWindow::selectSidebarRow(SettingsPage page) {
    selectingRow_ = true;
    sidebar_->setCurrentRow(static_cast<int>(page));
    selectingRow_ = false;
}

QWidget* QtSettingsWindow::contentView() const { return content_->widget(); }

// The scroll area takes ownership of the new view. takeWidget gives up the old one, so it has to
// be deleted here.
void QtSettingsWindow::setContentView(QWidget* view) {
    // The old page may still be handling the click that replaced it.
    if (QWidget* old = content_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The page's lines wrap to the window; the window grows to what the page
    // needs. Only a display too narrow for its widest control scrolls it
    // sideways, rather than squeeze that control below what its words need.
    content_->setWidget(view);
    if (isVisible()) growToPage();
}

// The width is settled first, because wrapped text needs a different height at each width. With a
// sidebar of 220, a scroll bar of 16 and a page hint of 1000, the width is 1236 and the height is
// asked for at 1000; a hint of 800 leaves the width at 1160 and asks at 924. Room for the scroll
// bar is kept whether or not it shows.
void QtSettingsWindow::growToPage() {
    const QWidget* view = content_->widget();
    const QScreen* screen = qtScreenOf(*this);
    if (!view || !screen) return;
    const int scrollBar = content_->verticalScrollBar()->sizeHint().width();
    const int width = std::max(kWidth, sidebar_->width() + view->sizeHint().width() + scrollBar);
    const int height = std::max(kHeight, qtHeightAtWidth(*view, width - sidebar_->width() - scrollBar));
    growQtWindowToFit(*this, QSize(width, height), *screen);
}

void QtSettingsWindow::showContent(SettingsPage page, const SettingsWindowContent& content) {
    if (sidebar_->currentRow() != static_cast<int>(page)) selectSidebarRow(page);
    // Compared before shownPage_ is overwritten on the next line; the other way round it would be
    // true each time.
    const bool samePage = shownPage_ == page;
    shownPage_ = page;
    if (const auto* model = std::get_if<SettingsPageModel>(&content)) {
        auto* shown = dynamic_cast<SettingsPageView*>(contentView());
        // The same page with the same title keeps its widget and only takes the new model; a
        // different title builds a new view.
        if (samePage && shown && shown->model().title == model->title) {
            shown->update(*model);
            return;
        }
        setContentView(new SettingsPageView(*model, [delegate = delegate_](SettingsAction action, bool checked) {
            if (const auto live = delegate.lock()) live->perform(action, checked);
        }));
        return;
    }
    if (const auto* appearance = std::get_if<AppearancePaneContent>(&content)) {
        setContentView(new AppearancePaneView(appearance->controller));
        return;
    }
    // The content holds one alternative, so at most one of these tests succeeds. Unlike the
    // generic page, these panes are built anew on each call, even for the page already shown.
    if (const auto* hotKeys = std::get_if<HotKeysPaneContent>(&content)) setContentView(new HotKeySettingsView(hotKeys->page));
    if (const auto* layouts = std::get_if<LayoutsPaneContent>(&content)) setContentView(new LayoutSettingsView(layouts->controller));
    if (const auto* layers = std::get_if<LayersPaneContent>(&content)) setContentView(new LayerSettingsView(layers->controller));
    if (const auto* excluded = std::get_if<ExcludedAppsPaneContent>(&content)) setContentView(new AppExclusionSettingsView(excluded->controller));
    if (const auto* launchers = std::get_if<LaunchersPaneContent>(&content)) setContentView(new LauncherSettingsView(launchers->controller));
    if (const auto* rules = std::get_if<RulesPaneContent>(&content)) {
        setContentView(new WindowRulesSettingsView(rules->controller));
    }
}

void QtSettingsWindow::present() {
    // Work queued before the display went may still ask for a window.
    if (qtDisplayConnectionIsLost()) return;
    // As large as its page needs, up to the display's work area; beyond that the page scrolls.
    growToPage();
    if (const QScreen* screen = qtScreenOf(*this)) fitQtWindowToScreen(*this, *screen);
    show();
    raise();
    activateWindow();
}

void QtSettingsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (const auto delegate = delegate_.lock()) delegate->windowWillClose();
}

// The deleter hides the window and leaves its deletion to the event loop. The delegate can
// therefore drop its last reference from inside windowWillClose, while closeEvent is still running
// on the window. Hiding raises no close event, so a release does not report a close.
SettingsWindowFactory makeQtSettingsWindowFactory() {
    return [](std::weak_ptr<SettingsWindowDelegate> delegate) -> std::shared_ptr<SettingsWindow> {
        auto* window = new QtSettingsWindow(std::move(delegate));
        return std::shared_ptr<QtSettingsWindow>(window, [](QtSettingsWindow* released) {
            released->hide();
            released->deleteLater();
        });
    };
}

}  // namespace corvane
