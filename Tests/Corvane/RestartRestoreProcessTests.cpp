// The restart-restore switch as the corvane process reads it from its
// environment: exactly "0" keeps no journal, any other value keeps one,
// written at the latest when the program quits.

#include "CorvaneCore/restore/RestartRestoreJournal.hpp"
#include "Support/CorvaneProcess.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace corvane::testing {
namespace {

TEST(CorvaneCommand, KeepsARestartRestoreJournalUnlessTheEnvironmentSaysExactlyZero) {
    for (const std::string value : {"0", "false"}) {
        CorvaneProcess process({"--simulate"}, {}, {"CORVANE_RESTART_RESTORE=" + value});
        ASSERT_TRUE(process.waitForError("Corvane started.\n")) << process.errorText();
        process.signal(SIGTERM);
        EXPECT_EQ(process.finish(), 0) << process.errorText();
        EXPECT_EQ(std::filesystem::exists(process.settingsFolder() / RestartRestoreJournal::kJournalFileName), value != "0") << value;
    }
}

}  // namespace
}  // namespace corvane::testing
