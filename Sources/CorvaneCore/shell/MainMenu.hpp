#pragma once

// The program's main menu. It is never shown (the program has no menu bar
// of its own); it exists for its key equivalents, which work in every window
// of the program: Quit, and the editing commands of the focused text field.
// A key equivalent is a lower-case letter pressed with Control.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class MainMenuAction { orderFrontStandardAboutPanel, terminate, cut, copy, paste, selectAll };

struct MainMenuItem {
    std::string title;
    // None: the item is a separator.
    std::optional<MainMenuAction> action;
    // Empty: no key equivalent.
    std::string keyEquivalent;

    static MainMenuItem separator() { return {}; }
    bool isSeparator() const { return !action.has_value(); }
    bool operator==(const MainMenuItem&) const = default;
};

struct MainMenuSubmenu {
    std::string title;
    std::vector<MainMenuItem> items;
    bool operator==(const MainMenuSubmenu&) const = default;
};

struct MainMenu {
    std::vector<MainMenuSubmenu> submenus;
    bool operator==(const MainMenu&) const = default;

    // The application menu ("Corvane": About, Quit) and the Edit menu.
    static MainMenu corvane();
};

// What the application object does for the menu's application actions;
// the editing actions go to the focused text field.
struct MainMenuApplicationActions {
    std::function<void()> orderFrontStandardAboutPanel;
    std::function<void()> terminate;
};

// The application object's side: installs the menu as its main menu.
class MainMenuHost {
public:
    virtual ~MainMenuHost() = default;
    virtual void setMainMenu(MainMenu menu, MainMenuApplicationActions actions) = 0;
};

}  // namespace corvane
