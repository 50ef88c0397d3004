// Two Corvanes on one X display, each with settings of its own (and so an
// instance lock of its own): the display takes one manager, so the second
// refuses at once, in one sentence naming the first, and ends with a
// failure, while the first goes on managing the display alone.

#include "Support/CorvaneProcess.hpp"
#include "Support/TestDeadlines.hpp"
#include "Support/X11TestDisplay.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

// A namespace of its own: the test programs build several files as one.
namespace corvane::testing::display_claim {
namespace {

TEST(CorvaneOnX11, ASecondCorvaneOnTheSameDisplayRefusesNamingTheFirst) {
    X11TestDisplay display;
    CorvaneProcess first({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(first.waitForError("Corvane started.\n")) << first.errorText();

    CorvaneProcess second({}, {}, {"DISPLAY=" + display.displayName()});
    const auto status = second.finishWithin(testDeadlineSeconds(2));

    ASSERT_TRUE(status.has_value()) << "the second still runs:\n" << second.errorText();
    EXPECT_EQ(*status, 1) << second.errorText();
    const std::string refusal = "Another Corvane (process " + std::to_string(first.pid()) + ") already manages the display " +
                                display.displayName() + "; this one quits.";
    EXPECT_NE(second.errorText().find(refusal), std::string::npos) << second.errorText();
    EXPECT_EQ(second.errorText().find("Corvane started."), std::string::npos) << "it managed nothing:\n" << second.errorText();

    // The first is untouched by it, and quits as ever.
    first.signal(SIGTERM);
    EXPECT_EQ(first.finishWithin(testDeadlineSeconds(10)), 0) << first.errorText();
}

}  // namespace
}  // namespace corvane::testing::display_claim
