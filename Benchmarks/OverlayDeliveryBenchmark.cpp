// The overlays' two roads, timed on the wall clock because they cross
// threads: from a structural publication made on the model queue to the
// display's overlay repainted, and from a hide to every overlay ordered
// out. Everything is what the running program uses: the production runtime
// with Qt's loop serving the main queue, the overlay controller over the Qt
// hosts (drawing offscreen), and the simulated desktop's screens, window
// list and applications. Four 1920x1080 displays side by side, each showing
// a Desktop in a 4 by 4 grid of WorkAreas whose last one is empty; 500
// windows are spread over the other WorkAreas.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuietSystemLog.hpp"
#include "Corvane/QtMainLoop.hpp"
#include "CorvaneCore/presentation/FocusPresentationApplicationGate.hpp"
#include "CorvaneCore/overlays/OverlayControllerPlatformReaders.hpp"
#include "CorvaneCore/overlays/OverlayScreenReaders.hpp"
#include "CorvaneCore/overlays/OverlayScreenResolver.hpp"
#include "CorvaneCore/overlays/WorkAreaOverlayController.hpp"
#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"
#include "CorvaneCore/overlays/ui/QtOverlayWindowFactory.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvaneCore/system/DebugWindows.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"

namespace corvane {
namespace {

constexpr int kOverlayDisplays = 4;
constexpr int kGridSide = 4;
constexpr int kWorkAreasPerDisplay = kGridSide * kGridSide;
constexpr int kWindows = 500;
constexpr int kApplications = 25;
constexpr double kDisplayWidth = 1920;
constexpr double kDisplayHeight = 1080;
// Long enough for any Debug build on a busy machine; a wait that ends here
// fails the benchmark instead of hanging it.
constexpr int kWaitLimitMilliseconds = 10'000;

Rect workAreaFrame(int display, int workArea) {
    const double width = kDisplayWidth / kGridSide;
    const double height = kDisplayHeight / kGridSide;
    return Rect(display * kDisplayWidth + (workArea % kGridSide) * width, (workArea / kGridSide) * height, width, height);
}

Uuid windowTrackingID(int window) {
    Uuid::Bytes bytes{};
    bytes[14] = static_cast<std::uint8_t>(window / 256);
    bytes[15] = static_cast<std::uint8_t>(window % 256 + 1);
    return Uuid(bytes);
}

// Runs Qt's loop, which also serves the main queue, until a paint or a
// hide that reaches a window completes what is awaited.
class OverlayEventWaiter final : public QObject {
public:
    using Awaited = std::function<bool(const QObject* window, QEvent::Type type)>;

    OverlayEventWaiter() {
        limit_.setSingleShot(true);
        QObject::connect(&limit_, &QTimer::timeout, [this] {
            timedOut_ = true;
            loop_.quit();
        });
        QApplication::instance()->installEventFilter(this);
    }
    ~OverlayEventWaiter() override { QApplication::instance()->removeEventFilter(this); }

    // False when it was not done in time.
    bool waitFor(Awaited done) {
        awaited_ = std::move(done);
        timedOut_ = false;
        limit_.start(kWaitLimitMilliseconds);
        loop_.exec();
        limit_.stop();
        awaited_ = nullptr;
        return !timedOut_;
    }

private:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        // The quit takes effect once this event has been handled, so a
        // paint is timed to its end.
        if (awaited_ && (type == QEvent::Paint || type == QEvent::Hide) && awaited_(watched, type)) {
            awaited_ = nullptr;
            loop_.quit();
        }
        return false;
    }

    QEventLoop loop_;
    QTimer limit_;
    Awaited awaited_;
    bool timedOut_ = false;
};

bool anyWindowIsVisible() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) return true;
    }
    return false;
}

