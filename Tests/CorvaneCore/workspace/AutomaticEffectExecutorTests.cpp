/*
 * Drives AutomaticEffectExecutor::executeEffects with hand-made mutations, leases and callbacks,
 * and checks what was applied, what was recorded and how the call ended. Limits, frame bounds and
 * the pause are tested for stopping a batch before its first apply, while a lease that goes stale
 * stops it partway. The executor's own refusals arrive as a Failure carrying an ExecutionError; an
 * exception from the apply callback comes through as itself. Records go into the caller's vector,
 * so they can still be read after a throw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CorvaneCore/workspace/AutomaticEffectExecutor.hpp"

namespace corvane {
namespace {

using Outcome = AutomaticEffectRecord::Outcome;
using ExecutionError = AutomaticEffectExecutor::ExecutionError;

// Spans x from 0 to 1440 and y from 25 to 900; the frame cases are measured against these edges.
const Rect kEffectDisplay(0, 25, 1440, 875);

// Windows are numbered from 1 to count under one pid and share one frame. The default frame fills
// the left half of kEffectDisplay, so by itself it breaks no bound.
std::vector<AutomaticMutation> effectFrameWrites(int count, Rect frame = Rect(0, 25, 720, 875)) {
    std::vector<AutomaticMutation> writes;
    for (int number = 1; number <= count; ++number) writes.push_back(AutomaticMutation::writeFrame(300, number, frame));
    return writes;
}

struct EffectCase {
    const char* name;
    std::vector<AutomaticMutation> mutations;
    // The table fills these fields by position, so a field added or moved here shifts the meaning
    // of the values in each row.
    std::int64_t simultaneousChanges = 0;
    std::optional<Rect> display = kEffectDisplay;
    // Lease checks answered true this many times, then false.
    int currentLeaseChecks = 1000;
    // The (1-based) mutation whose apply fails; 0 for none.
    int failingApply = 0;
    bool pausedAtStart = false;
    // Empty when the call is expected to return without a Failure.
    std::optional<ExecutionError> error;
    std::vector<Outcome> outcomes;
    int applied;
};

// The second frame runs from x 1 to 1441, one past the display's right edge at 1440. The first
// write is valid, so an applied count of 0 shows that the bounds of the whole batch are checked
// before anything is applied.
std::vector<AutomaticMutation> writesWithOneBeyondTheDisplay() {
    auto writes = effectFrameWrites(1);
    writes.push_back(AutomaticMutation::writeFrame(300, 9, Rect(1, 25, 1440, 875)));
    return writes;
}

// A mutation that succeeds leaves two records, one before its apply and one after, so ranOk(2)
// holds four outcomes.
std::vector<Outcome> ranOk(int count) {
    std::vector<Outcome> outcomes;
    for (int i = 0; i < count; ++i) {
        outcomes.push_back(Outcome::attempted);
        outcomes.push_back(Outcome::succeeded);
    }
    return outcomes;
}

TEST(AutomaticEffectExecutor, LimitsChecksAndRecords) {
    // The stale-lease rows fix when leases are checked: before each mutation and once more after
    // the last. With three writes and one good check, the first is applied and the second check
    // stops the batch. With two writes and two good checks, both are applied and the third check
    // still reports leaseChanged, with the successful records kept.
    const std::vector<EffectCase> cases{
        {"nine frame writes are withheld with no record", effectFrameWrites(9), 0, kEffectDisplay, 1000, 0, false, ExecutionError::withheld, {}, 0},
        {"eight frame writes run", effectFrameWrites(8), 0, kEffectDisplay, 1000, 0, false, std::nullopt, ranOk(8), 8},
        {"four simultaneous changes withhold a single write", effectFrameWrites(1), 4, kEffectDisplay, 1000, 0, false, ExecutionError::withheld, {}, 0},
        {"three simultaneous changes do not", effectFrameWrites(1), 3, kEffectDisplay, 1000, 0, false, std::nullopt, ranOk(1), 1},
        {"one point beyond the display withholds everything", writesWithOneBeyondTheDisplay(), 0, kEffectDisplay, 1000, 0, false, ExecutionError::withheld, {}, 0},
        {"a frame equal to the display passes", effectFrameWrites(1, kEffectDisplay), 0, kEffectDisplay, 1000, 0, false, std::nullopt, ranOk(1), 1},
        {"leases stale after the first of three", effectFrameWrites(3), 0, kEffectDisplay, 1, 0, false, ExecutionError::leaseChanged, ranOk(1), 1},
        {"leases stale after the last", effectFrameWrites(2), 0, kEffectDisplay, 2, 0, false, ExecutionError::leaseChanged, ranOk(2), 2},
        {"model-only effects run without a known display",
         {AutomaticMutation::initializeProfile("p"), AutomaticMutation::setFocused(Uuid{}, 2)}, 0, std::nullopt, 1000, 0, false, std::nullopt,
         ranOk(2), 2},
        {"management paused before anything", effectFrameWrites(1), 0, kEffectDisplay, 1000, 0, true, ExecutionError::managementPaused, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AutomaticEffectRecord> records;
        // Counts calls to the lease callback. With a limit of 1, the first call gives 1 <= 1,
        // true, and the second 2 <= 1, false.
        int leaseChecks = 0;
        int applied = 0;
        std::optional<ExecutionError> error;
        try {
            AutomaticEffectExecutor{}.executeEffects(
                c.mutations, 41, "space", AutomaticSpaceOwnershipLease{7, "space", {}}, AutomaticGeometryLease{3, {}},
                [&] { return ++leaseChecks <= c.currentLeaseChecks; }, [&] { return c.pausedAtStart; }, c.display, c.simultaneousChanges,
                records, [&](const AutomaticMutation&) { ++applied; });
        } catch (const AutomaticEffectExecutor::Failure& failure) {
            // Only Failure is caught, so an exception of an unrelated type fails the test instead
            // of passing for a refusal.
            error = failure.error();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(applied, c.applied);
        std::vector<Outcome> outcomes;
        for (const auto& record : records) {
            outcomes.push_back(record.outcome);
            // The generations of the two leases passed in, 7 and 3, must be stamped on each
            // record.
            EXPECT_EQ(record.spaceLeaseGeneration, 7u);
            EXPECT_EQ(record.geometryLeaseGeneration, 3u);
        }
        EXPECT_EQ(outcomes, c.outcomes);
    }
}

TEST(AutomaticEffectExecutor, AFailingApplyIsRecordedAndPassedOn) {
    std::vector<AutomaticEffectRecord> records;
    int calls = 0;
    const auto apply = [&](const AutomaticMutation&) {
        // The first write succeeds and the second throws, leaving the third to show that the batch
        // stops.
        if (++calls == 2) throw std::runtime_error("window refused the frame");
    };
    EXPECT_THROW(
        {
            try {
                AutomaticEffectExecutor{}.executeEffects(effectFrameWrites(3), 41, "space", {}, {}, [] { return true; }, [] { return false; },
                                                         kEffectDisplay, 0, records, apply);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "window refused the frame");
                // Rethrown so that EXPECT_THROW still sees the exception and its type after the
                // message has been checked.
                throw;
            }
        },
        std::runtime_error);
    // Attempted and succeeded for the first write, attempted and failed for the second. The third
    // write is never reached and leaves no record.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].outcome, Outcome::attempted);
    EXPECT_EQ(records[3].outcome, Outcome::failed);
    EXPECT_EQ(records[3].error, "window refused the frame");
    // Index 1 is window 2, the write that threw. Building the batch again works because mutations
    // compare by value.
    EXPECT_EQ(records[3].mutation, effectFrameWrites(3)[1]);
}

}  // namespace
}  // namespace corvane
