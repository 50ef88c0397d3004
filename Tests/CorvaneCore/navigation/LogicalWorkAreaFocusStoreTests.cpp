/*
 * Pins how writes to the focus store relate to a generation counter that other holders share.
 * Setting and clearing advance it by exactly one even when the held focus stays the same, while
 * replacing leaves it alone, and all of them notify the change handler once. The second test reads
 * the store from inside the handler, which shows that focus and counter are both updated before
 * the notification goes out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"

namespace corvane {
namespace {

const LogicalWorkAreaFocus kEmptyWorkArea{"display:any|space-uuid:ONE", "DISPLAY-1", 2, 3, 4, 42, "com.example.mail"};

TEST(LogicalWorkAreaFocusStore, EverySetAndClearAdvancesTheSharedGenerationByOneAndOnlyReplacingLeavesItAlone) {
    using Store = LogicalWorkAreaFocusStore;
    const struct Case {
        const char* name;
        std::optional<LogicalWorkAreaFocus> before;
        std::function<void(Store&)> change;
        std::optional<LogicalWorkAreaFocus> after;
        // Expected distance from the generation read just before the change, not an absolute
        // value.
        std::uint64_t advance;
    } cases[] = {
        {"set", std::nullopt, [](Store& s) { s.set(kEmptyWorkArea); }, kEmptyWorkArea, 1},
        {"set to the same focus", kEmptyWorkArea, [](Store& s) { s.set(kEmptyWorkArea); }, kEmptyWorkArea, 1},
        {"clear", kEmptyWorkArea, [](Store& s) { s.clear(); }, std::nullopt, 1},
        {"clear with nothing held", std::nullopt, [](Store& s) { s.clear(); }, std::nullopt, 1},
        {"replace without advancing", std::nullopt, [](Store& s) { s.replaceWithoutAdvancing(kEmptyWorkArea); }, kEmptyWorkArea, 0},
        {"hide without advancing", kEmptyWorkArea, [](Store& s) { s.replaceWithoutAdvancing(std::nullopt); }, std::nullopt, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto generation = std::make_shared<DirectionalIntentGeneration>();
        Store store(generation);
        // Seeding comes before the handler is attached, so it is not counted among the changes.
        store.replaceWithoutAdvancing(testCase.before);
        generation->mutate([] {});  // another holder of the generation moves it too
        // Read after the outside mutation, so the difference measured later belongs to the store's
        // own step alone.
        const std::uint64_t start = generation->value();
        int changes = 0;
        store.changeHandler().set([&] { ++changes; });

        testCase.change(store);

        EXPECT_EQ(store.focus(), testCase.after);
        EXPECT_EQ(generation->value(), start + testCase.advance);
        EXPECT_EQ(changes, 1);
    }
}

TEST(LogicalWorkAreaFocusStore, TheHandlerOfASetSeesTheNewFocusAndGeneration) {
    LogicalWorkAreaFocusStore store(std::make_shared<DirectionalIntentGeneration>());
    std::optional<LogicalWorkAreaFocus> seen;
    std::uint64_t seenGeneration = 0;
    store.changeHandler().set([&] {
        seen = store.focus();
        seenGeneration = store.generation().value();
    });
    store.set(kEmptyWorkArea);
    EXPECT_EQ(seen, kEmptyWorkArea);
    // The counter starts at 0 and one set makes it 1; a handler called before the advance would
    // have recorded 0.
    EXPECT_EQ(seenGeneration, 1u);
}

}  // namespace
}  // namespace corvane
