#pragma once

// What a failure says to the user: the error's own description, or the
// caller's fallback for an error that has none.

#include <exception>
#include <string>

namespace corvane {

inline std::string describeException(const std::exception_ptr& error, const char* fallback = "An unknown error occurred.") {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return fallback;
    }
}

}  // namespace corvane
