// Quitting while layer hiding is at work: a pass queued, armed or still
// minimising when the quit comes hides nothing the quit shows, nothing it
// reads is released under it, and the saved hidden set is the one the quit
// left, which the next start follows. Work that outlasts every wait keeps
// the components instead.
//
// Two Desktops, each with a "Work" layer over Main: Mail's "Inbox" and
// Notes' "Draft" sit in the back layer of the Desktop shown at quit,
// TextEdit's "Letter" in the back layer of the other one. The quit shows
// the first two and leaves "Letter" hidden and saved; the next start, over
// the same world and settings, keeps it hidden in its layer.

#include "StartupHarness.hpp"
#include "Support/DeterministicTest.hpp"

#include "CorvaneCore/autotile/DesktopLayerHiding.hpp"
#include "CorvaneCore/layers/LayoutManagerLayerCommands.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace corvane::testing {
namespace {

// What is in the way of the quit, set up just before it.
enum class Interference {
    // A pass queued on the model queue as the quit begins.
    queuedPass,
    // A pass minimising a window the user showed, the application taking a
    // second to answer, and another pass armed to run while the quit waits.
    armedBehindARunningPass,
    // A pass whose minimise takes longer than every wait of the quit.
    passRunningPastTheQuitsWaits,
    // A layer activation that outlasts the release's wait too.
    activationOutlastingEveryWait,
};

constexpr double kQuitAt = 7;

// The world and settings both runs share.
struct QuitDesktops {
    ScratchFolder folder;
    std::filesystem::path worldFile = folder / "world.json";
    std::filesystem::path home = folder / "home";
    WindowNumber inbox = 0;
    WindowNumber draft = 0;
    WindowNumber letter = 0;
    SpaceID shownAtQuit = 0;
    SpaceID other = 0;

    QuitDesktops() { std::filesystem::create_directories(home); }

    std::filesystem::path defaultsFile() const { return home / "defaults.json"; }

    // Points a run's platform at the shared world and settings.
    void use(StartupHarness& app) const {
        app.platform().applicationSupportDirectory = home;
        app.platform().userDefaults = std::make_shared<JsonFileUserDefaults>(defaultsFile(), Logger(app.runtime(), "storage"));
        // Getting Started counts as finished, as in every harness run.
        app.platform().userDefaults->setInteger("onboardingCompletedVersion", 4);
        app.world()->keepWorldInFile(worldFile);
    }

    void stage(StartupHarness& app) {
        SimDesktop& world = *app.world();
        const DisplayID display = world.addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        shownAtQuit = world.addSpace(display, {.uuid = "QUIT-DESKTOP"});
        other = world.addSpace(display, {.uuid = "OTHER-DESKTOP"});
        const ProcessID mail = world.launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        const ProcessID notes = world.launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        const ProcessID editor = world.launchApplication({.bundleIdentifier = "com.example.textedit", .name = "TextEdit"});
        inbox = world.openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        draft = world.openWindow({.pid = notes, .title = "Draft", .frame = Rect(700, 200, 500, 400), .focused = false});
        letter = world.openWindow({.pid = editor, .title = "Letter", .frame = Rect(200, 150, 600, 500), .spaces = {other}, .focused = false});
    }

    bool minimised(const StartupHarness& app, WindowNumber window) const { return app.world()->snapshot().windows.at(window).minimized; }

    // The window entries of the saved hidden set, as the file holds them now.
    std::set<std::string> savedHiddenWindows() const {
        DeterministicRuntime runtime{deterministicTestOptions()};
        JsonFileUserDefaults defaults(defaultsFile(), Logger(runtime, "storage"));
        std::set<std::string> windows;
        for (const auto& entry : defaults.stringArrayValue(LayerHiddenWindowStore::kDefaultsKey).value_or(std::vector<std::string>{})) {
            if (LayerHiddenWindowStore::address(entry)) windows.insert(entry);
        }
        return windows;
    }

