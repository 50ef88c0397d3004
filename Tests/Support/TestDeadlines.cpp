#include "Support/TestDeadlines.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace corvane::testing {

namespace {

#if defined(__has_feature)
#define CORVANE_HAS_FEATURE(name) __has_feature(name)
#else
#define CORVANE_HAS_FEATURE(name) 0
#endif

// About how much the build's sanitizer slows a process that starts windows,
// a window manager's clients and corvane itself: ThreadSanitizer's shadow
// bookkeeping of every memory access costs far more than AddressSanitizer's.
#if defined(__SANITIZE_THREAD__) || CORVANE_HAS_FEATURE(thread_sanitizer)
constexpr int kDeadlineFactor = 8;
#elif defined(__SANITIZE_ADDRESS__) || CORVANE_HAS_FEATURE(address_sanitizer)
constexpr int kDeadlineFactor = 4;
#else
constexpr int kDeadlineFactor = 1;
#endif

// A load far past the processors' count is a machine that has stopped
// answering, not a slow one: the stretch ends here, and the tests' own time
// limit (ctest's) stays the last word.
constexpr double kMostLoadFactor = 6;

// A stretch of less than a tenth changes no outcome and goes unsaid.
void sayFirstStretch(double factor, double load, long processors) {
    static std::atomic<bool> said{false};
    if (factor < 1.1 || said.exchange(true)) return;
    std::fprintf(stderr, "Test deadlines stretched %.1f times for the machine's load (%.1f on %ld processors)\n", factor, load, processors);
}

}  // namespace

double testLoadFactor() {
    double load = 0;
    // The whole machine's processors, as its load counts the whole machine's
    // runnable processes (a program confined to fewer shares them the same).
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (::getloadavg(&load, 1) != 1 || processors <= 0) return 1;
    const double factor = std::clamp(load / static_cast<double>(processors), 1.0, kMostLoadFactor);
    sayFirstStretch(factor, load, processors);
    return factor;
}

double testDeadlineSeconds(double seconds) { return seconds * kDeadlineFactor * testLoadFactor(); }

int testDeadlineMilliseconds(int milliseconds) { return static_cast<int>(milliseconds * kDeadlineFactor * testLoadFactor()); }

bool isSanitizerBuild() { return kDeadlineFactor > 1; }

}  // namespace corvane::testing
