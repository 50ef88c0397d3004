#pragma once

// Whether at least `interval` seconds of uptime lie between two readings.
// Uptimes are doubles, so a difference such as 0.22 - 0.12 comes out a hair
// below 0.1; a nanosecond of slack keeps such intervals counting as reached.

namespace corvane {

inline constexpr double kAutomaticElapsedSlack = 1e-9;

inline bool automaticIntervalElapsed(double from, double now, double interval) {
    return now - from + kAutomaticElapsedSlack >= interval;
}

}  // namespace corvane
