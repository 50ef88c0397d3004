#include "CorvaneCore/system/FittedPlacementMemory.hpp"

#include "CorvaneCore/system/DebugWindows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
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

// The memory as a plain list, every change walking all of it: the answers
// the indexed memory must give.
class WholeListMemory {
public:
    std::optional<Rect> newest(const ManagedWindow& window, const Rect& target) const {
        for (auto placement = placements_.rbegin(); placement != placements_.rend(); ++placement) {
            if (matches(*placement, window, target)) return placement->frame;
        }
        return std::nullopt;
    }
    void remember(FittedPlacementMemory::Placement placement, std::size_t bound) {
        std::erase_if(placements_, [&](const auto& kept) { return matches(kept, *placement.window, placement.target); });
        placements_.push_back(std::move(placement));
        if (placements_.size() <= bound) return;
        std::vector<bool> kept(placements_.size(), false);
        std::set<const ManagedWindow*> seen;
        for (std::size_t index = placements_.size(); index-- > 0;) {
            const auto& held = placements_[index].window;
            kept[index] = seen.insert(held.get()).second && held.use_count() > 1;
        }
        std::size_t excess = placements_.size() - bound;
        std::size_t index = 0;
        std::erase_if(placements_, [&](const auto&) {
            const bool drop = excess > 0 && !kept[index++];
            if (drop) --excess;
            return drop;
        });
    }
    void forget(const ManagedWindow& window, const Rect& target) {
        std::erase_if(placements_, [&](const auto& placement) { return matches(placement, window, target); });
    }

private:
    static bool matches(const FittedPlacementMemory::Placement& placement, const ManagedWindow& window, const Rect& target) {
        return placement.window->isSameWindow(window) && DebugWindows::framesAgree(placement.target, target, kTolerance);
    }
    std::vector<FittedPlacementMemory::Placement> placements_;
};

// The windows one memory is given: records of two processes, two of them
// with a second record of the same window, and a record of each window that
// only asks. Each memory gets its own records, so that what one holds never
// counts as a holder for the other.
struct WindowSet {
    std::vector<std::shared_ptr<ManagedWindow>> records;
    std::vector<std::shared_ptr<ManagedWindow>> askers;

    WindowSet() {
        for (std::int32_t pid = 1; pid <= 2; ++pid) {
            for (std::uint8_t number = 1; number <= 3; ++number) {
                records.push_back(window(pid, number, static_cast<std::uint8_t>(pid * 10 + number)));
                askers.push_back(window(pid, number, static_cast<std::uint8_t>(100 + pid * 10 + number)));
            }
        }
        records.push_back(window(1, 1, 50));
        records.push_back(window(2, 2, 60));
    }
};

// Windows remembered, replaced, forgotten and closed (let go by everyone
// else) in random order, past the bound: each answer must be the one the
// whole list gives.
TEST(FittedPlacementMemory, AnswersAsTheWholeListDoesThroughRandomChanges) {
    const std::vector<Rect> targets{kTarget, kOtherTarget, Rect{1, 0, 640, 800}};
    constexpr std::size_t kBound = 3;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        WindowSet indexedWindows;
        WindowSet wholeWindows;
        FittedPlacementMemory indexed(kTolerance);
        WholeListMemory whole;
        for (int step = 0; step < 300; ++step) {
            const auto record = std::uniform_int_distribution<std::size_t>(0, indexedWindows.records.size() - 1)(random);
            const auto& target = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(random)];
            const auto action = std::uniform_int_distribution<int>(0, 9)(random);
            if (!indexedWindows.records[record]) continue;
            if (action < 7) {
                indexed.remember({indexedWindows.records[record], target, frameOf(step)}, kBound);
                whole.remember({wholeWindows.records[record], target, frameOf(step)}, kBound);
            } else if (action < 9) {
                indexed.forget(*indexedWindows.records[record], target);
                whole.forget(*wholeWindows.records[record], target);
            } else {
                indexedWindows.records[record].reset();
                wholeWindows.records[record].reset();
            }
            for (std::size_t asker = 0; asker < indexedWindows.askers.size(); ++asker) {
                for (const auto& asked : targets) {
                    ASSERT_EQ(indexed.newest(*indexedWindows.askers[asker], asked), whole.newest(*wholeWindows.askers[asker], asked))
                        << "step " << step << ", window " << asker;
                }
            }
        }
    }
}

}  // namespace
}  // namespace corvane
