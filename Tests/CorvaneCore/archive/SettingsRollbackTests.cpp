/*
 * Feeds SettingsRollback steps that succeed or throw, then hands finish() the error that started
 * the rollback and checks what comes back. With no failed step that error returns untouched;
 * otherwise a SettingsRollbackError takes its place, management is paused and a line is logged. A
 * real ManagementStateController and AppLog sit on simulated defaults and a recording log, and the
 * tests read the effects there.
 */
#include "CorvaneCore/commands/SettingsRollback.hpp"

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

class SettingsRollbackTest : public ::testing::Test {
protected:
    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    // Members initialise in declaration order, so the clock, system log and monitor passed here
    // must stay above, just as defaults and log must precede state.
    AppLog log{clock, systemLog, sessionHealth};
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    ManagementStateController state{defaults, log};

    std::vector<std::string> settingsLogLines() const {
        std::vector<std::string> lines;
        for (const std::string& message : systemLog.messages("layout")) {
            if (message.starts_with("[settings]")) lines.push_back(message);
        }
        return lines;
    }
};

TEST_F(SettingsRollbackTest, WhenEveryStepSucceededTheVeryStartingErrorIsReportedWithoutPauseOrLog) {
    SettingsRollback rollback;
    rollback.attempt("custom layouts", [] {});
    const std::exception_ptr original = std::make_exception_ptr(std::runtime_error("Y"));

    // Two exception_ptr values are equal only when they refer to the same exception object, so a
    // wrapper or a rebuilt error with the text Y would fail here.
    EXPECT_EQ(rollback.finish(original, state, log), original);
    EXPECT_FALSE(state.isPaused());
    EXPECT_TRUE(settingsLogLines().empty());
}

TEST_F(SettingsRollbackTest, FailedStepsPauseManagementAndAreListedInTheReasonAndTheDescription) {
    struct Case {
        const char* name;
        std::vector<std::string> failingLabels;
        std::string reason;
        std::string description;
    };
    const std::string head = "Settings change failed: Y\n\nRecovery was incomplete; management remains paused. "
                             "Resolve the storage problem and import a known-good backup.\n";
    const std::vector<Case> cases{
        {"one", {"custom layouts"}, "Settings recovery is incomplete. Management remains paused. custom layouts: X", head + "custom layouts: X"},
        {"two",
         {"custom layouts", "default layout"},
         "Settings recovery is incomplete. Management remains paused. custom layouts: X; default layout: X",
         head + "custom layouts: X\ndefault layout: X"},
    };
    for (const Case& c : cases) {
        SettingsRollback rollback;
        // This step succeeds and its label is in no expected text, so the exact matches below also
        // show that successful steps go unlisted.
        rollback.attempt("desktop configurations", [] {});
        // The throw must stay inside attempt(), or the second label would never be tried.
        for (const std::string& label : c.failingLabels) rollback.attempt(label, [] { throw std::runtime_error("X"); });

        const std::exception_ptr reported = rollback.finish(std::make_exception_ptr(std::runtime_error("Y")), state, log);
        try {
            std::rethrow_exception(reported);
        } catch (const SettingsRollbackError& error) {
            EXPECT_EQ(error.what(), c.description) << c.name;
            EXPECT_EQ(error.originalFailure(), "Y") << c.name;
        } catch (...) {
            ADD_FAILURE() << c.name << ": not a rollback error";
        }
        // The cases share one state, so the second starts out paused with the first reason and
        // must replace it.
        EXPECT_EQ(state.currentSafetyPauseReason(), c.reason) << c.name;
        // The pause outlives the process.
        EXPECT_EQ(defaults->stringValue("settingsImportRecoveryReason"), c.reason) << c.name;
        ASSERT_FALSE(settingsLogLines().empty()) << c.name;
        // Lines pile up across the cases; the last one belongs to this case.
        EXPECT_EQ(settingsLogLines().back(), "[settings] " + c.description) << c.name;
    }
}

}  // namespace
}  // namespace corvane
