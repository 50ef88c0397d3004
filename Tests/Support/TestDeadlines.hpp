#pragma once

// Real-time deadlines of the tests that wait on other processes, the X
// server or the network stack. A sanitizer slows the test program, the
// corvane it starts and every library they load several times over, and a
// machine busy with other builds and tests gives each of those processes a
// share of a processor only: a deadline that is generous on an idle plain
// build runs out there with nothing wrong. Every such deadline is stretched
// by the build's sanitizer factor and by the machine's load at the time.

namespace corvane::testing {

// The deadline stretched for the build's sanitizer and the machine's load
// (as given for an idle machine and a plain build).
double testDeadlineSeconds(double seconds);
int testDeadlineMilliseconds(int milliseconds);

// How many times the machine's load stretches a deadline now: the runnable
// processes per processor over the last minute, at least 1, bounded. The
// first stretch a test program makes is said on its standard error.
double testLoadFactor();

// Whether this is a sanitizer build, where a test that starts many
// processes may have to do less to stay inside its time limit.
bool isSanitizerBuild();

}  // namespace corvane::testing
