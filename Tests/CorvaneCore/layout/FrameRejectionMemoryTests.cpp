/*
 * Checks how refused automatic moves are remembered per window and target frame, and when a target
 * may be tried again. A refusal adds a record or updates the one with a nearby target; the failure
 * count sets the next wait, and matching constraint observations turn the record into a confirmed
 * constraint that does not expire. Clearing removes the record of one target or those of a whole
 * window. Waits are measured against the world's retryClock, so tests let time pass by changing
 * it. Two further tests cover which windows supply geometry samples, and records changed by
 * several tasks at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "FrameRejectionTestSupport.hpp"
#include "LayoutTestWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "CorvaneCore/layout/AutomaticFrameRejection.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "CorvaneCore/model/ModelTestSupport.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"

namespace corvane {
namespace {

using testing::constraintRefusal;
using testing::LayoutWorld;
using testing::makeWindow;
using testing::plainRefusal;
using testing::WindowSpec;

const Rect kTarget{10, 32, 700, 860};

// The window is created directly and not opened in the world, which is enough because a refusal is
// recorded from the window object and the error alone.
struct RejectionWorld : LayoutWorld {
    using LayoutWorld::LayoutWorld;

    bool record(const std::shared_ptr<ManagedWindow>& target, const std::exception_ptr& error, bool immediately = false) {
        return manager->recordAutomaticFrameRejection(target, error, immediately);
    }
    // Needs at least one record, since back() on an empty list is undefined; call it after a
    // refusal that was accepted.
    AutomaticFrameRejection newest() const { return manager->automaticFrameRejections().back(); }
    std::string lastTrace() const { return traces("automatic-frame-rejection.recorded").back(); }

    std::shared_ptr<ManagedWindow> window = makeWindow(1);
};

// The clock stands still in this loop, so refusals that arrive during a wait still count and
// lengthen it. From the sixth refusal on the wait stays at 300 seconds.
TEST(FrameRejectionMemory, RepeatedRefusalsBackOffFromThreeQuartersOfASecondToFiveMinutes) {
    RejectionWorld world;
    const std::vector<double> backoff{0.75, 3, 10, 30, 120, 300, 300};
    for (std::size_t index = 0; index < backoff.size(); ++index) {
        SCOPED_TRACE("refusal " + std::to_string(index + 1));
        ASSERT_TRUE(world.record(world.window, plainRefusal(kTarget)));
        const auto rejection = world.newest();
        EXPECT_EQ(rejection.failureCount, static_cast<int>(index + 1));
        EXPECT_DOUBLE_EQ(rejection.retryAfterUptime, world.retryClock + backoff[index]);
        EXPECT_FALSE(rejection.isConfirmedConstraint);
        EXPECT_EQ(rejection.matchingConstraintObservationCount, 0);
        EXPECT_EQ(world.manager->automaticFrameRejections().size(), 1u) << "one record per window and target";
    }
    // The clock stands at 1000 and the capped wait adds 300; the trace prints three decimals.
    EXPECT_NE(world.lastTrace().find("retryAfterUptime=1300.000"), std::string::npos) << world.lastTrace();
}

// The second error is a WindowError as well, so the error type alone does not decide: it has to
// report a move that failed.
TEST(FrameRejectionMemory, OnlyARefusedMoveIsRecorded) {
    RejectionWorld world;
    EXPECT_FALSE(world.record(world.window, std::make_exception_ptr(std::runtime_error("other"))));
    EXPECT_FALSE(world.record(world.window, std::make_exception_ptr(WindowError::noFocusedWindow())));
    EXPECT_TRUE(world.manager->automaticFrameRejections().empty());
    EXPECT_TRUE(world.traces("automatic-frame-rejection.recorded").empty());
}

// The sizes 500 by 400 and 501 by 402 differ by 1 and 2 points and count as equal, although the
// positions are 20 and 28 points apart. An application that fixes the size may thus place the
// window anywhere.
TEST(FrameRejectionMemory, TwoSameSizedConstraintObservationsAtDifferentPlacesConfirmTheConstraint) {
    RejectionWorld world;
    world.record(world.window, constraintRefusal(kTarget, {300, 32, 500, 400}));
    EXPECT_FALSE(world.newest().isConfirmedConstraint);
    EXPECT_EQ(world.newest().matchingConstraintObservationCount, 1);

    world.record(world.window, constraintRefusal(kTarget, {320, 60, 501, 402}));
    const auto rejection = world.newest();
    EXPECT_TRUE(rejection.isConfirmedConstraint);
    EXPECT_EQ(rejection.matchingConstraintObservationCount, 2);
    // With an infinite retry time no passing of time reopens the target. It takes a clear, or a
    // later refusal that is not a constraint.
    EXPECT_TRUE(std::isinf(rejection.retryAfterUptime));
    // The latest observation replaces the earlier one as the candidate frame.
    EXPECT_EQ(rejection.candidateConstraintFrame, (Rect{320, 60, 501, 402}));
    const std::string trace = world.lastTrace();
    for (const std::string& expected : std::vector<std::string>{"confirmedConstraint=true", "retryAfterUptime=infinity", "failureCount=2", "constraintObservations=2",
                                       "targetPID=100", "trackingID=" + world.window->trackingID().uuidString()}) {
        EXPECT_NE(trace.find(expected), std::string::npos) << expected << " in " << trace;
    }
    EXPECT_NE(trace.find("{{10, 32}, {700, 860}}"), std::string::npos) << trace;
    EXPECT_TRUE(world.manager->isAutomaticFrameRejected(*world.window, kTarget));
    EXPECT_TRUE(world.manager->hasConfirmedAutomaticFrameConstraint(*world.window, kTarget));
}

TEST(FrameRejectionMemory, ConstraintObservationsMatchOnlyWhenTheyShowOneConstraint) {
    struct Case {
        std::string name;
        Rect previous;
        Rect observed;
        bool confirmed;
    };
    // Against the first frame, the second row differs by 2 points in width and height and matches,
    // while the third is 100 points wider and does not. In the last two rows one observation has
    // the target's own 700 by 860, so it shows a displaced window and no size limit, whichever
    // comes first.
    const std::vector<Case> cases{
        {"the same frame within 3 points", {300, 32, 500, 400}, {303, 29, 500, 400}, true},
        {"the same size elsewhere", {300, 32, 500, 400}, {50, 500, 502, 398}, true},
        {"another size", {300, 32, 500, 400}, {300, 32, 600, 400}, false},
        {"the new observation has the target's size", {300, 32, 500, 400}, {200, 32, 700, 860}, false},
        {"the earlier observation had the target's size", {200, 32, 700, 860}, {300, 32, 500, 400}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RejectionWorld world;
        world.record(world.window, constraintRefusal(kTarget, testCase.previous));
        world.record(world.window, constraintRefusal(kTarget, testCase.observed));
        EXPECT_EQ(world.newest().isConfirmedConstraint, testCase.confirmed);
        // An observation that does not match starts the count again at 1, while the failure count
        // goes on rising and so keeps lengthening the wait.
        EXPECT_EQ(world.newest().matchingConstraintObservationCount, testCase.confirmed ? 2 : 1);
        EXPECT_EQ(world.newest().failureCount, 2);
    }
}

// The flag needs a constraint to act on, and then confirms it with a single observation. A plain
// refusal afterwards removes the confirmation but keeps the history: it is the third failure, so
// the wait is 10 seconds, the third step.
TEST(FrameRejectionMemory, TheImmediateFlagConfirmsOnlyAVerifiedConstraintAndConfirmationIsNotInherited) {
    RejectionWorld world;
    world.record(world.window, plainRefusal(kTarget), true);
    EXPECT_FALSE(world.newest().isConfirmedConstraint);

    world.record(world.window, constraintRefusal(kTarget, {300, 32, 500, 400}), true);
    EXPECT_TRUE(world.newest().isConfirmedConstraint);
    EXPECT_EQ(world.newest().matchingConstraintObservationCount, 1);

    world.record(world.window, plainRefusal(kTarget));
    EXPECT_FALSE(world.newest().isConfirmedConstraint);
    EXPECT_EQ(world.newest().failureCount, 3);
    EXPECT_DOUBLE_EQ(world.newest().retryAfterUptime, world.retryClock + 10);
}

TEST(FrameRejectionMemory, ATargetTwoPointsOffIsTheSameAndFourPointsOffIsANewRecord) {
    RejectionWorld world;
    world.record(world.window, plainRefusal(kTarget));
    // Each value is 2 points off kTarget, so the existing record is updated, and it takes over
    // this newer target frame.
    world.record(world.window, plainRefusal({12, 30, 702, 858}));
    ASSERT_EQ(world.manager->automaticFrameRejections().size(), 1u);
    EXPECT_EQ(world.newest().failureCount, 2);
    EXPECT_EQ(world.newest().targetFrame, (Rect{12, 30, 702, 858}));

    // Compared with the stored target, x is 16 against 12. Being 4 points off in one value is
    // enough for a separate record with its own count.
    world.record(world.window, plainRefusal({16, 30, 702, 858}));
    ASSERT_EQ(world.manager->automaticFrameRejections().size(), 2u);
    EXPECT_EQ(world.newest().failureCount, 1);
    // Matches the first record, stored as {12, 30, 702, 858}: the differences are 1, 3, 2 and 2
    // points. It is 5 points off the second in x.
    EXPECT_TRUE(world.manager->isAutomaticFrameRejected(*world.window, {11, 33, 700, 860}));
    EXPECT_FALSE(world.manager->isAutomaticFrameRejected(*makeWindow(2), kTarget)) << "another window";
}

// The list holds 128 records and loses its front one when full. Window 1 sits at index 0, so the
// new front is windows[1], and the dropped window counts as never refused.
TEST(FrameRejectionMemory, The129thRecordDropsTheOldest) {
    RejectionWorld world;
    std::vector<std::shared_ptr<ManagedWindow>> windows;
    for (std::uint32_t number = 1; number <= 129; ++number) {
        windows.push_back(makeWindow(number));
        world.record(windows.back(), plainRefusal(kTarget));
    }
    const auto rejections = world.manager->automaticFrameRejections();
    ASSERT_EQ(rejections.size(), 128u);
    EXPECT_EQ(rejections.front().window, windows[1]);
    EXPECT_EQ(rejections.back().window, windows[128]);
    EXPECT_FALSE(world.manager->isAutomaticFrameRejected(*windows[0], kTarget));
}

TEST(FrameRejectionMemory, AfterTheBackOffTheFrameMayBeTriedAgainAndTheRecordStays) {
    RejectionWorld world;
    world.record(world.window, plainRefusal(kTarget));
    // The first wait is 0.75 seconds: after 0.74 the target is still blocked, and the further 0.01
    // ends the wait. Expiry does not delete the record, so the next refusal is the second and
    // waits 3 seconds.
    world.retryClock += 0.74;
    EXPECT_TRUE(world.manager->isAutomaticFrameRejected(*world.window, kTarget));
    world.retryClock += 0.01;
    EXPECT_FALSE(world.manager->isAutomaticFrameRejected(*world.window, kTarget));
    EXPECT_EQ(world.manager->automaticFrameRejections().size(), 1u);

    world.record(world.window, plainRefusal(kTarget));
    EXPECT_EQ(world.newest().failureCount, 2);
    EXPECT_DOUBLE_EQ(world.newest().retryAfterUptime, world.retryClock + 3);
}

TEST(FrameRejectionMemory, ClearingForgetsTheFrameOrEveryFrameOfTheWindow) {
    RejectionWorld world;
    const auto other = makeWindow(2);
    const Rect secondTarget{730, 32, 700, 860};
    world.record(world.window, plainRefusal(kTarget));
    world.record(world.window, plainRefusal(secondTarget));
    world.record(other, plainRefusal(kTarget));

    // Clearing uses the same tolerance as recording: this frame is 1 point off kTarget in x and y
    // and still finds its record, while the one at x 730 stays.
    world.manager->clearAutomaticFrameRejection(*world.window, Rect{11, 31, 700, 860});
    EXPECT_FALSE(world.manager->isAutomaticFrameRejected(*world.window, kTarget));
    EXPECT_TRUE(world.manager->isAutomaticFrameRejected(*world.window, secondTarget));

    world.record(world.window, plainRefusal(kTarget));
    EXPECT_EQ(world.newest().failureCount, 1) << "a cleared refusal starts over";

    // Without a frame every record of this window goes, and the record of the other window for the
    // same target is untouched.
    world.manager->clearAutomaticFrameRejection(*world.window, std::nullopt);
    const auto rejections = world.manager->automaticFrameRejections();
    ASSERT_EQ(rejections.size(), 1u);
    EXPECT_EQ(rejections.front().window, other);
}

TEST(FrameRejectionMemory, GeometrySamplesComeOnlyFromWindowsResolvedWithStrongOrExactConfidence) {
    AppConfiguration configuration;
    configuration.canonicalIdentityEnabled = false;
    RejectionWorld world(configuration);
    const auto exact = world.open("Notes", "Exact", Rect(100, 100, 400, 300));
    const auto live = world.open("Mail", "Framed", Rect(600, 100, 400, 300));
    const auto titled = world.open("Calendar", "Titled", Rect(100, 500, 400, 300));
    // The same window known only by its frame, and one known only by its title.
    const auto framed = testing::recordOf(*live, 70);
    const auto unbound = testing::recordOf(*titled, 71);
    const auto unread = makeWindow(WindowSpec{.number = 72});
    // The frame given for unbound is 50 and 60 points away from where "Titled" was opened, so its
    // frame cannot identify it and just the title is left. The frame for unread has no width.
    const std::map<Uuid, Rect> frames{{exact->trackingID(), world.frameOf("Exact")},
                                      {framed->trackingID(), world.frameOf("Framed")},
                                      {unbound->trackingID(), Rect(150, 560, 400, 300)},
                                      {unread->trackingID(), Rect(0, 0, 0, 10)}};
    // The call returns the gate's answer, so false here shows that the result comes from the gate.
    world.geometryGate.answer = false;

    EXPECT_FALSE(world.manager->automaticGeometryIsAuthoritative({exact, framed, unbound, unread}, world.applier().snapshots(), frames));

    ASSERT_EQ(world.geometryGate.questions.size(), 1u);
    const auto& question = world.geometryGate.questions.front();
    EXPECT_DOUBLE_EQ(question.now, world.now());
    // Of the four windows two are left, in the order in which they were passed; the others are
    // dropped without stopping the question from being asked.
    ASSERT_EQ(question.samples.size(), 2u);
    EXPECT_EQ(question.samples[0], (AutomaticGeometryAuthoritySample{exact->pid(), *exact->windowID(), world.frameOf("Exact"), Rect(100, 100, 400, 300)}));
    // The sample carries the id of the live window that was found, not the number 70 of the record
    // that was passed in.
    EXPECT_EQ(question.samples[1].windowID, *live->windowID());
}

// Runs under 64 seeds. Six windows get two refusals each while six others, recorded beforehand,
// are cleared. A lost update would show as a count of 1, a missing record or a cleared one that
// came back.
TEST(FrameRejectionMemory, ConcurrentRecordsAndClearsLoseNoUpdate) {
    forEachSeed(64, [](DeterministicRuntime&, std::uint64_t seed) {
        RejectionWorld world({}, seed);
        std::vector<std::shared_ptr<ManagedWindow>> recorded, cleared;
        for (std::uint32_t number = 1; number <= 6; ++number) recorded.push_back(makeWindow(number));
        for (std::uint32_t number = 11; number <= 16; ++number) {
            cleared.push_back(makeWindow(number));
            world.record(cleared.back(), plainRefusal(kTarget));
        }
        const auto queue = world.runtime.makeConcurrentQueue("frame-rejection-writers", 4);
        for (std::size_t index = 0; index < recorded.size(); ++index) {
            // The index is captured by value because the loop changes it before the task may run.
            // The rest is captured by reference, so the queue has to be idle before this scope
            // ends.
            queue->async([&, index] {
                world.record(recorded[index], plainRefusal(kTarget));
                world.record(recorded[index], plainRefusal(kTarget));
            });
            queue->async([&, index] { world.manager->clearAutomaticFrameRejection(*cleared[index], std::nullopt); });
        }
        ASSERT_TRUE(world.runtime.runUntilIdle(60));

        const auto rejections = world.manager->automaticFrameRejections();
        ASSERT_EQ(rejections.size(), recorded.size());
        for (const auto& rejection : rejections) {
            EXPECT_EQ(rejection.failureCount, 2);
            EXPECT_NE(std::find(recorded.begin(), recorded.end(), rejection.window), recorded.end());
        }
    });
}

}  // namespace
}  // namespace corvane
