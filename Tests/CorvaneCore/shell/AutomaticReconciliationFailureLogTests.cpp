// An automatic pass that threw: one the user's click overtook, or that
// management or a changing Desktop stopped, is told as information (the
// next pass carries it on); a real failure stays an error a user can see.

#include "CorvaneCore/shell/AutomaticReconciliationFailureLog.hpp"

#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {
namespace {

// Holds the two parts of a recorded entry that the cases compare; the helper leaves the rest
// behind, so nothing else in an entry can decide a case.
struct LoggedLine {
    LogLevel level;
    std::string message;
};

// Builds a fresh clock and log on each call, so lines from an earlier case cannot leak into the
// next. Levels and messages are copied out because the recording log ends with this function.
std::vector<LoggedLine> linesLoggedFor(const std::exception_ptr& failure) {
    TestClock clock;
    RecordingSystemLog systemLog;
    logAutomaticReconciliationFailure(Logger(clock, systemLog, "layout"), failure);
    std::vector<LoggedLine> lines;
    for (const LogEntry& entry : systemLog.entries()) lines.push_back({entry.level, entry.message});
    return lines;
}

TEST(AutomaticReconciliationFailureLog, APassThatGaveWayIsInformationAndARealFailureStaysAnError) {
    using ExecutionError = AutomaticEffectExecutor::ExecutionError;
    // An exception_ptr lets one table carry failures of unrelated types, down to a thrown int that
    // has no what() to quote.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::vector<LoggedLine> expected;
    };
    // Where the text comes from a profile or pause error, the expectation asks that error for its
    // what(), so rewording it does not break the case; the executor's two reasons are spelled out
    // instead. An empty expected list means the failure must leave no line whatever, as for a
    // Desktop that is not known yet.
    const std::vector<Case> cases{
        {"a click changed the pass's leases", std::make_exception_ptr(AutomaticEffectExecutor::Failure(ExecutionError::leaseChanged)),
         {{LogLevel::info, "[layout] Automatic reconciliation skipped: lease changed"}}},
        {"a newer focus superseded the pass", std::make_exception_ptr(DesktopProfileError::focusTransitionSuperseded()),
         {{LogLevel::info, "[layout] Automatic reconciliation skipped: " + std::string(DesktopProfileError::focusTransitionSuperseded().what())}}},
        {"management paused", std::make_exception_ptr(AutomaticEffectExecutor::Failure(ExecutionError::managementPaused)),
         {{LogLevel::info, "[layout] Automatic reconciliation skipped: management paused"}}},
        {"management paused while the pass read the Desktop", std::make_exception_ptr(ManagementPausedError::paused()),
         {{LogLevel::info, "[layout] Automatic reconciliation skipped: " + std::string(ManagementPausedError::paused().what())}}},
        {"the Desktop changed while it was read", std::make_exception_ptr(DesktopProfileError::activeSpaceChangedDuringObservation()),
         {{LogLevel::info,
           "[layout] Automatic reconciliation skipped: " + std::string(DesktopProfileError::activeSpaceChangedDuringObservation().what())}}},
        {"a Desktop not known yet", std::make_exception_ptr(DesktopProfileError::unknownCurrentDesktopProfile(0)), {}},
        {"the model could not be written", std::make_exception_ptr(std::runtime_error("profile store is read-only")),
         {{LogLevel::error, "[layout] Automatic reconciliation failed: profile store is read-only"}}},
        {"something that is no exception", std::make_exception_ptr(42), {{LogLevel::error, "[layout] Automatic reconciliation failed: unknown error"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = linesLoggedFor(c.failure);
        // Must stay an ASSERT: the loop below indexes the expected lines by the logged count, so
        // unequal sizes would read past the end. For the case that expects silence this is the
        // whole check, since the loop then runs zero times.
        ASSERT_EQ(lines.size(), c.expected.size());
        for (std::size_t index = 0; index < lines.size(); ++index) {
            EXPECT_EQ(lines[index].level, c.expected[index].level);
            EXPECT_EQ(lines[index].message, c.expected[index].message);
        }
    }
}

}  // namespace
}  // namespace corvane
