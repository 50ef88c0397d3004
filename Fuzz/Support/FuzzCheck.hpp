#pragma once

// A property every input must keep. A broken one aborts, which the fuzzer
// reports like a crash and keeps the input for.

#include <cstdio>
#include <cstdlib>

#define CORVANE_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                               \
        if (!(condition)) {                                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                              \
        }                                                                                              \
    } while (false)
