// corvane on a display whose X server goes away: nothing can bring the
// display back, so the program ends on its own, soon, after its orderly
// quit, with a failure status and one line that names the display it lost.
// Told to quit just as the server goes, it still quits in order.

#include "Support/CorvaneProcess.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The quit waits at most 3.5 s for windows and placements; the rest is
// room for a loaded machine.
constexpr double kExitDeadlineSeconds = 10;

// The windows a placements file names.
std::multiset<std::int64_t> savedWindowIDs(const std::filesystem::path& file) {
    std::multiset<std::int64_t> ids;
    const auto collect = [&ids](const auto& self, const nlohmann::json& value) -> void {
        if (value.is_object() && value.contains("identity")) ids.insert(value["identity"].value("windowID", std::int64_t{0}));
        if (value.is_structured()) {
            for (const auto& element : value) self(self, element);
        }
    };
    std::ifstream stream(file);
    if (stream) collect(collect, nlohmann::json::parse(stream, nullptr, false));
    return ids;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Whether the process ignores `signal`, from the mask the kernel shows.
bool ignoresSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0) return ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U) != 0;
    }
    return false;
}

TEST(CorvaneOnX11, QuitsInOrderWithAFailureWhenTheXServerGoesAway) {
    // A display of its own: the test ends its server.
    X11TestDisplay display;
    // A managed window for the quit to deal with; it ends with the server.
    display.openTerminal({.title = "left behind", .className = "CorvaneLeftBehind"});
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // Its next write to the dead server would otherwise end it by SIGPIPE,
    // with no orderly quit and no message.
    EXPECT_TRUE(ignoresSignal(corvane.pid(), SIGPIPE));

    display.stopServer();
    const auto status = corvane.finishWithin(kExitDeadlineSeconds);

    ASSERT_TRUE(status.has_value()) << "still running after " << kExitDeadlineSeconds << " s:\n" << corvane.errorText();
    EXPECT_EQ(*status, 1);
    const std::string& log = corvane.errorText();
    const std::string lost = "The connection to the display " + display.displayName() + " was lost; Corvane quits.";
    EXPECT_EQ(occurrences(log, lost), 1u) << log;
    const auto stoppedAt = log.find("Corvane stopped.\n");
    ASSERT_NE(stoppedAt, std::string::npos) << "the orderly quit ran to its end:\n" << log;
    EXPECT_LT(log.find(lost), stoppedAt) << log;
}

// The session ends: the program is told to quit as its display goes away,
// with a compositor ending beside it and several threads still reading
// the display. It quits in order all the same, within the quit's own time,
// ends as a quit does, and has saved where every window sat.
TEST(CorvaneOnX11, QuitsInOrderWhenToldToAsItsXServerGoesAway) {
    X11TestDisplay display;
    display.startCompositingManager();
    std::vector<X11TestWindowSpec> terminals;
    for (int index = 0; index < 6; ++index) terminals.push_back({.title = "ending " + std::to_string(index), .className = "CorvaneEnding"});
    const auto windows = display.openTerminals(terminals);
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    // Every terminal is known once the start-up has initialised the
    // Desktop; tiling them keeps the threads reading.
    ASSERT_TRUE(corvane.waitForError("Initialized 1 visible Desktop(s).")) << corvane.errorText();

    corvane.signal(SIGTERM);
    display.stopServer();
    const auto status = corvane.finishWithin(kExitDeadlineSeconds);

    ASSERT_TRUE(status.has_value()) << "still running after " << kExitDeadlineSeconds << " s:\n" << corvane.errorText();
    const std::string& log = corvane.errorText();
    EXPECT_EQ(*status, 0) << log;
    EXPECT_NE(log.find("Corvane stopped.\n"), std::string::npos) << "the orderly quit ran to its end:\n" << log;
    const auto saved = savedWindowIDs(corvane.settingsFolder() / "window-placements.json");
    for (const auto& window : windows) EXPECT_EQ(saved.count(window.id), 1u) << "window " << window.id << " saved\n" << log;
}

}  // namespace
}  // namespace corvane::testing
