// Sleep and wake from logind, heard on a private bus that stands in for the
// system bus; a signal of the same shape from anyone else is not believed.

#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LogindSleepWatcher.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "Support/TestDeadlines.hpp"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {

namespace {

// A dbus-daemon of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        // The daemon inherits the write end across the spawn, because pipe() sets no close-on-exec
        // flag, and prints its address there. If the write end is descriptor 5, the argument reads
        // "--print-address=5".
        const std::string printAddress = "--print-address=" + std::to_string(ready[1]);
        // With --nofork the spawned process is the daemon itself, so pid_ is the process the
        // destructor has to stop.
        const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", printAddress.c_str(), nullptr};
        if (posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) throw std::runtime_error("no dbus-daemon");
        ::close(ready[1]);
        // With this process's write end closed, a daemon that dies early ends the stream: read
        // gives 0 and the loop stops instead of waiting out the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(testing::testDeadlineSeconds(10));
        // The address may arrive in pieces, so the newline alone marks it complete.
        while (address_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd descriptor{ready[0], POLLIN, 0};
            // A quiet 100 ms or an interrupted poll goes back to the deadline check.
            if (::poll(&descriptor, 1, 100) <= 0) continue;
            char buffer[256];
            const auto count = ::read(ready[0], buffer, sizeof(buffer));
            if (count <= 0) break;
            address_.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(ready[0]);
        if (address_.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon did not start");
        address_.resize(address_.find('\n'));
    }
    // SIGTERM asks the daemon to end and waitpid blocks until it has, which leaves no zombie
    // behind.
    ~PrivateBus() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& address() const { return address_; }

    // A client of this bus, owning `name` when one is given.
    sd_bus* connect(const char* name = nullptr) const {
        sd_bus* bus = nullptr;
        sd_bus_new(&bus);
        sd_bus_set_address(bus, address_.c_str());
        // As a bus client the connection says hello to the daemon and is given a unique name,
        // which it needs before it can own a name or send signals.
        sd_bus_set_bus_client(bus, 1);
        if (sd_bus_start(bus) < 0) throw std::runtime_error("cannot reach the private bus");
        // Flags of 0 neither queue for the name nor take it over, so the request fails while
        // another connection owns it.
        if (name != nullptr && sd_bus_request_name(bus, name, 0) < 0) throw std::runtime_error("cannot own the name");
        return bus;
    }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// The message itself carries only path, interface, member and the flag. The daemon adds the
// sender's unique name, and that is all that tells logind from an impostor here. The flush makes
// sure the signal has left before the next one is sent on another connection.
void announceSleep(sd_bus* bus, bool sleeping) {
    sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", sleeping ? 1 : 0);
    sd_bus_flush(bus);
}

TEST(LogindSleepWatcher, logindsAnnouncementsBecomeSleepAndWakeAndNobodyElsesDo) {
    // Declared first and so destroyed last: the watcher is gone before its daemon is stopped.
    PrivateBus bus;
    ProductionRuntime runtime;
    auto center = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::vector<std::string> seen;
    for (auto name : {workspace_notification::kWillSleep, workspace_notification::kDidWake}) {
        center->addObserver(std::string(name), [&](const Notification& notification) { seen.push_back(notification.name); });
    }
    auto watcher = LogindSleepWatcher::start(runtime, center, bus.address());
    ASSERT_NE(watcher, nullptr);

    sd_bus* impostor = bus.connect();
    // The name gets its owner only after the watcher has started, so an owner that appears later
    // must be recognised.
    sd_bus* logind = bus.connect("org.freedesktop.login1");
    announceSleep(impostor, true);
    announceSleep(logind, true);
    announceSleep(logind, false);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return seen.size() >= 2; }, 10));
    announceSleep(impostor, false);
    // The impostor's second signal is behind logind's last one only if it is heard at all.
    announceSleep(logind, true);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return seen.size() >= 3; }, 10));
    // A believed impostor would add an entry: its first signal alone could give sleep, sleep, wake
    // where sleep, wake, sleep is expected.
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(workspace_notification::kWillSleep), std::string(workspace_notification::kDidWake),
                                              std::string(workspace_notification::kWillSleep)}));
    sd_bus_flush_close_unref(impostor);
    sd_bus_flush_close_unref(logind);
}

void announceShutdown(sd_bus* bus, bool shuttingDown) {
    sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForShutdown", "b", shuttingDown ? 1 : 0);
    sd_bus_flush(bus);
}

TEST(LogindSleepWatcher, logindsShutdownAnnouncementIsAPowerOffAndNobodyElsesIs) {
    PrivateBus bus;
    ProductionRuntime runtime;
    auto center = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    std::vector<std::string> seen;
    for (auto name : {workspace_notification::kWillPowerOff, workspace_notification::kWillSleep}) {
        center->addObserver(std::string(name), [&](const Notification& notification) { seen.push_back(notification.name); });
    }
    auto watcher = LogindSleepWatcher::start(runtime, center, bus.address());
    ASSERT_NE(watcher, nullptr);

    sd_bus* impostor = bus.connect();
    sd_bus* logind = bus.connect("org.freedesktop.login1");
    announceShutdown(impostor, true);
    // The argument false must post no power-off; if it did, the list would hold two of them and
    // differ from the one expected below.
    announceShutdown(logind, false);
    announceShutdown(logind, true);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return !seen.empty(); }, 10));
    // A sleep announced after it is heard after it: nothing else came before.
    announceSleep(logind, true);
    EXPECT_TRUE(runtime.runMainLoopUntil([&] { return seen.size() >= 2; }, 10));
    EXPECT_EQ(seen, (std::vector<std::string>{std::string(workspace_notification::kWillPowerOff), std::string(workspace_notification::kWillSleep)}));
    sd_bus_flush_close_unref(impostor);
    sd_bus_flush_close_unref(logind);
}

TEST(LogindSleepWatcher, withoutABusNothingIsHeard) {
    ProductionRuntime runtime;
    auto center = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
    // An address that leads to no bus gives a null watcher, not an exception.
    EXPECT_EQ(LogindSleepWatcher::start(runtime, center, "unix:path=/nonexistent/corvane-test-bus"), nullptr);
}

}  // namespace

}  // namespace corvane
