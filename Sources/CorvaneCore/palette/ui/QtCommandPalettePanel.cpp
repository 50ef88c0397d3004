#include "CorvaneCore/palette/ui/QtCommandPalettePanel.hpp"

#include <QApplication>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteMaterialView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteQtEvents.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteView.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"
#include "CorvaneCore/shell/ui/QtUserActivation.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

// Sees every event of the application. Input reaches a window first and is
// then handed to its widgets, so only the window's delivery is read: each
// event is judged once.
class QtCommandPalettePanel::LocalEventFilter final : public QObject {
public:
    CommandPaletteLocalEventFilter filter;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!filter || !watched->isWindowType()) return false;
        const auto* window = static_cast<QWindow*>(watched);
        const auto local = commandPaletteLocalEvent(*event, static_cast<WindowNumber>(window->winId()));
        if (!local) return false;
        // The filter may replace or remove itself while it runs.
        const auto current = filter;
        return current(*local);
    }
};

QtCommandPalettePanel::QtCommandPalettePanel(const CommandPalettePanelConfiguration& configuration, QtCommandPalettePanelEnvironment environment)
    : environment_(std::move(environment)),
      window_(std::make_unique<CommandPaletteMaterialView>(environment_.appearance)),
      eventFilter_(std::make_unique<LocalEventFilter>()) {
    // A tool window stays out of task lists and window cycling.
    window_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    CommandPaletteViewWindow host{
        .frame = [this]() -> std::optional<Rect> { return frame(); },
        .setFrame = [this](const Rect& frame) { setFrame(frame); },
        .screens = environment_.screens,
    };
    view_ = new CommandPaletteView(configuration.accentColor, configuration.maximumVisibleWindowResults, std::move(host));
    // The content draws in the ink of the material under it, now and after every change of appearance.
    view_->setInk(window_->ink());
    window_->setAppearanceChangeHandler([this] { view_->setInk(window_->ink()); });
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFrame(Rect(0, 0, kCommandPaletteWidth, kCommandPaletteMinimumHeight));
}

QtCommandPalettePanel::~QtCommandPalettePanel() { removeLocalEventFilter(); }

CommandPaletteContentView& QtCommandPalettePanel::contentView() { return *view_; }
QWidget& QtCommandPalettePanel::window() const { return *window_; }

double QtCommandPalettePanel::firstScreenMaxY() const { return firstScreenMaxYReader(environment_.screens)(); }

// The frame asked for, not the one Qt reads back: while the window manager
// takes in a newly shown panel, Qt can hold the panel's place inside the
// window manager's frame (its corner) for a while, and a render then would
// centre the panel on that corner and move it there for good.
Rect QtCommandPalettePanel::frame() const { return frame_; }

void QtCommandPalettePanel::setFrame(const Rect& frame) {
    frame_ = frame;
    window_->setGeometry(qtGeometryFromPlatform(frame, firstScreenMaxY()));
}

void QtCommandPalettePanel::setFrameOrigin(const Point& origin) {
    const Rect current = frame();
    setFrame(Rect(origin, current.size));
}

bool QtCommandPalettePanel::isVisible() const { return window_->isVisible(); }

double QtCommandPalettePanel::alpha() const { return window_->windowOpacity(); }

void QtCommandPalettePanel::setAlpha(double alpha) {
    endRunningFade();
    window_->setWindowOpacity(alpha);
}

void QtCommandPalettePanel::postCompletion(std::function<void()> completion) {
    if (!completion) return;
    if (environment_.mainQueue) {
        environment_.mainQueue->async(std::move(completion));
    } else {
        QTimer::singleShot(0, qApp, std::move(completion));
    }
}

void QtCommandPalettePanel::endRunningFade() {
    if (!fade_) return;
    QPointer<QPropertyAnimation> fade = fade_;
    fade_ = nullptr;
    fade->stop();
    fade->deleteLater();
    postCompletion(std::exchange(fadeCompletion_, nullptr));
}

void QtCommandPalettePanel::animateAlpha(double target, double seconds, std::function<void()> completion) {
    endRunningFade();
    if (seconds <= 0) {
        window_->setWindowOpacity(target);
        postCompletion(std::move(completion));
        return;
    }
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
    fade->setDuration(static_cast<int>(std::lround(seconds * 1000)));
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(target);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade_ = fade;
    fadeCompletion_ = std::move(completion);
    QObject::connect(fade, &QPropertyAnimation::finished, window_.get(), [this, fade] {
        if (fade_ != fade) return;
        fade_ = nullptr;
        fade->deleteLater();
        postCompletion(std::exchange(fadeCompletion_, nullptr));
    });
    fade->start();
}

void QtCommandPalettePanel::orderFrontAndMakeKey() {
    // Work queued before the display went may still ask for the panel.
    if (qtDisplayConnectionIsLost()) return;
    if (!window_->isVisible()) {
        setOverlayWindowOnAllDesktops(*window_, true);
        window_->show();
    } else if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        // A newly shown window is already in front; an offscreen one has no order.
        window_->raise();
    }
    activateWindowForTheUser(*window_);
}

void QtCommandPalettePanel::orderOut() { window_->hide(); }

void QtCommandPalettePanel::installLocalEventFilter(CommandPaletteLocalEventFilter filter) {
    eventFilter_->filter = std::move(filter);
    // Installing again moves it to the front, which does no harm.
    qApp->installEventFilter(eventFilter_.get());
}

void QtCommandPalettePanel::removeLocalEventFilter() {
    eventFilter_->filter = nullptr;
    if (qApp) qApp->removeEventFilter(eventFilter_.get());
}

}  // namespace corvane
