/*
 * Translates Qt key presses into the recorder's key events and offers them to one handler through
 * an event filter on the application object. A press that cannot be translated, or that the
 * handler declines, continues to its usual receiver.
 */
#include "CorvaneCore/commands/ui/HotKeySettingsKeyMonitor.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvaneCore/commands/ui/QtKeyModifiers.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/KeyboardLayout.hpp"

namespace corvane {

std::optional<RecordedKeyEvent> recordedKeyEvent(const QKeyEvent& event) {
    const int key = event.key();
    if (isQtModifierKey(key)) return std::nullopt;
    RecordedKeyEvent recorded;
    recorded.modifierFlags = qtPlatformModifierFlags(event.modifiers());
    if (key == Qt::Key_Escape) {
        // Escape is known by its meaning, so it is recognised even when its scan code has no known
        // position.
        recorded.keyCode = HotKeySettingsPage::kEscapeKeyCode;
    } else {
        // The native scan code is the X key code of the pressed key.
        const auto position = virtualKeyCodeOfNativeScanCode(event.nativeScanCode());
        if (!position) return std::nullopt;
        recorded.keyCode = *position;
    }
    // Qt codes in this range stand for characters: Key_H (0x48) gives "h". Space (0x20) and keys
    // from Key_Escape upwards, such as the arrows, leave the field as constructed.
    if (key > 0x20 && key < Qt::Key_Escape) recorded.charactersIgnoringModifiers = QString(QChar(key)).toLower().toStdString();
    return recorded;
}

HotKeySettingsKeyMonitor::HotKeySettingsKeyMonitor(std::function<bool(const RecordedKeyEvent&)> keyDown) : keyDown_(std::move(keyDown)) {
    QCoreApplication::instance()->installEventFilter(this);
}

HotKeySettingsKeyMonitor::~HotKeySettingsKeyMonitor() {
    // The application object may already be gone when the monitor is destroyed.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool HotKeySettingsKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto recorded = recordedKeyEvent(static_cast<const QKeyEvent&>(*event));
        if (recorded && keyDown_(*recorded)) return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
