#pragma once

// The application-wide key monitor of the Keyboard Shortcuts page: every
// key pressed in any window of the application is offered to a handler as
// the shortcut recorder sees it; the handler says whether it takes the key
// (the key then goes no further). Modifier keys pressed alone are not
// shortcuts and always pass. Main thread only.

#include <QObject>
#include <functional>
#include <optional>

#include "CorvaneCore/commands/RecordedKeyEvent.hpp"

class QKeyEvent;

namespace corvane {

// The key as the shortcut recorder sees it: the key's position, the held
// modifiers and what the key types unmodified. None for a modifier key
// alone and for a key with no known position.
std::optional<RecordedKeyEvent> recordedKeyEvent(const QKeyEvent& event);

class HotKeySettingsKeyMonitor : public QObject {
public:
    // Installed on the application until destroyed.
    explicit HotKeySettingsKeyMonitor(std::function<bool(const RecordedKeyEvent&)> keyDown);
    ~HotKeySettingsKeyMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(const RecordedKeyEvent&)> keyDown_;
};

}  // namespace corvane
