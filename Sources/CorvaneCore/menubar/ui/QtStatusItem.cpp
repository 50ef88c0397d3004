#include "CorvaneCore/menubar/ui/QtStatusItem.hpp"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidgetAction>

#include "CorvaneCore/menubar/ui/DesktopMenuSummaryView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"

namespace corvane {

QtStatusItem::QtStatusItem(std::weak_ptr<StatusItemDelegate> delegate, std::function<double()> firstScreenMaxY)
    : delegate_(std::move(delegate)), firstScreenMaxY_(std::move(firstScreenMaxY)), menu_(std::make_unique<QMenu>()) {
    // Rebuilt just before it opens, so it shows that moment.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        if (updating_) return;
        if (const auto delegate = delegate_.lock()) delegate->menuNeedsUpdate();
    });
    // Queued: a chosen item is triggered after the menu hides, and it must
    // still be there when it is.
    connect(menu_.get(), &QMenu::aboutToHide, this, &QtStatusItem::applyDeferredMenu, Qt::QueuedConnection);
    // Made even while the desktop has no tray: a panel that comes up after
    // corvane, as at the start of a session, docks it then.
    tray_ = new QSystemTrayIcon(this);
    tray_->setToolTip("Corvane");
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
    });
    tray_->show();
}

bool QtStatusItem::showsInSystemTray() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QtStatusItem::~QtStatusItem() = default;

QString QtStatusItem::menuTitle(const std::string& title) { return QString::fromStdString(title).replace('&', "&&"); }

QIcon QtStatusItem::iconImage(const StatusItemIcon& icon) {
    // Beside the program, or where the installation puts the shared images.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString file = QString::fromStdString(icon.resource) + ".svg";
    for (const QString& image : {programFolder.filePath(file), programFolder.filePath("../share/corvane/status/" + file)}) {
        if (QFileInfo::exists(image)) return QIcon(image);
    }
    const std::string symbol = hasCommandPaletteSymbol(icon.symbol) ? icon.symbol : "square.grid.2x2";
    return QIcon(QPixmap::fromImage(outlinedSymbolImage(symbol, 18)));
}

QImage QtStatusItem::outlinedSymbolImage(const std::string& symbol, double pointSize) {
    // A tray may be light or dark: a dark symbol inside a light outline
    // reads on both, whichever the tray is. The outline is the symbol in
    // white, drawn shifted a little each way beneath it.
    constexpr double kPixelRatio = 2;
    constexpr int kOutline = 2;
    // Composed in pixels, then marked with the ratio again.
    QImage outline = commandPaletteSymbolImage(symbol, pointSize, QColor(255, 255, 255), kPixelRatio);
    QImage glyph = commandPaletteSymbolImage(symbol, pointSize, QColor(27, 27, 27), kPixelRatio);
    outline.setDevicePixelRatio(1);
    glyph.setDevicePixelRatio(1);
    QImage image(glyph.width() + 2 * kOutline, glyph.height() + 2 * kOutline, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int dx = 0; dx <= 2 * kOutline; ++dx) {
        for (int dy = 0; dy <= 2 * kOutline; ++dy) painter.drawImage(dx, dy, outline);
    }
    painter.drawImage(kOutline, kOutline, glyph);
    painter.end();
    image.setDevicePixelRatio(kPixelRatio);
    return image;
}

void QtStatusItem::setIcon(const StatusItemIcon& icon) {
    tray_->setIcon(iconImage(icon));
    tray_->setToolTip("Corvane");
}

void QtStatusItem::setMenu(const std::vector<StatusMenuItem>& items) {
    // Rebuilding an open menu would take the highlighted item from under the
    // user's next key or click, and Qt closes a menu whose items are cleared.
    // The open menu keeps what it showed as it opened; the news waits for it
    // to close.
    if (menu_->isVisible()) {
        deferredMenu_ = items;
        return;
    }
    deferredMenu_.reset();
    updating_ = true;
    menu_->clear();
    addItems(*menu_, items);
    updating_ = false;
}

void QtStatusItem::applyDeferredMenu() {
    if (!deferredMenu_ || menu_->isVisible()) return;
    const std::vector<StatusMenuItem> items = std::move(*deferredMenu_);
    setMenu(items);
}

void QtStatusItem::popUpMenu(const std::optional<Rect>& place) {
    QPoint at = QCursor::pos();
    if (place && firstScreenMaxY_) at = qtPointFromPlatform(Point{place->minX(), place->maxY()}, firstScreenMaxY_());
    // A pop-up menu takes the keyboard while it is open.
    menu_->popup(at);
}

void QtStatusItem::addItems(QMenu& menu, const std::vector<StatusMenuItem>& items) {
    for (const StatusMenuItem& item : items) {
        switch (item.kind) {
            case StatusMenuItem::Kind::separator: menu.addSeparator(); break;
            case StatusMenuItem::Kind::sectionHeader: menu.addAction(menuTitle(item.title))->setEnabled(false); break;
            case StatusMenuItem::Kind::summary: {
                auto* action = new QWidgetAction(&menu);
                action->setText(menuTitle(item.title));
                if (item.summary) action->setDefaultWidget(new DesktopMenuSummaryView(*item.summary));
                // Information, not a command: the keyboard passes it by, so
                // the first Down highlights the first row one can choose.
                action->setEnabled(false);
                menu.addAction(action);
                break;
            }
            case StatusMenuItem::Kind::submenu: {
                QMenu* submenu = menu.addMenu(menuTitle(item.title));
                addItems(*submenu, item.submenu);
                break;
            }
            case StatusMenuItem::Kind::action: {
                QAction* action = menu.addAction(menuTitle(item.title));
                action->setEnabled(item.isEnabled);
                if (item.isOn) {
                    action->setCheckable(true);
                    action->setChecked(*item.isOn);
                }
                if (!item.toolTip.empty()) action->setToolTip(QString::fromStdString(item.toolTip).toHtmlEscaped());
                connect(action, &QAction::triggered, this, [this, what = item.action, id = item.representedID] {
                    if (const auto delegate = delegate_.lock()) delegate->perform(what, id);
                });
                break;
            }
        }
    }
    menu.setToolTipsVisible(true);
}

StatusItemFactory makeQtStatusItemFactory(std::function<double()> firstScreenMaxY) {
    return [firstScreenMaxY](std::weak_ptr<StatusItemDelegate> delegate) -> std::shared_ptr<StatusItem> {
        auto* item = new QtStatusItem(std::move(delegate), firstScreenMaxY);
        return std::shared_ptr<QtStatusItem>(item, [](QtStatusItem* released) { released->deleteLater(); });
    };
}

}  // namespace corvane