    std::string entry(const StartupHarness& app, WindowNumber window) const {
        return LayerHiddenWindowStore::entry(app.world()->snapshot().windows.at(window).pid, window);
    }
};

// The window's layer on its Desktop and whether a layer holds it hidden,
// as the model of the running program has it.
struct ModelWindow {
    std::string layerName;
    bool layerActive = false;
    bool layerHidden = false;
    friend bool operator==(const ModelWindow&, const ModelWindow&) = default;
};

std::ostream& operator<<(std::ostream& out, const ModelWindow& window) {
    return out << "{layer=" << window.layerName << " active=" << window.layerActive << " hidden=" << window.layerHidden << "}";
}

std::optional<ModelWindow> modelWindow(const CorvaneAppSession& session, WindowNumber number) {
    const auto& components = session.components();
    const auto hidden = components.modelRuntime->lifecycle().withLock(
        [](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
    return components.modelRuntime->queue()->syncResult([&]() -> std::optional<ModelWindow> {
        for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
            for (const auto& window : profile->allRuntimeWindows()) {
                if (window->windowID() != static_cast<std::int64_t>(number)) continue;
                const auto layer = profile->layerContaining(window->trackingID());
                if (!layer) continue;
                return ModelWindow{layer->name(), layer->id() == profile->activeLayerID(), hidden.contains(window->trackingID())};
            }
        }
        return std::nullopt;
    });
}

// The first run: both Desktops get a "Work" layer that hides their windows,
// the first Desktop is shown again, and the interference meets the quit.
struct FirstRun {
    FirstRun(QuitDesktops& desktops, std::uint64_t seed, Interference interference) : app({.seed = seed}) {
        desktops.use(app);
        desktops.stage(app);
        auto createWorkLayer = [this] { app.session()->components().layerCommands->createLayer("Work", std::nullopt); };
        app.at(1, createWorkLayer);
        app.at(2, [this, &desktops] { app.world()->showSpace(desktops.other); });
        app.at(3.5, createWorkLayer);
        app.at(5, [this, &desktops] { app.world()->showSpace(desktops.shownAtQuit); });
        app.at(kQuitAt - 0.1, [this, &desktops, interference] {
            hiddenBeforeQuit = desktops.minimised(app, desktops.inbox) && desktops.minimised(app, desktops.draft) &&
                               desktops.minimised(app, desktops.letter);
            const auto& components = app.session()->components();
            profileStore = components.profileStore;
            if (interference == Interference::queuedPass) return;
            if (interference == Interference::activationOutlastingEveryWait) {
                // Waiting on an application that does not answer.
                app.session()->components().layoutManager->layerActivationQueue()->async([this] { app.runtime().sleep(30); });
                return;
            }
            // The user shows the Draft by hand; the next pass minimises it
            // again, and Notes takes its time to answer.
            app.world()->configureWindow(desktops.draft, [](SimWindow& window) { window.minimized = false; });
            app.world()->holdMinimise(0, [this, seconds = notesAnswersAfter(interference)] { app.runtime().sleep(seconds); });
            components.layerHiding->reconcileLayerHiding();
        });
        app.at(kQuitAt, [this, interference] {
            const auto& components = app.session()->components();
            if (interference == Interference::queuedPass) components.layerHiding->reconcileLayerHiding();
            if (interference == Interference::armedBehindARunningPass) components.layoutManager->layers().scheduleLayerHidingReconciliation(0.3);
            app.platform().defaultNotifications->post(std::string(default_notification::kApplicationWillTerminate));
        });
    }

    static double notesAnswersAfter(Interference interference) {
        switch (interference) {
            case Interference::armedBehindARunningPass: return 1;
            // Past the 3.0 s of the layer restoration and the 0.5 s of the placements.
            case Interference::passRunningPastTheQuitsWaits: return 4;
            case Interference::queuedPass:
            case Interference::activationOutlastingEveryWait: return 0;
        }
        return 0;
    }

    StartupHarness app;
    bool hiddenBeforeQuit = false;
    std::weak_ptr<DesktopProfileStore> profileStore;
};

void quitWithInterference(QuitDesktops& desktops, std::uint64_t seed, Interference interference) {
    FirstRun first(desktops, seed, interference);
    StartupHarness& app = first.app;

    app.run();

    ASSERT_TRUE(first.hiddenBeforeQuit);
    // Nothing is left to run, and what ran after the quit read nothing released.
    EXPECT_TRUE(app.runtime().runUntilIdle(60));
    EXPECT_TRUE(app.runtime().faults().empty()) << ::testing::PrintToString(app.runtime().faults());
    EXPECT_TRUE(first.profileStore.expired()) << "the components are released once the queued work is done";
    // The Desktop shown at quit shows its windows; the other keeps its own hidden.
    EXPECT_FALSE(desktops.minimised(app, desktops.inbox)) << ::testing::PrintToString(app.traces("layer.minimize"));
    EXPECT_FALSE(desktops.minimised(app, desktops.draft)) << ::testing::PrintToString(app.traces("layer.minimize"));
    EXPECT_TRUE(desktops.minimised(app, desktops.letter));
    EXPECT_EQ(desktops.savedHiddenWindows(), std::set<std::string>{desktops.entry(app, desktops.letter)});
    EXPECT_EQ(app.traces("layer.hiding.stopped").size(), 1u);
    const auto restored = app.traces("layer.hidden.restored");
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(restored[0].find("cause=quit"), std::string::npos);
}

// The next start over the same world and settings, until the other Desktop
// has been shown.
void startAgain(const QuitDesktops& desktops, std::uint64_t seed) {
    StartupHarness app({.seed = seed});
    desktops.use(app);
    bool letterHiddenAtStart = false;
    app.at(1, [&] {
        letterHiddenAtStart = desktops.minimised(app, desktops.letter);
        app.world()->showSpace(desktops.other);
    });
    std::optional<ModelWindow> letter;
    bool letterHiddenOnItsDesktop = false;
    app.at(3, [&] {
        letterHiddenOnItsDesktop = desktops.minimised(app, desktops.letter);
        letter = modelWindow(*app.session(), desktops.letter);
    });
    app.quitAt(4);

    app.run();

    EXPECT_TRUE(letterHiddenAtStart);
    EXPECT_TRUE(letterHiddenOnItsDesktop);
    EXPECT_EQ(letter, (ModelWindow{.layerName = "Main", .layerActive = false, .layerHidden = true}));
}

struct QuitInterferenceCase {
    Interference interference;
    const char* name;
};

// One test per interference, so that each stays well inside the test time
// limit under the sanitizers.
class QuitDuringLayerHidingWith : public ::testing::TestWithParam<QuitInterferenceCase> {};

TEST_P(QuitDuringLayerHidingWith, TheQuitShowsTheShownDesktopsWindowsSavesTheRestAndTheNextStartKeepsThemHidden) {
    const auto interference = GetParam().interference;
    forEachSeed(3, [&](std::uint64_t seed) {
        QuitDesktops desktops;
        quitWithInterference(desktops, seed, interference);
        if (::testing::Test::HasFatalFailure()) return;
        startAgain(desktops, seed);
    });
}

INSTANTIATE_TEST_SUITE_P(QuitDuringLayerHiding, QuitDuringLayerHidingWith,
                         ::testing::Values(QuitInterferenceCase{Interference::queuedPass, "AQueuedPass"},
                                           QuitInterferenceCase{Interference::armedBehindARunningPass, "APassArmedBehindARunningOne"},
                                           QuitInterferenceCase{Interference::passRunningPastTheQuitsWaits, "APassRunningPastTheQuitsWaits"}),
                         [](const ::testing::TestParamInfo<QuitInterferenceCase>& info) { return std::string(info.param.name); });

// The components are kept for the rest of the process rather than released
// under the work, and the quit still ends. (The work is not let finish
// here: the run's log is gone with the run.)
TEST(QuitDuringLayerHiding, WorkOutlastingEveryWaitKeepsTheComponentsItReads) {
    QuitDesktops desktops;
    FirstRun first(desktops, testSeed(), Interference::activationOutlastingEveryWait);

    first.app.run();

    ASSERT_TRUE(first.hiddenBeforeQuit);
    EXPECT_FALSE(first.profileStore.expired());
    const auto lines = first.app.messages("app");
    EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& line) { return line.starts_with("Work queued before the quit is still running"); }))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.back(), "Corvane stopped.");
}

}  // namespace
}  // namespace corvane::testing
