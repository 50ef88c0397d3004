// corvane with Qt's event loop on its main thread, drawing offscreen: the
// main queue keeps being served (the SIGTERM quit travels through it), Qt
// says nothing outside the log, and the process ends cleanly.

#include "Support/CorvaneProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::CorvaneProcess;

TEST(QtMainLoopProcess, OffscreenCorvaneExitsCleanlyOnSigterm) {
    const std::vector<std::vector<std::string>> environments{
        {"CORVANE_BOOTSTRAP=0", "QT_QPA_PLATFORM=offscreen"},
        // Without a display, Qt draws offscreen by itself.
        {"CORVANE_BOOTSTRAP=0"},
    };
    for (const auto& environment : environments) {
        SCOPED_TRACE(environment.back());
        CorvaneProcess process({}, {}, environment);
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(SIGTERM);
        EXPECT_EQ(process.finish(), 0) << process.errorText();
        const std::string logLine = "[0-9]+\\.[0-9]{6} com\\.halvorne\\.corvane [a-z-]+ [a-z]+: [^\n]*\n";
        EXPECT_TRUE(std::regex_match(process.errorText(), std::regex("(" + logLine + ")*"))) << process.errorText();
        EXPECT_NE(process.errorText().find("app notice: Corvane stopped.\n"), std::string::npos) << process.errorText();
    }
}

}  // namespace
}  // namespace corvane
