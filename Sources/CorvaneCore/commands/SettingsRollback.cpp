/*
 * Turns the failures recorded while restoring settings into one message, one safety pause and one
 * log entry. finish() belongs after the operation's attempt() calls, since it judges the outcome
 * by the entries they left behind.
 */
#include "CorvaneCore/commands/SettingsRollback.hpp"

#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"

namespace corvane {

namespace {

std::string joinedRollbackEntries(const std::vector<std::string>& entries, const char* separator) {
    std::string joined;
    for (const std::string& entry : entries) {
        // Separators go between entries only: "a: x" and "b: y" joined with "; " give "a: x; b:
        // y".
        if (!joined.empty()) joined += separator;
        joined += entry;
    }
    return joined;
}

std::string rollbackErrorDescription(const std::string& originalFailure, const std::vector<std::string>& restorationFailures) {
    return "Settings change failed: " + originalFailure + "\n\n" + "Recovery was incomplete; management remains paused. " +
           "Resolve the storage problem and import a known-good backup.\n" + joinedRollbackEntries(restorationFailures, "\n");
}

}  // namespace

// The base class is initialised first, so the description reads both arguments before the members
// move them away.
SettingsRollbackError::SettingsRollbackError(std::string originalFailure, std::vector<std::string> restorationFailures)
    : std::runtime_error(rollbackErrorDescription(originalFailure, restorationFailures)),
      originalFailure_(std::move(originalFailure)),
      restorationFailures_(std::move(restorationFailures)) {}

std::string SettingsRollback::describe(const std::exception_ptr& error) {
    // Rethrowing a null exception_ptr is undefined, so null gets its text here.
    if (!error) return "Unknown error.";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& described) {
        return described.what();
    } catch (...) {
        return "Unknown error.";
    }
}

std::exception_ptr SettingsRollback::finish(std::exception_ptr error, ManagementStateController& managementState, const AppLog& log) const {
    if (failures_.empty()) return error;
    // The pause is set before the report is built and logged. The original error survives in the
    // result only as its description, not as a nested exception.
    managementState.setSafetyPause(safety_pause_source::kSettingsImportRollback,
                                   "Settings recovery is incomplete. Management remains paused. " + joinedRollbackEntries(failures_, "; "));
    const SettingsRollbackError incomplete(describe(error), failures_);
    log.layout().error(std::string("[settings] ") + incomplete.what());
    return std::make_exception_ptr(incomplete);
}

}  // namespace corvane
