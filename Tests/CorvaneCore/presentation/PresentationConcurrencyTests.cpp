#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "CorvaneCore/presentation/DesktopPresentationGate.hpp"
#include "PresentationTestHarness.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Outcome = FocusPresentationOutcome;
using testing::PresentationHarness;

// Publications on the model queue, hides and applications on the main
// thread, and completions from a third queue take the epoch lock, the
// presentation gate, the closure state and the arbiter in every
// interleaving; each delivery still ends exactly once.
TEST(PresentationConcurrency, PublicationsHidesAndApplicationsNeitherDeadlockNorLoseAnOutcome) {
    forEachSeed(48, [](DeterministicRuntime& runtime, std::uint64_t) {
        PresentationHarness harness(runtime);
        DesktopPresentationGate epochs(runtime);
        auto mainQueue = runtime.mainQueue();
        auto completions = runtime.makeSerialQueue("test.completions");
        std::atomic<int> finished{0};
        harness.controller->setFocusHandler([&](const FocusOverlayContent&, std::uint64_t, const DesktopPresentationAuthorization&,
                                                const FocusPresentationApplication& application,
                                                WorkspacePresentationController::PresentationReply reply) {
            const std::uint64_t captured = epochs.epoch();
            mainQueue->async([&, application, reply, captured] {
                const auto outcome =
                    epochs.runIfCurrent(captured, [&] { return application.applyOnMain([] {}); }).value_or(Outcome::supersededByNewerEpoch);
                completions->async([reply, outcome] { reply(outcome); });
            });
        });
        auto model = runtime.makeSerialQueue("corvane.layout");
        constexpr int kDeliveries = 6;
        for (int index = 0; index < kDeliveries; ++index) {
            model->async([&, index] {
                const NativeWindowIdentity identity{{501, Date::fromSecondsSinceReferenceDate(1)}, 100 + index};
                const auto authorization = harness.consumedReceipt(identity);
                harness.controller->publishFocus(authorization, harness.content(), 1, harness.authorization(), [&](const Outcome&) { ++finished; });
            });
            mainQueue->async([&] { epochs.advance(); });
        }
        ASSERT_TRUE(runtime.runUntilIdle());
        EXPECT_EQ(finished.load(), kDeliveries);
    });
}

}  // namespace
}  // namespace corvane
