// The mark the closure focus reads to tell the user's choice from the
// window manager's fallback: a press, or another program's activation
// request, changes it; a request has no time, so it is never taken for the
// press that closed the window; a press after a request brings its time.

#include "CorvaneCore/shell/UserChoiceMark.hpp"
#include "CorvaneCore/shell/UserInputRevision.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace corvane {
namespace {

TEST(UserChoiceMark, aRequestOfAnotherProgramChangesTheMarkWithoutATimeAndALaterPressBringsItsOwn) {
    UserInputRevision input;
    input.advance(InputEventType::keyDown, 1.0);
    std::uint64_t requested = 4;  // made before the start
    const UserChoiceMark choice([&] { return input.mark(); }, [&] { return requested; });

    const UserInputMark atStart = choice.mark();
    EXPECT_EQ(atStart.latestInputUptime, std::optional<double>(1.0));
    EXPECT_EQ(choice.mark(), atStart) << "nothing happened";

    ++requested;
    const UserInputMark afterRequest = choice.mark();
    EXPECT_NE(afterRequest.revision, atStart.revision);
    EXPECT_EQ(afterRequest.latestInputUptime, std::nullopt);
    EXPECT_EQ(afterRequest.requestedActivations, 5u);
    EXPECT_EQ(choice.mark(), afterRequest) << "read again";

    input.advance(InputEventType::keyDown, 3.0);
    const UserInputMark afterPress = choice.mark();
    EXPECT_NE(afterPress.revision, afterRequest.revision);
    EXPECT_EQ(afterPress.latestInputUptime, std::optional<double>(3.0));
}

TEST(UserChoiceMark, isTheInputsOwnWhereThePlatformSeesNoRequests) {
    UserInputRevision input;
    input.advance(InputEventType::keyDown, 2.0);
    const UserChoiceMark choice([&] { return input.mark(); }, {});
    EXPECT_EQ(choice.mark(), input.mark());
}

}  // namespace
}  // namespace corvane
