// Any X client may write the root window's client lists. Ids in them that
// name no window are asked about once, not at every read of the window
// list, and a list longer than a display holds is not asked about at all:
// the core reads the window list every few seconds.

#include "CorvanePlatform/WindowServer.hpp"
#include "CorvanePlatform/dispatch/ProductionRuntime.hpp"
#include "CorvanePlatform/linux/LinuxProcessServices.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "CorvanePlatform/x11/X11Desktop.hpp"
#include "CorvanePlatform/x11/X11WindowServer.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvane {

namespace {

// Past every id the server hands out to its clients, from the `first`th on.
std::vector<std::uint32_t> idsOfNoWindow(std::size_t count, std::size_t first = 0) {
    std::vector<std::uint32_t> ids(count);
    for (std::size_t index = 0; index < count; ++index) ids[index] = 0x7f000000U + static_cast<std::uint32_t>(first + index);
    return ids;
}

class X11HostileRootLists : public ::testing::Test {
protected:
    void SetUp() override {
        auto connection = X11Connection::open(display.displayName());
        ASSERT_NE(connection, nullptr);
        desktop = X11Desktop::make(runtime, std::move(connection),
                                   X11DesktopOptions{static_cast<ProcessID>(::getpid()), processes, centers.workspace, centers.defaultCenter});
        desktop->start();
        windowServer = std::make_shared<X11WindowServer>(desktop);
    }
    void TearDown() override {
        if (desktop) desktop->stop();
    }

    // Writes the stacking list and waits until the backend reads it anew.
    void writeStacking(const std::vector<std::uint32_t>& ids, std::size_t namedOnceRead) {
        display.setRawProperty(display.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, 32, ids.data(), static_cast<std::uint32_t>(ids.size()));
        const auto stacking = desktop->connection().ewmh()._NET_CLIENT_LIST_STACKING;
        ASSERT_TRUE(display.waitUntil([&] { return desktop->rootWindowList(stacking).size() == namedOnceRead; }));
    }

    // The requests the backend sends while `work` runs, from any of its
    // threads, told by the sequence numbers of two requests of no effect
    // around it.
    std::uint64_t requestsWhile(const std::function<void()>& work) {
        xcb_connection_t* raw = desktop->connection().raw();
        const std::uint32_t before = xcb_no_operation(raw).sequence;
        work();
        const std::uint32_t after = xcb_no_operation(raw).sequence;
        return static_cast<std::uint32_t>(after - before - 1);
    }
    void readWindowList() { windowServer->copyWindowList(window_list_option::kOnScreenOnly | window_list_option::kExcludeDesktopElements); }
    std::uint64_t requestsOfAWindowList() { return requestsWhile([&] { readWindowList(); }); }

    testing::X11TestDisplay display;
    ProductionRuntime runtime;
    std::shared_ptr<LinuxProcessServices> processes =
        std::make_shared<LinuxProcessServices>(std::vector<std::string>{}, std::map<std::string, std::string>{});
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::shared_ptr<X11Desktop> desktop;
    std::shared_ptr<X11WindowServer> windowServer;
};

TEST_F(X11HostileRootLists, idsOfNoWindowAreAskedAboutOnceAndAListPastWhatADisplayHoldsNotAtAll) {
    constexpr std::size_t kIds = 3000;
    // A few requests of the list's own (the root's properties after a
    // change), never one per id.
    constexpr std::uint64_t kRequestsOfTheListItself = 16;

    // The window manager writes its own list again now and then (another
    // window stacked): a read that no longer saw the list, and so asked
    // about none of its ids, is made again, with ids not asked about yet.
    // Counted from the write on: the backend's event thread may ask about
    // the ids first, as it hears of the new list.
    const auto stacking = desktop->connection().ewmh()._NET_CLIENT_LIST_STACKING;
    std::uint64_t firstRead = 0;
    for (std::size_t attempt = 0; attempt < 3; ++attempt) {
        firstRead = requestsWhile([&] {
            writeStacking(idsOfNoWindow(kIds, attempt * kIds), kIds);
            readWindowList();
        });
        if (firstRead >= kIds && desktop->rootWindowList(stacking).size() == kIds) break;
    }
    EXPECT_GE(firstRead, kIds) << "each id is asked about once";
    EXPECT_LE(requestsOfAWindowList(), kRequestsOfTheListItself) << "and not again";

    writeStacking(idsOfNoWindow(65'536), 0);
    EXPECT_LE(requestsOfAWindowList(), kRequestsOfTheListItself) << "a list no display holds names no window";
}

}  // namespace

}  // namespace corvane
