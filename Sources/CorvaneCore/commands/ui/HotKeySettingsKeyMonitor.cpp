#include "CorvaneCore/commands/ui/HotKeySettingsKeyMonitor.hpp"

#include <QCoreApplication>
#include <QKeyEvent>

#include "CorvaneCore/commands/HotKeySettingsPage.hpp"
#include "CorvanePlatform/Input.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"

namespace corvane {

namespace {

bool isKeyMonitorModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// Qt names the Super key Meta on X11; it is this system's Command key.
std::uint64_t keyMonitorModifierFlags(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= modifier_flag::kShift;
    if (modifiers & Qt::ControlModifier) flags |= modifier_flag::kControl;
    if (modifiers & Qt::AltModifier) flags |= modifier_flag::kOption;
    if (modifiers & Qt::MetaModifier) flags |= modifier_flag::kCommand;
    if (modifiers & Qt::KeypadModifier) flags |= modifier_flag::kNumericPad;
    return flags;
}

}  // namespace

std::optional<RecordedKeyEvent> recordedKeyEvent(const QKeyEvent& event) {
    const int key = event.key();
    if (isKeyMonitorModifierKey(key)) return std::nullopt;
    RecordedKeyEvent recorded;
    recorded.modifierFlags = keyMonitorModifierFlags(event.modifiers());
    if (key == Qt::Key_Escape) {
        recorded.keyCode = HotKeySettingsPage::kEscapeKeyCode;
    } else {
        // The native scan code is the X key code of the pressed key.
        const std::uint32_t scanCode = event.nativeScanCode();
        const auto position = scanCode > 0 && scanCode < 256 ? x11VirtualKeyCode(static_cast<std::uint8_t>(scanCode)) : std::nullopt;
        if (!position) return std::nullopt;
        recorded.keyCode = *position;
    }
    if (key > 0x20 && key < Qt::Key_Escape) recorded.charactersIgnoringModifiers = QString(QChar(key)).toLower().toStdString();
    return recorded;
}

HotKeySettingsKeyMonitor::HotKeySettingsKeyMonitor(std::function<bool(const RecordedKeyEvent&)> keyDown) : keyDown_(std::move(keyDown)) {
    QCoreApplication::instance()->installEventFilter(this);
}

HotKeySettingsKeyMonitor::~HotKeySettingsKeyMonitor() {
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
