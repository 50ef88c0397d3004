/*
 * Builds the frameless windows of resize mode, and the filter that reports left presses in them.
 * The windows of one factory share one record of the environment, the stacking order and the
 * frames given to content-sized windows; each window enters itself in the stack when built and
 * takes itself out when destroyed. Frames arrive in screen coordinates with the origin at the
 * bottom left and are converted against the first screen's maxY. A content-sized window may lie
 * elsewhere in Qt than the mode asked, so both its reported frame and the presses in it are
 * expressed in the frame it was given.
 */
#include "CorvaneCore/palette/ui/QtResizeModeWindows.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "CorvaneCore/overlays/ui/QtOverlayDesktopHint.hpp"
#include "CorvaneCore/overlays/ui/QtWindowShaper.hpp"
#include "CorvaneCore/overlays/ui/WorkAreaEditOverlayView.hpp"
#include "CorvaneCore/overlays/ui/WorkAreaResizeDividerView.hpp"
#include "CorvaneCore/palette/ui/ResizeModeGuideView.hpp"
#include "CorvaneCore/palette/ui/ResizeModeViews.hpp"
#include "CorvaneCore/shell/ui/QtPlatformPixels.hpp"
#include "CorvaneCore/shell/ui/QtWindowFit.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"

namespace corvane {

namespace {

// The window levels of resize mode, bottom to top.
enum class ResizeModeLevel { outline = 3, guide = 4, divider = 5 };

// Keeps the mode's windows stacked by level: a window ordered front rises
// within its level, and every shown window of a higher level rises after it.
class ResizeModeWindowStack {
public:
    void add(QWidget* window, ResizeModeLevel level) { windows_.push_back({window, level}); }
    void remove(QWidget* window) {
        std::erase_if(windows_, [window](const Entry& entry) { return entry.window == window; });
    }
    // Raising an outline (3) also lifts the visible guides (4) and dividers (5) back over it,
    // while raising a divider moves nothing else. Windows of the same level are left alone, so the
    // one raised last lies above its peers.
    void raise(QWidget* window, ResizeModeLevel level) {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        window->raise();
        for (const Entry& entry : windows_) {
            if (entry.level > level && entry.window && entry.window->isVisible()) entry.window->raise();
        }
    }

private:
    struct Entry {
        // Turns null if the widget is destroyed first, which raise checks before using it.
        QPointer<QWidget> window;
        ResizeModeLevel level;
    };
    std::vector<Entry> windows_;
};

// A plain filled window: the backdrop and the tiles' hosts.
class FilledWindow final : public QWidget {
public:
    explicit FilledWindow(QColor fill) : fill_(fill) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // The window's background is transparent, so the fill's own alpha decides how much shows
    // through.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

private:
    QColor fill_;
};

// How a window of the mode takes the frame the mode gives it.
enum class ResizeModeExtent {
    // Over a WorkArea or along its edge: exactly the frame's pixels.
    frame,
    // Laid out by Qt (the guide, the edge handles): as large as its content
    // in logical pixels, centred where the frame is, kept on screen. The
    // mode keeps measuring it in the frame it gave.
    content,
};

// What the windows of one factory have in common. The factory's functions, the windows and the
// mouse filter each hold it by shared pointer, so it lasts until the last of them is gone.
struct Shared {
    QtResizeModeWindowEnvironment environment;
    ResizeModeWindowStack stack;
    // The frames the mode gave its windows sized by their content.
    std::unordered_map<const QWidget*, Rect> contentFrames;

