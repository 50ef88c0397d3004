// What a full scan of a crowded desktop asks of the X server: 500 windows,
// each of a process of its own, as 500 terminals are. The core scans every
// few seconds while nothing happens (the window list, each application's
// windows, each window's attributes), so a scan must cost no more requests
// than there are windows, and nothing at all once every answer is in memory.

#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Accessibility.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11WindowServer.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

constexpr int kProcesses = 500;
// A snapshot of a window not in memory is thirteen requests (its type,
// transient owner, size hints and client shadow among them); a little more
// leaves room for the reads of the desktop itself, never for a request per
// application and window.
constexpr std::uint64_t kRequestsPerWindow = 15;
constexpr std::uint64_t kRequestsPerScan = 32;

struct ScanOutcome {
    std::size_t windowsRead = 0;
    std::uint64_t requests = 0;
};

class X11FullScan : public ::testing::Test {
protected:
    void SetUp() override {
        for (int index = 0; index < kProcesses; ++index) {
            const std::string position = "+" + std::to_string(index * 13 % 1100) + "+" + std::to_string(index * 7 % 650);
            display.startProgram({"xev", "-geometry", "100x80" + position});
        }
        ASSERT_TRUE(display.waitUntil([&] { return display.clientList().size() >= kProcesses; }, 240))
            << display.clientList().size() << " of " << kProcesses << " windows managed";

        processes = std::make_shared<LinuxProcessServices>(std::vector<std::string>{}, std::map<std::string, std::string>{});
        centers = SimNotificationCenters::make(runtime);
        auto connection = X11Connection::open(display.displayName());
        ASSERT_NE(connection, nullptr);
        desktop = X11Desktop::make(runtime, std::move(connection),
                                   X11DesktopOptions{static_cast<ProcessID>(::getpid()), processes, centers.workspace, centers.defaultCenter});
        desktop->start();
        accessibility = std::make_shared<X11Accessibility>(desktop);
        windowServer = std::make_shared<X11WindowServer>(desktop);
    }
    void TearDown() override {
        if (desktop) desktop->stop();
    }

    // The requests sent on the backend's connection while `work` ran, told by
    // the sequence numbers of two requests of no effect around it.
    template <class Work>
    std::uint64_t requestsDuring(const Work& work) {
        xcb_connection_t* raw = desktop->connection().raw();
        const std::uint32_t before = xcb_no_operation(raw).sequence;
        work();
        const std::uint32_t after = xcb_no_operation(raw).sequence;
        return static_cast<std::uint32_t>(after - before - 1);
    }

    // As the core scans: the windows on screen, then every application's
    // windows and what it reads of each.
    ScanOutcome scan() {
        static const std::vector<std::string> attributes{std::string(ax_attribute::kWindowNumber), std::string(ax_attribute::kTitle),
                                                         std::string(ax_attribute::kRole),         std::string(ax_attribute::kSubrole),
                                                         std::string(ax_attribute::kModal),        std::string(ax_attribute::kPosition),
                                                         std::string(ax_attribute::kSize),         std::string(ax_attribute::kMinimized)};
        ScanOutcome outcome;
        outcome.requests = requestsDuring([&] {
            windowServer->copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements);
            for (const auto& application : desktop->runningApplications()) {
                const auto windows = accessibility->copyAttributeValue(accessibility->applicationElement(application->processIdentifier()),
                                                                       ax_attribute::kWindows);
                if (!windows || windows->listValue() == nullptr) continue;
                for (const auto& entry : *windows->listValue()) {
                    const auto values = accessibility->copyMultipleAttributeValues(*entry.elementValue(), attributes);
                    if (values.values) ++outcome.windowsRead;
                }
            }
        });
        return outcome;
    }

    testing::X11TestDisplay display{Size{testing::kTestScreenWidth, testing::kTestScreenHeight}, {"-maxclients", "1024"}};
    ProductionRuntime runtime;
    std::shared_ptr<LinuxProcessServices> processes;
    SimNotificationCenters centers;
    std::shared_ptr<X11Desktop> desktop;
    std::shared_ptr<X11Accessibility> accessibility;
    std::shared_ptr<X11WindowServer> windowServer;
};

TEST_F(X11FullScan, costsRequestsLinearInTheWindowsAndNoneOnceAnswered) {
    ASSERT_TRUE(display.waitUntil([&] { return desktop->runningApplications().size() > kProcesses; }, 60))
        << desktop->runningApplications().size() << " applications";

    // The first scan reads every window the backend has not read yet.
    const ScanOutcome first = scan();
    EXPECT_GE(first.windowsRead, static_cast<std::size_t>(kProcesses));
    EXPECT_LE(first.requests, kRequestsPerWindow * kProcesses + kRequestsPerScan) << "requests of the first scan";

    // A desktop at rest: each scan after it is answered from memory, with no
    // request and so no round trip to the server. Openbox may still be
    // settling the last windows, so the quiet scan is awaited.
    ScanOutcome quiet;
    const bool answeredFromMemory = display.waitUntil(
        [&] {
            quiet = scan();
            return quiet.requests == 0;
        },
        30);
    EXPECT_TRUE(answeredFromMemory) << quiet.requests << " requests in the last scan";
    EXPECT_EQ(quiet.windowsRead, first.windowsRead);
}

}  // namespace

}  // namespace corvane
