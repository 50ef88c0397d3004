// Painting one 1920x1080 display's overlay into an image: 16 WorkAreas in
// a 4 by 4 grid (half of them empty, with labels and captions), the
// expanded stack bar of ten chips, and 40 excluded windows cut out. Both
// of the display's views are painted: the decorated one (light bar, stack
// bar) and the background one (empty WorkAreas).

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include <QApplication>
#include <QImage>

#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

// Builds one fixed render snapshot, loads it into two views that differ only in role, and times
// both rendering into the same image. The QApplication must exist before the first widget is
// constructed, so the benchmark asks for it before anything else. The platform variable is set
// first because Qt reads it during construction. Qt also keeps references to argc and argv, hence
// their static storage.
QApplication& overlayBenchmarkApplication() {
    static int argc = 1;
    static char name[] = "OverlayPaintBenchmark";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

// WorkArea ids run row by row from 1: row 1, column 1 gives id 6, framed at (480, 270). Even ids
// have presentable windows and odd ids are empty, so the selected WorkArea is a filled one.
OverlayRenderSnapshot overlayBenchmarkSnapshot() {
    OverlayRenderSnapshot snapshot;
    snapshot.selectedWorkAreaID = 6;
    snapshot.verifiedActiveWorkAreaID = 6;
    snapshot.indicatorWorkAreaID = 6;
    snapshot.activeLayerName = "Writing";
    snapshot.layerCount = 2;
    for (std::int64_t row = 0; row < 4; ++row) {
        for (std::int64_t column = 0; column < 4; ++column) {
            const std::int64_t id = row * 4 + column + 1;
            snapshot.workAreas.push_back({std::nullopt, id, Rect(static_cast<double>(column) * 480, static_cast<double>(row) * 270, 480, 270), id % 2 == 0, id % 2 == 1});
        }
    }
    std::vector<StackHUDItem> items;
    for (int n = 0; n < 10; ++n) {
        Uuid::Bytes bytes{};
        bytes[15] = static_cast<std::uint8_t>(n + 1);
        items.push_back({.trackingID = Uuid(bytes), .pid = 500 + n, .bundleIdentifier = "com.example.app" + std::to_string(n), .appName = "App",
                         .title = "Window", .isActive = n == 1});
    }
    // Ids start at 1, so index 5 is WorkArea 6; the two numbers must change together.
    snapshot.stackBar = StackHUDState{.workAreaID = 6, .frame = snapshot.workAreas[5].frame, .items = std::move(items)};
    return snapshot;
}

void overlayPaint(benchmark::State& state) {
    const auto cutouts = static_cast<int>(state.range(0));
    overlayBenchmarkApplication();
    DeterministicRuntime runtime(deterministicTestOptions(0));
    const auto makeView = [&](PlaceholderOverlayModel::Role role) {
        auto host = std::make_shared<StackBarHosting>(runtime.mainQueue(), [](double, double, std::function<void()>) {});
        auto view = std::make_unique<PlaceholderOverlayView>(std::make_shared<PlaceholderOverlayModel>(role, runtime.mainQueue(), host));
        view->resize(1920, 1080);
        auto& model = view->model();
        model.screenFrame = Rect(0, 0, 1920, 1080);
        model.snapshot = overlayBenchmarkSnapshot();
        // The cut-outs overlap, being 120 by 90 at steps of (40, 20). The fortieth starts at
        // (1560, 780) and still lies inside the view.
        for (int n = 0; n < cutouts; ++n) model.cutoutFrames.push_back(Rect(40.0 * n, 20.0 * n, 120, 90));
        view->updatePresentation(false, /*revealsStackBar=*/true);
        return view;
    };
    const auto decorated = makeView(PlaceholderOverlayModel::Role::decorated);
    const auto background = makeView(PlaceholderOverlayModel::Role::background);
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Without this, translucent paint would build up from one iteration to the next. The
        // background is rendered first so that the decorated view lands on top of it.
        image.fill(Qt::transparent);
        background->render(&image);
        decorated->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
// The run with no cut-outs is the baseline that shows what the 40 add.
BENCHMARK(overlayPaint)->Arg(40)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