    double firstScreenMaxY() const { return environment.firstScreenMaxY ? environment.firstScreenMaxY() : 0; }
};

// The behaviour common to the mode's windows, written once over whichever interface (Base) the
// mode is to see. Derived classes add only the calls that reach their content view.
template <class Base>
class QtResizeModeWindow : public Base {
public:
    QtResizeModeWindow(std::shared_ptr<Shared> shared, std::unique_ptr<QWidget> window, ResizeModeLevel level, bool takesMouse, bool takesFocus,
                       ResizeModeExtent extent = ResizeModeExtent::frame)
        : shared_(std::move(shared)), window_(std::move(window)), level_(level), extent_(extent) {
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        if (!takesFocus) flags |= Qt::WindowDoesNotAcceptFocus;
        if (!takesMouse) flags |= Qt::WindowTransparentForInput;
        window_->setWindowFlags(flags);
        window_->setAttribute(Qt::WA_TranslucentBackground);
        // Without this, showing a window that takes no focus could still pull the keyboard from
        // the window that has it.
        window_->setAttribute(Qt::WA_ShowWithoutActivating, !takesFocus);
        QtWindowShaper::install(*window_, nullptr, shared_->environment.compositing, !takesMouse);
        shared_->stack.add(window_.get(), level_);
    }
    ~QtResizeModeWindow() override {
        // Both records are keyed by the widget's address and must go while the widget still
        // exists: contentPoint follows the keys of contentFrames, and a later widget at the same
        // address would otherwise inherit this one's frame.
        shared_->stack.remove(window_.get());
        shared_->contentFrames.erase(window_.get());
    }

