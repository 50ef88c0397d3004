// Any X client may write the root window's properties. Written with more
// desktops and client windows than a display holds, or with a client list
// of ids that name no window, they must not keep Corvane busy nor swell it:
// each damaged property is logged once, the ids that answered as no window
// are not asked about again, and Corvane idles, stays small and quits at
// once when told to.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::hostile_root_properties {
namespace {

// Seconds of processor time the process has used so far.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The fields after the command name, which ends at the last ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The resident memory in megabytes.
double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

std::size_t timesLogged(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Ids of no window: past every id the server hands out to its clients.
std::vector<std::uint32_t> idsOfNoWindow(std::size_t count) {
    std::vector<std::uint32_t> ids(count);
    for (std::size_t index = 0; index < count; ++index) ids[index] = 0x7f000000U + static_cast<std::uint32_t>(index);
    return ids;
}

void writeClientLists(X11TestDisplay& display, const std::vector<std::uint32_t>& ids) {
    for (const char* list : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        display.setRawProperty(display.root(), list, XCB_ATOM_WINDOW, 32, ids.data(), static_cast<std::uint32_t>(ids.size()));
    }
}

// The share of one processor the process used over `seconds` from now.
double processorShareOver(pid_t pid, double seconds) {
    const double before = processorSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return (processorSeconds(pid) - before) / seconds;
}

TEST(CorvaneOnX11, RootPropertiesNoDisplayHoldsLeaveItIdleSmallAndQuick) {
    X11TestDisplay display;
    display.openTerminal({.title = "kept", .className = "CorvaneKept"});
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();

    const std::uint32_t desktops = 100'000;
    display.setRawProperty(display.root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL, 32, &desktops, 1);
    // Past what a display holds: the lists are damaged and read as naming none.
    writeClientLists(display, idsOfNoWindow(65'536));
    ASSERT_TRUE(corvane.waitForError("_NET_CLIENT_LIST names 65536 windows")) << corvane.errorText();
    // Within it, but naming no window: each id is asked about once, and
    // then not again at each scan.
    writeClientLists(display, idsOfNoWindow(3000));

    // Settled, it idles: the scans every few seconds ask about nothing. The
    // pause and the measured stretch are spans of time, not waits for an
    // event.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const double share = processorShareOver(corvane.pid(), 10);
    EXPECT_LT(share, 0.05) << "of one processor";
    // A sanitizer's own memory (its shadow of every byte, the freed blocks
    // it holds back) is most of what a sanitizer build holds, from the start.
    if (!isSanitizerBuild()) EXPECT_LT(residentMegabytes(corvane.pid()), 100.0);

    const auto askedAt = std::chrono::steady_clock::now();
    corvane.signal(SIGTERM);
    const auto status = corvane.finishWithin(testDeadlineSeconds(5));
    ASSERT_TRUE(status.has_value()) << corvane.errorText();
    EXPECT_EQ(*status, 0) << corvane.errorText();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - askedAt).count(), testDeadlineSeconds(1)) << "to quit";
    const std::string& log = corvane.errorText();
    // Read at the scans that ask for the Spaces, and logged at the first.
    EXPECT_LE(timesLogged(log, "names 100000 desktops"), 1u) << log;
    EXPECT_EQ(timesLogged(log, "_NET_CLIENT_LIST names 65536 windows"), 1u) << log;
}

}  // namespace
}  // namespace corvane::testing::hostile_root_properties
