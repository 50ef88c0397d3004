/*
 * Checks the line terminationSignalLine builds from a signal number and a sender's process id,
 * comparing whole strings so that any change of wording shows up.
 */
#include "CorvanePlatform/dispatch/TerminationSignals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(TerminationSignalLine, NamesTheSignalAndTheProcessThatSentIt) {
    struct Case {
        int signal;
        // Zero stands for no sending process, and the line then leaves out the "from process"
        // part.
        int sender;
        std::string expected;
    };
    const std::vector<Case> cases{
        {SIGTERM, 4242, "Received SIGTERM from process 4242; Corvane quits."},
        // A closed terminal's hang-up and Ctrl-\ come from the kernel.
        {SIGHUP, 0, "Received SIGHUP; Corvane quits."},
        {SIGQUIT, 0, "Received SIGQUIT; Corvane quits."},
        {SIGINT, 17, "Received SIGINT from process 17; Corvane quits."},
    };
    for (const auto& [signal, sender, expected] : cases) {
        EXPECT_EQ(terminationSignalLine(signal, sender), expected);
    }
}

}  // namespace
}  // namespace corvane
