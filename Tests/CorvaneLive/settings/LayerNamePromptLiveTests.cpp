// The layer-name prompt on a real X display (Xvfb with openbox) of 640 × 480
// pixels at QT_SCALE_FACTOR=2, where Qt has 320 × 240 logical pixels, fewer
// than the prompt would take at its own size: it opens wholly on the
// display, the window manager's frame and title bar included. Read from the
// X geometry of its window and its frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <cstdlib>
#include <memory>
#include <string>

#include "CorvaneCore/settings/ui/QtLayerNamePrompt.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/X11FramedArea.hpp"
#include "Support/X11Screenshot.hpp"
#include "Support/X11TestDisplay.hpp"

namespace corvane::testing::layer_name_prompt_live {
namespace {

const Size kSmallScreen{640, 480};

bool liesOn(const Rect& inner, const Rect& outer) {
    return inner.width() > 0 && inner.height() > 0 && inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

std::string describe(const Rect& rect) {
    return std::to_string(static_cast<int>(rect.minX())) + "," + std::to_string(static_cast<int>(rect.minY())) + " " +
           std::to_string(static_cast<int>(rect.width())) + "x" + std::to_string(static_cast<int>(rect.height()));
}

// Qt's scale for this test's application only: the next test's starts without it.
class ScaledQtApplication {
public:
    explicit ScaledQtApplication(const std::string& displayName) {
        ::setenv("DISPLAY", displayName.c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_SCALE_FACTOR", "2");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    ~ScaledQtApplication() {
        application_.reset();
        qunsetenv("QT_SCALE_FACTOR");
    }

private:
    static inline int argc_ = 1;
    static inline char name_[] = "menubar_live_tests";
    static inline char* argv_[] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

TEST(LayerNamePromptOnX11, OpensWhollyOnAScaledUpDisplayWithFewerLogicalPixelsThanItNeeds) {
    X11TestDisplay display(kSmallScreen);
    ScaledQtApplication application(display.displayName());
    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    Logger menu(runtime.clock(), systemLog, "menu");
    QtLayerNamePrompt prompt(menu);
    const Rect screen(0, 0, kSmallScreen.width, kSmallScreen.height);
    bool shown = false;
    bool framedOnScreen = false;
    Rect framed;
    prompt.onShown = [&](QDialog& dialog) {
        shown = true;
        const auto window = static_cast<xcb_window_t>(dialog.winId());
        // The window manager frames and places it a moment after it maps:
        // until then its frame may be read where it is about to leave.
        framedOnScreen = display.waitUntil(
            [&] {
                QApplication::processEvents();
                framed = framedArea(display, window);
                return framed.width() > display.clientArea(window).width() && liesOn(framed, screen);
            },
            10);
        writeX11Screenshot(display.connection(), display.root(), testArtefactsFolder() / "corvane-layer-name-prompt-640x480-scale-2.png");
        dialog.reject();
    };
    EXPECT_EQ(prompt.run("New Layer", "Name the new layer. Its name shows in the layer curtain and the palette.", "Add", "Layer 2",
                         [](const std::string& name) { return name; }),
              "");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(framedOnScreen) << "framed at " << describe(framed) << " on " << describe(screen);
}

}  // namespace
}  // namespace corvane::testing::layer_name_prompt_live
