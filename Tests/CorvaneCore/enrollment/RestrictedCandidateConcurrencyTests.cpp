/*
 * Enrolls one window through the coordinator on a serial queue while a second queue makes forty
 * lease observations, and repeats this for 24 seeds. Two attempts are needed: the first finds the
 * window eligible and the second commits it. At the end no fault may be recorded and the window
 * must have the frame of its work area.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "CorvaneCore/automatic/AutomaticWorkspaceCoordinator.hpp"
#include "CorvaneCore/automatic/LayoutManagerAutomaticModel.hpp"
#include "RestrictedCandidateWorld.hpp"
#include "Support/DeterministicTest.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"

namespace corvane::testing {
namespace {

using Result = RestrictedCandidateExecutionResult;

// The frame write of an event-driven enrollment runs inside the Space
// ownership coordinator's section, under the automatic transaction lock,
// while another queue keeps observing other candidates and asking whether
// leases are current: whatever the interleaving, nothing deadlocks, no lock
// is taken out of rank order, and the enrollment commits.
TEST(RestrictedCandidateConcurrency, FrameWritesInsideTheOwnershipSectionAmidObservers) {
    forEachSeed(24, [](std::uint64_t seed) {
        RestrictedCandidateWorld world({}, seed);
        world.openOnDesktop("Inbox");
        world.desktop.frontmost("Mail");
        auto& runtime = world.runtime;
        // The coordinator wants a shared pointer, but the world owns its operations. The empty
        // owner yields a pointer that deletes nothing, which is valid because the world is
        // declared first and so outlives the coordinator.
        AutomaticWorkspaceCoordinator coordinator({runtime, world.log,
                                                   std::shared_ptr<WorkspaceOperationCoordinator>(std::shared_ptr<void>{}, &world.operations),
                                                   world.capturing, true});
        const auto autoTile = runtime.makeSerialQueue("corvane.autotile");
        const auto observers = runtime.makeSerialQueue("corvane.workspace-events");
        const auto hint = world.hintFor(world.windowEvent());
        // Grants any claim, so an attempt cannot fail for want of the window.
        const ClaimExactWindow claim = [](const AutomaticWindowKey&, const std::optional<NativeWindowIdentity>&) { return true; };

        std::vector<Result> results;
        int failures = 0;
        for (const double at : {0.0, 0.05}) {
            autoTile->asyncAfter(at, [&] {
                try {
                    results.push_back(coordinator.performRestrictedWindowCandidate(world.workspaceEvent(), hint, world.manager->automaticModel(), claim));
                } catch (...) {
                    ++failures;
                }
            });
        }
        int observations = 0;
        for (int step = 0; step < 40; ++step) {
            // The observations run from 0 to 0.0975, so they surround both attempts, at 0 and at
            // 0.05.
            observers->asyncAfter(0.0025 * step, [&, step] {
                auto& ownership = *world.spaceOwnership;
                // The window numbers cycle through 7, 8 and 9, so the same few candidates are
                // observed again and again.
                const RestrictedWindowCandidate other{.key = {999, 7 + step % 3},
                                                      .activeSpaceDescriptor = world.space.key(),
                                                      .spaceGeneration = ownership.currentGeneration(),
                                                      .operationGeneration = world.operations.currentGeneration()};
                const auto lease = ownership.observeRestrictedCandidate(other, "other", runtime.uptime(), other.operationGeneration);
                // The question is asked even when no lease came back, with an empty one instead.
                // The answer is not used; what matters is that asking takes its locks amid the
                // frame write.
                ownership.isCurrent(lease.value_or(AutomaticSpaceOwnershipLease{}), world.space.key());
                ++observations;
            });
        }

        EXPECT_TRUE(runtime.runUntilIdle(5.0));
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(runtime.faults().empty()) << runtime.faults().front();
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(observations, 40);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_TRUE(results[0].as<Result::CandidateEligible>());
        EXPECT_TRUE(results[1].as<Result::Committed>()) << results[1].value.index();
        EXPECT_EQ(world.frameOf("Inbox"), world.target(1));
    });
}

}  // namespace
}  // namespace corvane::testing
