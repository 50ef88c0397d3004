#include "CorvaneCore/shell/ui/QtMainMenuHost.hpp"
#include "CorvaneCore/shell/ui/QtMainMenuHostFactory.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace corvane {

namespace {

// The menu's keys are lower-case letters; Qt names them by the upper-case one.
int mainMenuQtKey(const std::string& keyEquivalent) {
    if (keyEquivalent.size() != 1) return 0;
    const char letter = keyEquivalent[0];
    if (letter < 'a' || letter > 'z') return 0;
    return Qt::Key_A + (letter - 'a');
}

bool isMainMenuTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

bool isMainMenuEditingAction(MainMenuAction action) {
    return action == MainMenuAction::cut || action == MainMenuAction::copy || action == MainMenuAction::paste || action == MainMenuAction::selectAll;
}

// A field that edits typed text (line and text edits, spin boxes, editable
// combo boxes, and anything else that takes text input) handles its own
// editing keys, with its own notion of what is selected.
bool takesItsOwnEditingKeys(const QWidget* widget) {
    if (widget == nullptr) return false;
    if (isMainMenuTextField(widget) || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

}  // namespace

QtMainMenuHost::QtMainMenuHost() = default;

QtMainMenuHost::~QtMainMenuHost() {
    if (isInstalled_ && qApp != nullptr) qApp->removeEventFilter(this);
}

void QtMainMenuHost::setMainMenu(MainMenu menu, MainMenuApplicationActions actions) {
    keyEquivalents_.clear();
    for (const auto& submenu : menu.submenus) {
        for (const auto& item : submenu.items) {
            if (item.isSeparator()) continue;
            if (const int key = mainMenuQtKey(item.keyEquivalent); key != 0) keyEquivalents_.push_back({key, *item.action});
        }
    }
    actions_ = std::move(actions);
    if (!isInstalled_ && qApp != nullptr) {
        // On the application: a key pressed in any of the program's windows
        // reaches the menu before the window sees it.
        qApp->installEventFilter(this);
        isInstalled_ = true;
    }
}

void QtMainMenuHost::perform(MainMenuAction action) {
    switch (action) {
        case MainMenuAction::orderFrontStandardAboutPanel:
            if (actions_.orderFrontStandardAboutPanel) actions_.orderFrontStandardAboutPanel();
            return;
        case MainMenuAction::terminate:
            if (actions_.terminate) actions_.terminate();
            return;
        case MainMenuAction::cut: return performOnFocusedTextField("cut");
        case MainMenuAction::copy: return performOnFocusedTextField("copy");
        case MainMenuAction::paste: return performOnFocusedTextField("paste");
        case MainMenuAction::selectAll: return performOnFocusedTextField("selectAll");
    }
}

void QtMainMenuHost::performOnFocusedTextField(const char* slot) {
    QWidget* focused = QApplication::focusWidget();
    if (!isMainMenuTextField(focused)) return;
    QMetaObject::invokeMethod(focused, slot);
}

const QtMainMenuHost::KeyEquivalent* QtMainMenuHost::matchingKeyEquivalent(const QKeyEvent& event) const {
    // Control alone: Control with Shift or Alt is some other command.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return nullptr;
    for (const auto& equivalent : keyEquivalents_) {
        if (equivalent.key == event.key()) return &equivalent;
    }
    return nullptr;
}

bool QtMainMenuHost::eventFilter(QObject* watched, QEvent* event) {
    // Keys on the program's widgets: the focused one sees a key first, and
    // a key taken here goes no further.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    if (qobject_cast<QWidget*>(watched) == nullptr) return false;
    const KeyEquivalent* equivalent = matchingKeyEquivalent(*static_cast<QKeyEvent*>(event));
    if (equivalent == nullptr) return false;
    // The menu's editing items stand in only where no focused field takes
    // the key itself.
    if (isMainMenuEditingAction(equivalent->action) && takesItsOwnEditingKeys(QApplication::focusWidget())) return false;
    // The text field would otherwise claim its own editing keys first.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    perform(equivalent->action);
    return true;
}

}  // namespace corvane

namespace corvane {

std::shared_ptr<MainMenuHost> makeQtMainMenuHost() { return std::make_shared<QtMainMenuHost>(); }

}  // namespace corvane