    Rect frame() const override {
        // A content-sized window answers with the frame it was given, even when its layout made it
        // larger or the screen's edge pushed it aside. Before its first setFrame it answers with
        // Qt's geometry like the others.
        if (const auto given = shared_->contentFrames.find(window_.get()); given != shared_->contentFrames.end()) return given->second;
        return platformFrameFromQt(window_->geometry(), shared_->firstScreenMaxY());
    }
    // Moves without animating: the mode's own moves are instant.
    void setFrame(const Rect& frame, bool) override {
        QRect geometry = qtGeometryFromPlatform(frame, shared_->firstScreenMaxY());
        if (extent_ == ResizeModeExtent::content) {
            // The frame's width and height are taken unconverted as logical pixels; only the
            // centre comes from the converted geometry. Where conversion turns a 400 by 100 frame
            // into 200 by 50, the window still gets 400 by 100 around the same centre.
            QRect content(QPoint(), QSize(static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height()))));
            content.moveCenter(geometry.center());
            geometry = qtGeometryKeptOnScreen(content);
            // Keeps the frame as asked, not the adjusted geometry, so that reading frame() and
            // setting it again does not make the window drift.
            shared_->contentFrames[window_.get()] = frame;
        }
        // On the display it is moved to before it is sized there, so that it
        // paints in that display's pixels when its scale differs.
        if (QScreen* screen = QGuiApplication::screenAt(geometry.center()); screen && screen != window_->screen()) window_->setScreen(screen);
        window_->setGeometry(geometry);
    }
    void orderFront() override {
        // Work queued before the display went may still ask for a window.
        if (qtDisplayConnectionIsLost()) return;
        if (!window_->isVisible()) {
            setOverlayWindowOnAllDesktops(*window_, true);
            window_->show();
        }
        // Runs for a window already shown too, so ordering it front again restores the order of
        // the levels.
        shared_->stack.raise(window_.get(), level_);
    }
    void orderOut() override { window_->hide(); }
    bool isVisible() const override { return window_->isVisible(); }
    double alpha() const override { return window_->windowOpacity(); }
    void setAlpha(double alpha) override {
        // A fade left running would overwrite this opacity at its next step.
        stopFade();
        window_->setWindowOpacity(alpha);
    }
    // Starts from the present opacity, so a fade cut short at 0.4 goes on from 0.4 without a jump.
    // A duration of zero or less sets the target at once; 0.15 seconds becomes 150 ms.
    void animateAlpha(double target, double seconds) override {
        stopFade();
        if (seconds <= 0) {
            window_->setWindowOpacity(target);
            return;
        }
        auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", window_.get());
        fade->setDuration(static_cast<int>(std::lround(seconds * 1000)));
        fade->setStartValue(window_->windowOpacity());
        fade->setEndValue(target);
        fade_ = fade;
        // The animation deletes itself when it ends or is stopped. The QPointer in fade_ then
        // turns null, so stopFade cannot reach a deleted one.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    QWidget& window() const { return *window_; }

protected:
    void stopFade() {
        if (fade_) fade_->stop();
        fade_ = nullptr;
    }

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QWidget> window_;
    ResizeModeLevel level_;
    ResizeModeExtent extent_;
    QPointer<QPropertyAnimation> fade_;
};

// Wraps a view in a window that it fills edge to edge. The layout makes the view a child of the
// host, so the host owns it, and the plain view pointers kept by the window classes stay good as
// long as their window_.
template <class Content>
std::unique_ptr<QWidget> hostOf(Content* content) {
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return host;
}

// The one kind here that accepts the keyboard. orderFront shows and raises it; makeKey is the
// separate step that asks for activation.
class QtGuideWindow final : public QtResizeModeWindow<ResizeModeGuideWindow> {
public:
    QtGuideWindow(std::shared_ptr<Shared> shared, ResizeModeGuideView* view)
        : QtResizeModeWindow(std::move(shared), hostOf(view), ResizeModeLevel::guide, true, true, ResizeModeExtent::content), view_(view) {}
    void setCallbacks(ResizeModeGuideCallbacks callbacks) override { view_->setCallbacks(std::move(callbacks)); }
    void configure(const ResizeModeGuideContent& content) override { view_->configure(content); }
    void setDimensionsText(const std::string& text) override { view_->setDimensionsText(text); }
    void showHint(const std::string& text) override { view_->showHint(text); }
    void makeKey() override { window_->activateWindow(); }

private:
    ResizeModeGuideView* view_;
};

// Takes neither mouse nor focus, so clicks on a handle go through to whatever lies beneath it.
class QtHandleWindow final : public QtResizeModeWindow<ResizeModeHandleWindow> {
public:
    QtHandleWindow(std::shared_ptr<Shared> shared, ResizeModeEdgeHandleView* view)
        : QtResizeModeWindow(std::move(shared), hostOf(view), ResizeModeLevel::guide, false, false, ResizeModeExtent::content), view_(view) {}
    bool isContracting() const override { return view_->isContracting(); }
    void setContracting(bool contracting, bool animated) override { view_->setContracting(contracting, animated); }

private:
    ResizeModeEdgeHandleView* view_;
};

class QtTileWindow final : public QtResizeModeWindow<ResizeModeTileWindow> {
public:
    QtTileWindow(std::shared_ptr<Shared> shared, std::unique_ptr<QWidget> host, WorkAreaEditOverlayView* view)
        : QtResizeModeWindow(std::move(shared), std::move(host), ResizeModeLevel::outline, true, false), view_(view) {}
    void setTile(bool selected, std::optional<std::int64_t> displayNumber, const std::string& accessibilityLabel) override {
        view_->selected = selected;
        view_->displayNumber = displayNumber;
        view_->setAccessibleName(QString::fromStdString(accessibilityLabel));
        // The fields above are assigned directly, so the repaint has to be asked for here.
        view_->update();
    }

private:
    WorkAreaEditOverlayView* view_;
};

// Mouse-downs of this application's windows, judged once at the window.
class MouseDownFilter final : public QObject {
public:
    MouseDownFilter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ResizeModeMouseDownFilter filter;

    // Returning true swallows the press before the window hands it to its widgets. Other buttons,
    // other events and presses with no filter set pass through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!filter || !watched->isWindowType() || event->type() != QEvent::MouseButtonPress) return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton) return false;
        // In a content-sized window the point is worked out from the given frame; in any other it
        // is the pointer's converted screen position.
        const Point point = contentPoint(watched, press->position()).value_or(platformPointFromQt(press->globalPosition(), shared_->firstScreenMaxY()));
        // The filter may end the mode, and remove itself, while it runs.
        const auto current = filter;
        return current(point);
    }

private:
    // A press in a window sized by its content, where the mode measures it:
    // in the frame it gave that window, in the content's own units.
    std::optional<Point> contentPoint(const QObject* window, QPointF local) const {
        for (const auto& [widget, given] : shared_->contentFrames) {
            // The map holds widgets while the event names the native window, so they are matched
            // through windowHandle. Qt counts y down from the top and the frame counts up: with
            // minX 100 and maxY 500, a press at (20, 30) becomes (120, 470).
            if (widget->windowHandle() == window) return Point{given.minX() + local.x(), given.maxY() - local.y()};
        }
        return std::nullopt;
    }

