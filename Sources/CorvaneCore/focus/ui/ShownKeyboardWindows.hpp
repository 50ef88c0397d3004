#pragma once

// Which of this application's windows that take the keyboard (the palette,
// Find Window, Settings) are shown and not yet made active. The window
// manager activates a window some time after it is shown; until then such
// a window already stands for where the keyboard is going. A window that
// has had the keyboard and gave it up (Settings behind another program) no
// longer counts. Bars, overlays and tips, shown without ever taking the
// keyboard, never count. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace corvane {

class ShownKeyboardWindows final : public QObject {
public:
    // Watches the application's events; without an application it sees none.
    ShownKeyboardWindows();

    // Whether a window other than `except` is shown and waits to be made active.
    bool anyOtherThan(const QWidget* except) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> waiting_;
};

}  // namespace corvane
