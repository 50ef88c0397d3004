#pragma once

// The main menu on Qt's application object. No menu bar shows it; its key
// equivalents (Control + the item's key) work in every window of the
// program: Quit and About go to the application's actions, Cut, Copy, Paste
// and Select All to the focused text field. Main thread.

#include <QObject>

#include <string>
#include <vector>

#include "CorvaneCore/shell/MainMenu.hpp"

class QEvent;
class QKeyEvent;
class QWidget;

namespace corvane {

class QtMainMenuHost final : public QObject, public MainMenuHost {
public:
    QtMainMenuHost();
    ~QtMainMenuHost() override;

    void setMainMenu(MainMenu menu, MainMenuApplicationActions actions) override;

    // Carries out an item's action, as its key equivalent does.
    void perform(MainMenuAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct KeyEquivalent {
        int key;
        MainMenuAction action;
    };

    const KeyEquivalent* matchingKeyEquivalent(const QKeyEvent& event) const;
    static void performOnFocusedTextField(const char* slot);

    std::vector<KeyEquivalent> keyEquivalents_;
    MainMenuApplicationActions actions_;
    bool isInstalled_ = false;
};

}  // namespace corvane