    std::shared_ptr<Shared> shared_;
};

}  // namespace

// The functions returned share one stack and one mouse filter. A second call makes a separate set,
// whose windows are not kept in order with the first one's.
ResizeModeWindowFactory makeQtResizeModeWindowFactory(QtResizeModeWindowEnvironment environment) {
    auto shared = std::make_shared<Shared>(Shared{std::move(environment), {}, {}});
    auto mouseDowns = std::make_shared<MouseDownFilter>(shared);
    return {
        .makeOutline =
            [shared](const OverlayColor& accent) -> std::unique_ptr<ResizeModeWindow> {
                return std::make_unique<QtResizeModeWindow<ResizeModeWindow>>(shared, hostOf(new ResizeModeOverlayView(accent)),
                                                                              ResizeModeLevel::outline, false, false);
            },
        .makeGuide = [shared](const OverlayColor& accent) -> std::unique_ptr<ResizeModeGuideWindow> {
            return std::make_unique<QtGuideWindow>(shared, new ResizeModeGuideView(accent));
        },
        .makeHandle = [shared](WorkAreaFocusDirection direction, const OverlayColor& accent) -> std::unique_ptr<ResizeModeHandleWindow> {
            auto* view = new ResizeModeEdgeHandleView(direction, accent);
            view->reducesMotion = shared->environment.reducesMotion;
            return std::make_unique<QtHandleWindow>(shared, view);
        },
        .makeDivider = [shared](WorkAreaFocusDirection direction, std::function<void(Point)> onDrag) -> std::unique_ptr<ResizeModeWindow> {
            auto* view = new WorkAreaResizeDividerView(shared->environment.firstScreenMaxY);
            // A divider for the left or right direction stands vertical; the other directions get
            // a horizontal one.
            view->setVertical(direction == WorkAreaFocusDirection::left || direction == WorkAreaFocusDirection::right);
            view->onDrag = std::move(onDrag);
            return std::make_unique<QtResizeModeWindow<ResizeModeWindow>>(shared, hostOf(view), ResizeModeLevel::divider, true, false);
        },
        .makeBackdrop = [shared]() -> std::unique_ptr<ResizeModeWindow> {
            // Almost invisible, yet it takes the clicks that miss every tile.
            return std::make_unique<QtResizeModeWindow<ResizeModeWindow>>(shared, std::make_unique<FilledWindow>(QColor(0, 0, 0, 10)),
                                                                          ResizeModeLevel::outline, true, false);
        },
        .makeTile = [shared](std::int64_t workAreaID, std::function<void()> onSelect) -> std::unique_ptr<ResizeModeTileWindow> {
            auto* view = new WorkAreaEditOverlayView(shared->environment.displayPreferences);
            view->workAreaID = workAreaID;
            view->onSelect = std::move(onSelect);
            // The host owns the view; the window gets the plain pointer as well, to update the
            // tile later.
            return std::make_unique<QtTileWindow>(shared, hostOf(view), view);
        },
        .installLocalMouseDownFilter =
            [mouseDowns](ResizeModeMouseDownFilter filter) {
                mouseDowns->filter = std::move(filter);
                // Qt keeps one entry for each filter object, so installing again replaces the
                // function without a press being judged twice.
                qApp->installEventFilter(mouseDowns.get());
            },
        .removeLocalMouseDownFilter =
            [mouseDowns] {
                mouseDowns->filter = nullptr;
                // The application object may already be gone when the mode is torn down at exit.
                if (qApp) qApp->removeEventFilter(mouseDowns.get());
            },
    };
}

}  // namespace corvane
