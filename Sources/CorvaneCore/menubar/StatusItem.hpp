#pragma once

// The status item as the menu bar controller drives it: an icon and one
// menu, rebuilt from values. The Qt item implements it over the system tray;
// without one the program keeps an item that shows nothing. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/StatusMenu.hpp"
#include "CorvanePlatform/Geometry.hpp"

namespace corvane {

class StatusItemDelegate {
public:
    virtual ~StatusItemDelegate() = default;
    // The menu is about to open: it is rebuilt so it shows this moment.
    virtual void menuNeedsUpdate() = 0;
    // An item was chosen; `representedID` is the item's own.
    virtual void perform(StatusMenuAction action, const std::string& representedID) = 0;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setIcon(const StatusItemIcon& icon) = 0;
    // Replaces every item of the menu.
    virtual void setMenu(const std::vector<StatusMenuItem>& items) = 0;
    // Opens the menu at the top left of `place` (screen coordinates), or
    // where the pointer is, with the keyboard in it: the way to the menu
    // where the desktop has no tray to hold the icon.
    virtual void popUpMenu(const std::optional<Rect>& place) = 0;
    // Whether the icon shows in the desktop's system tray.
    virtual bool showsInSystemTray() const { return true; }
};

using StatusItemFactory = std::function<std::shared_ptr<StatusItem>(std::weak_ptr<StatusItemDelegate>)>;

}  // namespace corvane
