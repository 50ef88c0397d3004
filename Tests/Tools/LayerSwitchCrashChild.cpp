// Switches layers in the whole start-up routine over a simulated world kept
// in a file, and stops where its test kills it (see LayerSwitchCrashScenario.hpp).
//
//   layer_switch_crash_child <world file> <home folder> <curtain|minimise|saved>

#include "StartupHarness.hpp"
#include "Support/ScratchFolder.hpp"
#include "Tools/LayerSwitchCrashScenario.hpp"

#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "Support/layers/DrawNothingLayerCurtainPanel.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace corvane::testing {
namespace {

// Tells the test the point is reached, then waits for its kill: the
// process freezes where it is, as a crash there would leave it.
[[noreturn]] void reachKillPoint(const std::string& point) {
    std::printf("%s\n", point.c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}

// The panel that draws nothing, except that showing the curtain is a kill point.
class CurtainKillPointPanel final : public LayerCurtainPanel {
public:
    CurtainKillPointPanel(std::shared_ptr<LayerCurtainPanel> inner, bool isKillPoint) : inner_(std::move(inner)), isKillPoint_(isKillPoint) {}

    void show() override {
        inner_->show();
        if (isKillPoint_) reachKillPoint(kLayerSwitchCrashCurtain);
    }
    void fadeOut(double seconds, std::function<void()> completion) override { inner_->fadeOut(seconds, std::move(completion)); }
    void close() override { inner_->close(); }
    bool isVisible() const override { return inner_->isVisible(); }
    bool isOnActiveSpace() const override { return inner_->isOnActiveSpace(); }
    std::optional<std::string> screenName() const override { return inner_->screenName(); }
    std::int64_t windowNumber() const override { return inner_->windowNumber(); }

private:
    std::shared_ptr<LayerCurtainPanel> inner_;
    bool isKillPoint_;
};

int run(const std::filesystem::path& worldFile, const std::filesystem::path& home, const std::string& killPoint) {
    keepScratchFoldersIn(home);
    StartupHarness app;
    app.platform().applicationSupportDirectory = home;
    app.platform().userDefaults = std::make_shared<JsonFileUserDefaults>(layerSwitchCrashDefaultsFile(home), Logger(app.runtime(), "storage"));
    // Getting Started counts as finished, as in every harness run.
    app.platform().userDefaults->setInteger("onboardingCompletedVersion", 4);
    app.world()->keepWorldInFile(worldFile);

    const auto windowless = DrawNothingLayerCurtainPanel::factory(app.runtime().mainQueue());
    app.services().makeLayerCurtainPanel = [windowless, killPoint](const LayerCurtainPanelContent& content) -> std::shared_ptr<LayerCurtainPanel> {
        return std::make_shared<CurtainKillPointPanel>(windowless(content), content.isCurtain && killPoint == kLayerSwitchCrashCurtain);
    };
    if (killPoint == kLayerSwitchCrashMinimise) app.world()->holdMinimise(1, [] { reachKillPoint(kLayerSwitchCrashMinimise); });

    app.at(kLayerSwitchCrashCreateAt, [&] { app.session()->components().layerCommands->createLayer("Work", std::nullopt); });
    if (killPoint == kLayerSwitchCrashSaved) app.at(kLayerSwitchCrashSavedBy, [] { reachKillPoint(kLayerSwitchCrashSaved); });
    app.at(kLayerSwitchCrashGivesUpAt, [] {
        std::printf("%s\n", kLayerSwitchCrashMissed.c_str());
        std::fflush(stdout);
        std::_Exit(3);
    });
    app.run();
    return 3;
}

}  // namespace
}  // namespace corvane::testing

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: layer_switch_crash_child <world file> <home folder> <curtain|minimise|saved>\n");
        return 2;
    }
    try {
        return corvane::testing::run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "layer_switch_crash_child: %s\n", error.what());
        return 1;
    }
}
