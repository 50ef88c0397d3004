#include "Support/TestDeadlines.hpp"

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

}  // namespace

double testDeadlineSeconds(double seconds) { return seconds * kDeadlineFactor; }

int testDeadlineMilliseconds(int milliseconds) { return milliseconds * kDeadlineFactor; }

bool isSanitizerBuild() { return kDeadlineFactor > 1; }

}  // namespace corvane::testing
