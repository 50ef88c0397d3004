// A program killed in the middle of a layer switch loses no window: the
// next run over the same desktop and settings shows each window the switch
// minimised, or keeps it hidden in its layer, where quitting shows it again.
//
// The switch runs in a child process (layer_switch_crash_child) over a
// simulated world kept in a file; it is killed once the curtain is up,
// between the two minimises of the hiding batch, or after the switch saved
// its hidden windows. The next run starts the whole routine in this process
// over the world the child left.

#include "StartupHarness.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/TestDeadlines.hpp"
#include "Tools/LayerSwitchCrashScenario.hpp"

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/shell/CorvaneAppSession.hpp"
#include "CorvaneCore/workspace/LayerHiddenWindowStore.hpp"
#include "CorvaneCore/workspace/WorkspaceModelRuntime.hpp"
#include "CorvanePlatform/linux/JsonFileUserDefaults.hpp"
#include "CorvanePlatform/sim/SimWorldFile.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvane::testing {
namespace {

// Long enough for a loaded machine (stretched in a sanitizer build); a child
// that neither reaches its point nor ends fails the test after it.
const int kChildDeadlineMilliseconds = testDeadlineMilliseconds(60'000);

std::filesystem::path crashChildProgram() { return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "layer_switch_crash_child"; }

// Reads one line from `descriptor`, waiting at most until the deadline;
// empty when the writer ended or the deadline passed first.
std::string readLineBefore(int descriptor, int deadlineMilliseconds) {
    std::string line;
    pollfd waiting{descriptor, POLLIN, 0};
    while (::poll(&waiting, 1, deadlineMilliseconds) == 1) {
        char byte = 0;
        if (::read(descriptor, &byte, 1) != 1 || byte == '\n') return line;
        line += byte;
    }
    return {};
}

// Runs the child until it writes its kill point's line, kills it there and
// answers the line.
std::string killChildAt(const std::filesystem::path& worldFile, const std::filesystem::path& home, const std::string& point) {
    int output[2];
    if (::pipe(output) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string program = crashChildProgram().string();
    std::vector<std::string> words{program, worldFile.string(), home.string(), point};
    std::vector<char*> arguments;
    for (auto& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        return "could not start " + program;
    }
    const std::string line = readLineBefore(output[0], kChildDeadlineMilliseconds);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output[0]);
    return line;
}

// One Desktop with Mail's "Inbox" and Notes' "Draft", both in the Main
// layer once the program starts.
struct CrashDesktop {
    CrashDesktop() {
        DeterministicRuntime runtime{deterministicTestOptions()};
        const auto world = SimDesktop::make(runtime);
        world->keepWorldInFile(worldFile);
        const DisplayID display = world->addDisplay({.bounds = Rect(0, 0, 1440, 900)});
        world->addSpace(display, {.uuid = "LAYERS-DESKTOP"});
        const ProcessID mail = world->launchApplication({.bundleIdentifier = "com.example.mail", .name = "Mail", .activates = true});
        const ProcessID notes = world->launchApplication({.bundleIdentifier = "com.example.notes", .name = "Notes"});
        inbox = world->openWindow({.pid = mail, .title = "Inbox", .frame = Rect(100, 100, 600, 500)});
        draft = world->openWindow({.pid = notes, .title = "Draft", .frame = Rect(700, 200, 500, 400), .focused = false});
        std::filesystem::create_directories(home);
    }

    // The windows minimised in the world as the file holds it now, with
    // their entries for the saved hidden set.
    std::map<WindowNumber, std::string> minimisedWindows() const {
        SimDesktopState state;
        decodeSimWorld(SimWorldFile(worldFile).read().value_or(""), state);
        std::map<WindowNumber, std::string> minimised;
        for (const auto& [number, window] : state.windows) {
            if (window.minimized) minimised[number] = LayerHiddenWindowStore::entry(window.pid, number);
        }
        return minimised;
    }

    // The hidden set the killed run saved.
    std::set<std::string> savedHiddenEntries() const {
        DeterministicRuntime runtime{deterministicTestOptions()};
        JsonFileUserDefaults defaults(layerSwitchCrashDefaultsFile(home), Logger(runtime, "storage"));
        const auto saved = defaults.stringArrayValue(LayerHiddenWindowStore::kDefaultsKey).value_or(std::vector<std::string>{});
        return {saved.begin(), saved.end()};
    }

    ScratchFolder folder;
    std::filesystem::path worldFile = folder / "world.json";
    std::filesystem::path home = folder / "home";
    WindowNumber inbox = 0;
    WindowNumber draft = 0;
};

// What the next run finds for one window the switch had minimised.
struct WindowAfterRelaunch {
    bool minimised = false;
    bool inModel = false;
    bool layerHidden = false;
    bool inActiveLayer = false;
    std::string layerName;
};

std::ostream& operator<<(std::ostream& out, const WindowAfterRelaunch& window) {
    return out << "{minimised=" << window.minimised << " inModel=" << window.inModel << " layerHidden=" << window.layerHidden
               << " inActiveLayer=" << window.inActiveLayer << " layer=" << window.layerName << "}";
}

WindowAfterRelaunch findInModel(CorvaneAppSession& session, SimDesktop& world, WindowNumber number) {
    WindowAfterRelaunch found;
    found.minimised = world.snapshot().windows.at(number).minimized;
    const auto& components = session.components();
    const auto hidden = components.modelRuntime->lifecycle().withLock(
        [](const WorkspaceModelRuntime::LifecycleState& state) { return state.layerHiddenTrackingIDs; });
    components.modelRuntime->queue()->syncResult([&] {
        for (const auto& [key, profile] : components.profileStore->profilesBySpaceID()) {
            for (const auto& window : profile->allRuntimeWindows()) {
                if (window->windowID() != static_cast<std::int64_t>(number)) continue;
                const auto layer = profile->layerContaining(window->trackingID());
                found.inModel = layer != nullptr;
                found.layerHidden = hidden.contains(window->trackingID());
                found.inActiveLayer = layer != nullptr && layer->id() == profile->activeLayerID();
                found.layerName = layer != nullptr ? layer->name() : "";
            }
        }
        return 0;
    });
    return found;
}

struct Relaunch {
    std::map<WindowNumber, WindowAfterRelaunch> windows;
    std::set<WindowNumber> minimisedAfterQuit;
};

// Starts the routine over the child's world and settings, looks at the
// windows once its first passes are done, and quits.
Relaunch relaunch(const CrashDesktop& desktop, const std::set<WindowNumber>& windows) {
    StartupHarness app;
    app.platform().applicationSupportDirectory = desktop.home;
    app.platform().userDefaults = std::make_shared<JsonFileUserDefaults>(layerSwitchCrashDefaultsFile(desktop.home), Logger(app.runtime(), "storage"));
    // Getting Started counts as finished, as in every harness run.
    app.platform().userDefaults->setInteger("onboardingCompletedVersion", 4);
    app.world()->keepWorldInFile(desktop.worldFile);
    Relaunch result;
    app.at(2, [&] {
        for (const WindowNumber number : windows) result.windows[number] = findInModel(*app.session(), *app.world(), number);
    });
    app.quitAt(3);
    app.run();
    for (const auto& [number, window] : app.world()->snapshot().windows) {
        if (window.minimized) result.minimisedAfterQuit.insert(number);
    }
    return result;
}

struct KillCase {
    std::string point;
    // How many of the two windows the switch had minimised when it died.
    std::size_t minimisedAtKill;
    // A switch that finished and saved leaves its windows to the layer
    // they were hidden in; an interrupted one may leave them to be shown.
    bool keptInMain;
};

TEST(LayerSwitchCrash, EveryWindowTheSwitchHidIsShownOrKeptHiddenInItsLayerByTheNextRun) {
    const KillCase cases[] = {
        {kLayerSwitchCrashCurtain, 0, false},
        {kLayerSwitchCrashMinimise, 1, false},
        {kLayerSwitchCrashSaved, 2, true},
    };
    for (const auto& killCase : cases) {
        SCOPED_TRACE("killed at " + killCase.point);
        CrashDesktop desktop;
        ASSERT_EQ(killChildAt(desktop.worldFile, desktop.home, killCase.point), killCase.point);
        const auto minimised = desktop.minimisedWindows();
        ASSERT_EQ(minimised.size(), killCase.minimisedAtKill);
        // Each window was in the saved hidden set before it was minimised.
        const auto saved = desktop.savedHiddenEntries();
        std::set<WindowNumber> hidden;
        for (const auto& [number, entry] : minimised) {
            EXPECT_TRUE(saved.contains(entry)) << entry << " in " << ::testing::PrintToString(saved);
            hidden.insert(number);
        }

        const Relaunch next = relaunch(desktop, hidden);

        for (const WindowNumber number : hidden) {
            const WindowAfterRelaunch& window = next.windows.at(number);
            SCOPED_TRACE("window " + std::to_string(number));
            // Shown again, or minimised as a window its layer hides: never
            // minimised with no layer keeping it.
            if (window.minimised) {
                EXPECT_TRUE(window.inModel && window.layerHidden && !window.inActiveLayer) << window;
            }
            if (killCase.keptInMain) {
                EXPECT_TRUE(window.minimised) << window;
                EXPECT_EQ(window.layerName, "Main") << window;
            }
        }
        EXPECT_TRUE(next.minimisedAfterQuit.empty()) << "quitting shows every window a layer hides";
    }
}

}  // namespace
}  // namespace corvane::testing
