#include "CorvaneCore/system/FittedPlacementMemory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr double kTolerance = 2.0;
const Rect kTarget{0, 0, 640, 800};
const Rect kOtherTarget{640, 0, 640, 800};

Uuid trackingID(std::uint8_t number) {
    Uuid::Bytes bytes{};
    bytes[15] = number;
    return Uuid(bytes);
}

// Window `number` of process `pid`: its element is its number, its record
// its tracking id.
std::shared_ptr<ManagedWindow> window(std::int32_t pid, std::uint8_t number, std::uint8_t record = 0) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(pid, number),
        .appElement = AXElement::application(pid),
        .pid = pid,
        .trackingID = trackingID(record != 0 ? record : number),
    });
}

Rect frameOf(int index) { return Rect{static_cast<double>(index), 0, 600, 780}; }

// The memory answers from each process's own placements, whose positions
// move whenever an earlier placement leaves: every answer must still be the
// asking window's own newest frame, after each way a placement can leave.
TEST(FittedPlacementMemory, EachWindowFindsItsOwnNewestFrameAfterEarlierPlacementsLeave) {
    struct Case {
        const char* name;
        // Applied to the memory holding a, b (another process) and c (a's
        // process), remembered in that order for kTarget, then a for kOtherTarget.
        void (*change)(FittedPlacementMemory&, const std::vector<std::shared_ptr<ManagedWindow>>&);
        std::optional<Rect> aAtTarget;
        std::optional<Rect> aAtOtherTarget;
        std::optional<Rect> b;
        std::optional<Rect> c;
    };
    const Case cases[] = {
        {"nothing leaves", [](auto&, const auto&) {}, frameOf(0), frameOf(3), frameOf(1), frameOf(2)},
        {"the first is forgotten", [](auto& memory, const auto& windows) { memory.forget(*windows[0], kTarget); }, std::nullopt, frameOf(3),
         frameOf(1), frameOf(2)},
        {"another process's placement is forgotten", [](auto& memory, const auto& windows) { memory.forget(*windows[1], kTarget); }, frameOf(0),
         frameOf(3), std::nullopt, frameOf(2)},
        {"the first is replaced by a newer frame",
         [](auto& memory, const auto& windows) { memory.remember({windows[0], kTarget, frameOf(9)}, 16); }, frameOf(9), frameOf(3), frameOf(1),
         frameOf(2)},
        {"past the bound, the oldest placement that is not a window's newest goes",
         [](auto& memory, const auto& windows) { memory.remember({windows[1], kOtherTarget, frameOf(8)}, 4); }, std::nullopt, frameOf(3),
         frameOf(1), frameOf(2)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::vector<std::shared_ptr<ManagedWindow>> windows{window(1, 1), window(2, 2), window(1, 3)};
        FittedPlacementMemory memory(kTolerance);
        for (int index = 0; index < 3; ++index) memory.remember({windows[static_cast<std::size_t>(index)], kTarget, frameOf(index)}, 16);
        memory.remember({windows[0], kOtherTarget, frameOf(3)}, 16);

        testCase.change(memory, windows);

        EXPECT_EQ(memory.newest(*windows[0], kTarget), testCase.aAtTarget);
        EXPECT_EQ(memory.newest(*windows[0], kOtherTarget), testCase.aAtOtherTarget);
        EXPECT_EQ(memory.newest(*windows[1], kTarget), testCase.b);
        EXPECT_EQ(memory.newest(*windows[2], kTarget), testCase.c);
    }
}

// A fresh record of a remembered window (same process, same element) finds
// its frame; a window of another process never does, whatever it shares.
TEST(FittedPlacementMemory, AnotherRecordOfTheSameWindowFindsItsFrameAndAnotherProcessDoesNot) {
    const auto remembered = window(1, 1);
    FittedPlacementMemory memory(kTolerance);
    memory.remember({remembered, kTarget, frameOf(1)}, 16);

    EXPECT_EQ(memory.newest(*window(1, 1, 42), Rect{1, 1, 641, 799}), frameOf(1)) << "targets within the tolerance are the same";
    EXPECT_EQ(memory.newest(*window(1, 1, 42), kOtherTarget), std::nullopt);
    EXPECT_EQ(memory.newest(*window(2, 1, 1), kTarget), std::nullopt) << "the same tracking id in another process";
}

}  // namespace
}  // namespace corvane