// The program's main thread, overlay controller and model queue over a
// simulated desktop of four displays and 500 windows.
struct OverlayDeliveryWorld {
    OverlayDeliveryWorld() {
        for (int display = 0; display < kOverlayDisplays; ++display) desktop.display(Rect(display * kDisplayWidth, 0, kDisplayWidth, kDisplayHeight));
        contents.resize(kOverlayDisplays);
        for (int display = 0; display < kOverlayDisplays; ++display) {
            for (int workArea = 0; workArea < kWorkAreasPerDisplay; ++workArea) {
                contents[display].workAreas.push_back({workArea + 1, workAreaFrame(display, workArea), false, true, {}, std::nullopt});
            }
            contents[display].activeLayerName = "Main";
        }
        openWindows();
        emptyWorkAreas = {modelQueue, [presentations = emptyWorkAreaPresentations()] { return presentations; }};
        platform = desktop.services();
        const auto screens = platform.screens;
        const auto readers = overlayControllerPlatformReaders(platform);
        controller = WorkAreaOverlayController::make(
            {.runtime = runtime,
             .log = log,
             .appearanceSettingsStore = std::make_shared<testing::FakeAppearanceSettingsStore>(),
             .hostFactories = makeQtOverlayHostFactories({.mainQueue = runtime.mainQueue(),
                                                          .windows = nullptr,
                                                          .input = platform.input,
                                                          .pointerLocation = overlayPointerLocationReader(platform.windowServer, firstScreenMaxYReader(screens)),
                                                          .log = &log,
                                                          .makeDragToken = {},
                                                          .visibleFrameAt = overlayVisibleFrameReader(screens)},
                                                         firstScreenMaxYReader(screens)),
             .screenDescriptorsProvider = readers.screenDescriptors,
             .windowSnapshotProvider = readers.windowSnapshots,
             .isRegularApplication = readers.isRegularApplication,
             .ownProcessID = platform.processServices->currentProcessID()});
        controller->beginPresentationAfterApplicationLaunch();
    }

    // The last publication's task may still hold the controller when a
    // benchmark ends. Its overlay windows must be destroyed here, on the main
    // thread: destroyed on the model queue, they wait for the main thread,
    // which would be waiting to join that queue.
    ~OverlayDeliveryWorld() {
        modelQueue->sync([] {});
        controller.reset();
    }

    // Window n lives on display n % 4, in one of its first 15 WorkAreas,
    // inset in the WorkArea's cell; applications own 20 windows each.
    void openWindows() {
        for (int window = 0; window < kWindows; ++window) {
            const int display = window % kOverlayDisplays;
            const int workArea = window / kOverlayDisplays % (kWorkAreasPerDisplay - 1);
            if (window % (kWindows / kApplications) == 0) desktop.app("App " + std::to_string(window / (kWindows / kApplications)));
            const std::string title = "Window " + std::to_string(window);
            const Rect cell = workAreaFrame(display, workArea);
            desktop.window(title, Rect(cell.minX() + 8, cell.minY() + 8, cell.width() - 16, cell.height() - 16));
            auto& content = contents[display].workAreas[workArea];
            content.stackItems.push_back({windowTrackingID(window), 0, "com.example.app", "App", title});
            content.focusedTrackingID = content.stackItems.front().trackingID;
            content.hasPresentableWindows = true;
            content.isModelEmpty = false;
            contents[display].managedWindowIDs.insert(static_cast<std::int64_t>(desktop.windowNumber(title)));
        }
    }

    static std::string profile(int display) { return "display-" + std::to_string(display + 1) + "|desktop-1"; }

    // Every display's Desktop has its last WorkArea empty, so each shows
    // the empty-WorkArea background.
    std::vector<VisibleEmptyWorkAreaPresentation> emptyWorkAreaPresentations() const {
        std::vector<VisibleEmptyWorkAreaPresentation> presentations;
        for (const auto& content : contents) {
            OverlayRenderSnapshot render;
            render.selectedWorkAreaID = kWorkAreasPerDisplay;
            render.activeLayerName = content.activeLayerName;
            for (const auto& workArea : content.workAreas) {
                render.workAreas.push_back({std::nullopt, workArea.id, workArea.frame, workArea.hasPresentableWindows, workArea.isModelEmpty});
            }
            presentations.push_back({std::move(render), content.managedWindowIDs, [] { return true; }});
        }
        return presentations;
    }

    // What the feedback presenter does for a structural publication, here
    // on the model queue: refresh the empty-WorkArea backgrounds and hand
    // over the display's workspace, with another WorkArea selected each time.
    void publishStructure(int display, std::int64_t selectedWorkAreaID) {
        auto content = contents[display];
        content.selectedWorkAreaID = selectedWorkAreaID;
        const DesktopPresentationAuthorization authorization{profile(display), {}, DesktopPresentationScope::ActiveDesktop{}, nullptr};
        const FocusStructuralPresentationAuthorization structural{{.profileID = profile(display), .profileRevision = {Uuid(), ++revision}},
                                                                  applicationGate,
                                                                  [] { return true; }};
        modelQueue->async([controller = controller, content = std::move(content), authorization, structural, emptyWorkAreas = emptyWorkAreas] {
            controller->refreshVisibleEmptyWorkAreas(emptyWorkAreas);
            controller->showWorkspace(content, 0, authorization, structural, [](const DesktopPresentationAuthorization&) { return true; }, nullptr);
        });
    }

