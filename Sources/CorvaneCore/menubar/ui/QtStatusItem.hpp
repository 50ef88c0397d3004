#pragma once

// The status item in Qt: a QSystemTrayIcon, shown once the desktop has a
// tray, and its QMenu, rebuilt from the controller's values each time it is
// about to show; values that come while it is open wait until it closes.
// Titles are shown as they are: "&" is doubled so no mnemonic is read into
// them, tool tips are escaped so no markup is.

#include <QImage>
#include <QMenu>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/menubar/StatusItem.hpp"
#include "CorvaneCore/menubar/ui/QtStatusItemFactory.hpp"

class QSystemTrayIcon;

namespace corvane {

class QtStatusItem final : public QObject, public StatusItem {
public:
    // `firstScreenMaxY` turns screen coordinates into Qt's global points.
    QtStatusItem(std::weak_ptr<StatusItemDelegate> delegate, std::function<double()> firstScreenMaxY);
    ~QtStatusItem() override;

    void setIcon(const StatusItemIcon& icon) override;
    void setMenu(const std::vector<StatusMenuItem>& items) override;
    void popUpMenu(const std::optional<Rect>& place) override;
    bool showsInSystemTray() const override;

    QMenu* menu() const { return menu_.get(); }
    // The image shown for an icon: the project's image when there is one,
    // else the icon table's symbol.
    static QIcon iconImage(const StatusItemIcon& icon);
    // The symbol drawn dark inside a light outline, at twice its size in pixels.
    static QImage outlinedSymbolImage(const std::string& symbol, double pointSize);
    // A title with "&" doubled.
    static QString menuTitle(const std::string& title);

private:
    void addItems(QMenu& menu, const std::vector<StatusMenuItem>& items);
    // The items that came while the menu was open, once it has closed.
    void applyDeferredMenu();

    std::weak_ptr<StatusItemDelegate> delegate_;
    std::function<double()> firstScreenMaxY_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    std::optional<std::vector<StatusMenuItem>> deferredMenu_;
    bool updating_ = false;
};

}  // namespace corvane
