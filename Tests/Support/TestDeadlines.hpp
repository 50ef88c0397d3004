#pragma once

// Real-time deadlines of the tests that wait on other processes, the X
// server or the network stack. A sanitizer slows the test program, the
// corvane it starts and every library they load several times over, so a
// deadline that is generous in a plain build runs out there with nothing
// wrong; a sanitizer build stretches every such deadline by one factor.

namespace corvane::testing {

// The deadline stretched for the build's sanitizer (as given in a plain build).
double testDeadlineSeconds(double seconds);
int testDeadlineMilliseconds(int milliseconds);

// Whether this is a sanitizer build, where a test that starts many
// processes may have to do less to stay inside its time limit.
bool isSanitizerBuild();

}  // namespace corvane::testing