    // The display's overlay view (the one above application windows). Its
    // window covers only what the view paints, so the view, which spans the
    // display, tells which display it is on.
    static bool isOverlayViewOf(const QObject* object, int display) {
        const auto* view = dynamic_cast<const PlaceholderOverlayView*>(object);
        return view && view->isVisible() && !view->window()->windowFlags().testFlag(Qt::WindowStaysOnBottomHint) &&
               view->mapToGlobal(QPoint(0, 0)).x() == static_cast<int>(display * kDisplayWidth);
    }
    static const QWidget* overlayView(int display) {
        for (const QWidget* widget : QApplication::allWidgets()) {
            if (isOverlayViewOf(widget, display)) return widget;
        }
        return nullptr;
    }
    static bool everyDisplayShowsItsOverlay() {
        for (int display = 0; display < kOverlayDisplays; ++display) {
            if (!overlayView(display)) return false;
        }
        return true;
    }

    // Draws display 1's workspace and every display's background; false
    // when they do not all show.
    bool showEveryDisplay(OverlayEventWaiter& waiter) {
        publishStructure(0, 1);
        return waiter.waitFor([](const QObject*, QEvent::Type type) { return type == QEvent::Paint && everyDisplayShowsItsOverlay(); });
    }

    ProductionRuntime runtime{ProductionRuntime::Options{std::make_shared<QuietSystemLog>()}};
    QtMainLoop qtMainLoop{runtime, {{"QT_QPA_PLATFORM", "offscreen"}}, true};
    SessionHealthMonitor health;
    AppLog log{runtime.clock(), runtime.systemLog(), health};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform;
    std::vector<WorkspaceOverlayContent> contents;
    std::shared_ptr<DispatchQueue> modelQueue = runtime.makeSerialQueue(WorkspaceModelRuntime::kModelQueueLabel);
    VisibleEmptyWorkAreaSource emptyWorkAreas;
    std::shared_ptr<FocusPresentationApplicationGate> applicationGate = std::make_shared<FocusPresentationApplicationGate>(runtime, log);
    std::uint64_t revision = 0;
    std::shared_ptr<WorkAreaOverlayController> controller;
};

void structuralPublicationToRepaint(benchmark::State& state) {
    OverlayDeliveryWorld world;
    OverlayEventWaiter waiter;
    if (!world.showEveryDisplay(waiter)) return state.SkipWithError("the overlays were not shown");
    std::vector<const QWidget*> views;
    for (int display = 0; display < kOverlayDisplays; ++display) views.push_back(OverlayDeliveryWorld::overlayView(display));

    std::int64_t publication = 0;
    for (auto _ : state) {
        ++publication;
        const int display = static_cast<int>(publication % kOverlayDisplays);
        world.publishStructure(display, publication / kOverlayDisplays % kWorkAreasPerDisplay + 1);
        const QWidget* repainted = views[display];
        if (!waiter.waitFor([repainted](const QObject* window, QEvent::Type type) { return type == QEvent::Paint && window == repainted; })) {
            return state.SkipWithError("the overlay was not repainted");
        }
    }
}
// The work crosses from the model queue to the main thread: wall time.
BENCHMARK(structuralPublicationToRepaint)->UseRealTime()->Unit(benchmark::kMillisecond);

void hideToEveryOverlayOrderedOut(benchmark::State& state) {
    OverlayDeliveryWorld world;
    OverlayEventWaiter waiter;
    for (auto _ : state) {
        state.PauseTiming();
        const bool shown = world.showEveryDisplay(waiter);
        state.ResumeTiming();
        if (!shown) return state.SkipWithError("the overlays were not shown");
        world.controller->hide();
        if (!waiter.waitFor([](const QObject*, QEvent::Type type) { return type == QEvent::Hide && !anyWindowIsVisible(); })) {
            return state.SkipWithError("an overlay stayed on screen");
        }
    }
}
// The hide returns at once; the windows go on the main thread.
BENCHMARK(hideToEveryOverlayOrderedOut)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
