#pragma once

// A failed precondition is a programming error in the caller: carrying on
// would corrupt the model that every later operation reads, so the process
// stops with the message and the place of the check.

#include <cstdio>
#include <cstdlib>

namespace corvane::detail {

[[noreturn]] inline void preconditionFailure(const char* message, const char* file, int line) {
    std::fprintf(stderr, "Fatal error: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace corvane::detail

#define CORVANE_PRECONDITION(condition, message)                                   \
    do {                                                                           \
        if (!(condition)) {                                                        \
            ::corvane::detail::preconditionFailure((message), __FILE__, __LINE__); \
        }                                                                          \
    } while (false)
