#pragma once

// The report of a multi-store settings change that failed part-way: the
// restoring steps run one after another whatever happens to each, every
// failure becomes one entry, and finish() turns the error that started the
// rollback plus those entries into the error the user is shown. A rollback
// value belongs to one operation; it holds no lock.

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CorvanePlatform/dispatch/RuntimeInterruption.hpp"

namespace corvane {

class AppLog;
class ManagementStateController;

// Restoring did not complete: management stays paused until the settings
// are repaired.
class SettingsRollbackError : public std::runtime_error {
public:
    SettingsRollbackError(std::string originalFailure, std::vector<std::string> restorationFailures);

    const std::string& originalFailure() const { return originalFailure_; }
    const std::vector<std::string>& restorationFailures() const { return restorationFailures_; }

private:
    std::string originalFailure_;
    std::vector<std::string> restorationFailures_;
};

class SettingsRollback {
public:
    // The description a user sees for any error.
    static std::string describe(const std::exception_ptr& error);

    // Runs one restoring step now; when it throws, records the label, ": "
    // and the error's description, and does not pass the error on (the
    // runtime's own interruptions still unwind).
    template <class Step>
    void attempt(const std::string& label, Step&& step) {
        try {
            std::forward<Step>(step)();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            rethrowIfRuntimeInterruption(error);
            failures_.push_back(label + ": " + describe(error));
        }
    }

    // The error to report for `error`: itself when every step succeeded;
    // otherwise a SettingsRollbackError, with management safety-paused and
    // the failure logged.
    std::exception_ptr finish(std::exception_ptr error, ManagementStateController& managementState, const AppLog& log) const;

    const std::vector<std::string>& failures() const { return failures_; }

private:
    std::vector<std::string> failures_;
};

}  // namespace corvane
