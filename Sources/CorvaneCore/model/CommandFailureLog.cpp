/*
 * Builds one log line from the prefix and the error's user-facing description, then picks the
 * level by whether the refusal was expected. The overload for a held error unwraps it and hands it
 * to the other one.
 */
#include "CorvaneCore/model/CommandFailureLog.hpp"

#include <string>

#include "CorvaneCore/model/ExpectedCommandRefusal.hpp"
#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

void logCommandFailure(const Logger& logger, std::string_view prefix, const std::exception& error, const DesktopProfileErrorWords& words) {
    std::string line = std::string(prefix) + describeForUser(error, words);
    if (isExpectedCommandRefusal(error)) {
        logger.info(std::move(line));
    } else {
        logger.error(std::move(line));
    }
}

void logCommandFailure(const Logger& logger, std::string_view prefix, const std::exception_ptr& error, const DesktopProfileErrorWords& words) {
    // A held error can only be inspected by rethrowing it, so `error` must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        logCommandFailure(logger, prefix, caught, words);
    } catch (...) {
        logger.error(std::string(prefix) + "Unknown error");
    }
}

}  // namespace corvane
