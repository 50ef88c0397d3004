/*
 * Tests two small shared types: a callback slot guarded by a lock, and a counter of user presses
 * and scrolls. The slot tests concentrate on who empties or replaces the slot, including a
 * callback that does so while running, which works because invoke lets go of the lock first. The
 * counter tests pin down which input events advance it and which leave its revision and time
 * alone.
 */
#include "CorvaneCore/shell/LockedCallback.hpp"
#include "CorvaneCore/shell/UserInputRevision.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(LockedCallback, InvokesTheCurrentCallbackAndNothingWhenEmpty) {
    std::vector<int> calls;
    LockedCallback<int> slot;
    slot.invoke(1);

    slot.set([&](int value) { calls.push_back(value); });
    slot.invoke(2);
    // The factor tells the two callbacks apart: 3 arrives as 30. The values 1 and 4 meet an empty
    // slot and vanish.
    slot.set([&](int value) { calls.push_back(value * 10); });
    slot.invoke(3);
    slot.set(std::nullopt);
    slot.invoke(4);

    EXPECT_EQ(calls, (std::vector<int>{2, 30}));
}

TEST(LockedCallback, TakeYieldsTheCallbackOnce) {
    int calls = 0;
    LockedCallback<> completion([&] { ++calls; });
    auto first = completion.take();
    // The first take emptied the slot, so this one gets nothing and the later invoke does nothing;
    // the count of 1 comes from first().
    auto second = completion.take();
    ASSERT_TRUE(first);
    EXPECT_FALSE(second);
    first();
    completion.invoke();
    EXPECT_EQ(calls, 1);
}

TEST(LockedCallback, ACallbackMayReplaceItsOwnSlotWhileRunning) {
    std::vector<std::string> calls;
    LockedCallback<std::string> slot;
    slot.set([&](std::string value) {
        // The slot's lock is released before the callback runs.
        EXPECT_EQ(StateLock::heldByCurrentThread(), 0);
        slot.set([&](std::string next) { calls.push_back("second " + next); });
        // Runs after the slot has been overwritten and still needs its captures, so invoke has to
        // keep the running callback alive until it returns.
        calls.push_back("first " + value);
    });

    slot.invoke("a");
    slot.invoke("b");
    EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second b"}));
}

TEST(LockedCallback, ACompletionThatTakesItselfRunsOnlyOnce) {
    int calls = 0;
    LockedCallback<> completion;
    completion.set([&] {
        EXPECT_EQ(StateLock::heldByCurrentThread(), 0);
        // invoke leaves the callback in place, so it is this take that empties the slot and makes
        // the second invoke do nothing.
        if (auto self = completion.take()) ++calls;
    });
    completion.invoke();
    completion.invoke();
    EXPECT_EQ(calls, 1);
}

TEST(UserInputRevision, AdvancesForPressesAndScrollsOnly) {
    using Type = InputEventType;
    const std::pair<Type, bool> cases[] = {
        {Type::leftMouseDown, true},     {Type::rightMouseDown, true},   {Type::otherMouseDown, true},
        {Type::keyDown, true},           {Type::scrollWheel, true},      {Type::leftMouseUp, false},
        {Type::rightMouseUp, false},     {Type::otherMouseUp, false},    {Type::keyUp, false},
        {Type::mouseMoved, false},       {Type::leftMouseDragged, false}, {Type::rightMouseDragged, false},
        {Type::otherMouseDragged, false}, {Type::flagsChanged, false},   {Type::tapDisabledByTimeout, false},
    };
    for (const auto& [type, advances] : cases) {
        UserInputRevision revision;
        EXPECT_EQ(revision.advance(type), advances) << static_cast<int>(type);
        EXPECT_EQ(revision.current(), advances ? 1u : 0u) << static_cast<int>(type);
    }
}

TEST(UserInputRevision, CountsEveryAdvance) {
    UserInputRevision revision;
    EXPECT_EQ(revision.current(), 0u);
    // Without an event type the advance counts unconditionally; keyDown then makes 2, and keyUp
    // adds nothing.
    revision.advance();
    revision.advance(InputEventType::keyDown);
    revision.advance(InputEventType::keyUp);
    EXPECT_EQ(revision.current(), 2u);
}

// A reading says when the latest counted press happened; a release does not
// move it, and a press of unknown time leaves it unknown.
TEST(UserInputRevision, AReadingCarriesWhenTheLatestPressHappened) {
    UserInputRevision revision;
    EXPECT_EQ(revision.mark(), UserInputMark{});
    revision.advance(InputEventType::keyDown, 4.5);
    revision.advance(InputEventType::keyUp, 4.6);
    EXPECT_EQ(revision.mark(), (UserInputMark{.revision = 1, .latestInputUptime = 4.5}));
    revision.advance();
    EXPECT_EQ(revision.mark(), (UserInputMark{.revision = 2}));
}

}  // namespace
}  // namespace corvane
