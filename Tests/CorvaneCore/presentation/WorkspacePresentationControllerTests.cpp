/*
 * Follows focus receipts from the coordinator through the presentation controller to a handler,
 * and the outcomes back to the publisher. The recording handler in ControllerTest neither draws
 * nor replies; it stores the application and the reply, so a test decides when and in which order
 * they are used. That makes it possible to apply an old receipt after a newer one was published,
 * or to reply twice. Further tests cover visual intents tied to a revocable capability, desktop
 * changes reported by an authority, and the gate's trace of main thread waits in simulated time.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/FocusTransitionPresentationCapability.hpp"
#include "PresentationTestHarness.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using Outcome = FocusPresentationOutcome;
using testing::kPresentedProfile;
using testing::kPresentedWindow;
using testing::PresentationHarness;

// A second window, for tests that need a newer receipt next to the harness's default one.
const NativeWindowIdentity kOtherWindow{{502, Date::fromSecondsSinceReferenceDate(20)}, 22};

struct ControllerTest : ::testing::Test {
    // Keeps the application and the reply the focus handler was given.
    void installRecordingFocusHandler() {
        // Entries with the same index in `applications` and `replies` come from the same delivery.
        // Nothing reaches `outcomes` from a delivered receipt until a test calls the stored reply.
        harness.controller->setFocusHandler([this](const FocusOverlayContent&, std::uint64_t, const DesktopPresentationAuthorization&,
                                                   const FocusPresentationApplication& application,
                                                   WorkspacePresentationController::PresentationReply reply) {
            applications.push_back(application);
            replies.push_back(std::move(reply));
        });
    }
    // Returns whether the controller delivered the receipt to a handler. A refused receipt gets
    // its outcome through the reply during the call, so `outcomes` can be read straight
    // afterwards.
    bool publish(const FocusPresentationApplicationAuthorization& authorization) {
        return harness.controller->publishFocus(authorization, harness.content(), 9, harness.authorization(),
                                                [this](const Outcome& outcome) { outcomes.push_back(outcome); });
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    PresentationHarness harness{runtime};
    std::vector<FocusPresentationApplication> applications;
    std::vector<WorkspacePresentationController::PresentationReply> replies;
    std::vector<Outcome> outcomes;
};

TEST_F(ControllerTest, WithoutAHandlerTheDeliveryIsAbandonedAndCanNeverApply) {
    const auto authorization = harness.consumedReceipt();
    EXPECT_FALSE(publish(authorization));
    EXPECT_EQ(outcomes, std::vector{Outcome::abandonedWithoutPresentationHandler});
    // The arbiter keeps the abandoned outcome for the receipt. That is why the receipt cannot be
    // used again below, not even for a clear instead of a focus.
    EXPECT_EQ(harness.controller->focusArbiter()->confirmedOutcome(authorization.receipt), Outcome::abandonedWithoutPresentationHandler);
    EXPECT_FALSE(harness.controller->publishClear(authorization, harness.authorization(), {})) << "the same receipt again";
}

TEST_F(ControllerTest, AReceiptPublishedTwiceGetsTheFirstOutcome) {
    installRecordingFocusHandler();
    const auto authorization = harness.consumedReceipt();
    ASSERT_TRUE(publish(authorization));
    // The first delivery is still open, with no outcome recorded, so the repeat is told it was
    // superseded. The entry in `outcomes` comes from this second call; the first reply is still
    // held in `replies`.
    EXPECT_FALSE(publish(authorization));
    EXPECT_EQ(outcomes, std::vector{Outcome::supersededByNewerEpoch}) << "nothing recorded yet";
    bool drawn = false;
    EXPECT_EQ(applications.at(0).applyOnMain([&] { drawn = true; }), Outcome::applied);
    EXPECT_TRUE(drawn);
    // Applying recorded the outcome although the stored reply was never called, so a third publish
    // is refused with `applied` instead of `supersededByNewerEpoch`.
    EXPECT_FALSE(publish(authorization));
    EXPECT_EQ(outcomes.back(), Outcome::applied);
}

TEST_F(ControllerTest, AnApplicationRunsTheOverlayOnceAndAReplyCompletesOnce) {
    installRecordingFocusHandler();
    ASSERT_TRUE(publish(harness.consumedReceipt()));
    int draws = 0;
    EXPECT_EQ(applications.at(0).applyOnMain([&] { ++draws; }), Outcome::applied);
    // The claim is taken before the closure runs, so a repeated application returns without
    // drawing and `draws` stays at 1.
    EXPECT_EQ(applications.at(0).applyOnMain([&] { ++draws; }), Outcome::supersededByNewerEpoch) << "the coordinator's claim is spent";
    EXPECT_EQ(draws, 1);
    replies.at(0)(Outcome::applied);
    // The first reply wins. A later one is dropped even when it carries a different outcome, so
    // the publisher hears of one result.
    replies.at(0)(Outcome::abandonedByPresentationHide);
    EXPECT_EQ(outcomes, std::vector{Outcome::applied});
}

TEST_F(ControllerTest, AnOlderReceiptAppliedAfterANewerOneIsRegisteredDrawsNothing) {
    installRecordingFocusHandler();
    ASSERT_TRUE(publish(harness.consumedReceipt()));
    ASSERT_TRUE(publish(harness.consumedReceipt(kOtherWindow)));
    int draws = 0;
    // Publishing the second receipt is enough to supersede the first. The newer one has not been
    // drawn yet at this point, and the older still must not draw, or it would show a focus that is
    // already out of date.
    EXPECT_EQ(applications.at(0).applyOnMain([&] { ++draws; }), Outcome::supersededByNewerEpoch);
    EXPECT_EQ(applications.at(1).applyOnMain([&] { ++draws; }), Outcome::applied);
    EXPECT_EQ(draws, 1);
}

TEST_F(ControllerTest, AProvisionalRevocationAfterANewerReceiptRunsNothing) {
    installRecordingFocusHandler();
    std::vector<FocusProvisionalPresentationRevocationApplication> revocations;
    harness.controller->setProvisionalRevocationHandler(
        [&](const FocusProvisionalPresentationRevocationApplication& application) { revocations.push_back(application); });
    const auto first = harness.consumedReceipt();
    ASSERT_TRUE(publish(first));
    applications.at(0).applyOnMain([] {});

    // Requested while the first receipt is still the newest. The second request below comes after
    // the newer receipt has been applied.
    harness.controller->revokeProvisionalFocusPresentation({first.receipt, harness.presentationGate});
    ASSERT_TRUE(publish(harness.consumedReceipt(kOtherWindow)));
    applications.at(1).applyOnMain([] {});
    harness.controller->revokeProvisionalFocusPresentation({first.receipt, harness.presentationGate});

    // Both requests reach the handler. Whether a revocation may withdraw anything is decided when
    // it is applied, not when it is requested.
    ASSERT_EQ(revocations.size(), 2U);
    bool withdrawn = false;
    EXPECT_FALSE(revocations.at(1).applyOnMain([&] { withdrawn = true; })) << "the newer receipt owns the highlight";
    EXPECT_FALSE(withdrawn);
    // Even the request made before the newer receipt existed is refused now, since ownership of
    // the highlight has moved on in the meantime.
    EXPECT_FALSE(revocations.at(0).applyOnMain([&] { withdrawn = true; }));
    EXPECT_FALSE(withdrawn);
}

TEST_F(ControllerTest, AFocusVisualIntentIsDeliveredOnlyWhileItsCapabilityIsCurrentAndAppliesOnce) {
    const FocusTransitionPresentationAuthority authority{FocusTransitionID{4}, Uuid::fromString("88888888-8888-4888-8888-888888888888").value()};
    auto capability = std::make_shared<FocusTransitionPresentationCapability>(authority, std::nullopt);
    std::vector<FocusVisualIntentApplication> intents;
    std::vector<FocusTransitionPresentationAuthority> withdrawn;
    const FocusVisualIntent intent{authority, testing::kPresentedProfile, harness.content().workspace(),
                                   FocusVisualIntentTarget{FocusVisualIntentTarget::WorkAreaLightBar{1}}};
    // A publish refused for want of a handler does not use up the capability: the same intent is
    // delivered below once a handler is set.
    EXPECT_FALSE(harness.controller->publishFocusVisualIntent(intent, harness.authorization(), capability)) << "no handler";
    harness.controller->setFocusVisualIntentHandler(
        [&](const FocusVisualIntent&, const DesktopPresentationAuthorization&, const FocusVisualIntentApplication& application) {
            intents.push_back(application);
        });
    harness.controller->setFocusVisualIntentRevocationHandler([&](const FocusTransitionPresentationAuthority& revoked) { withdrawn.push_back(revoked); });
    ASSERT_TRUE(harness.controller->publishFocusVisualIntent(intent, harness.authorization(), capability));
    int draws = 0;
    EXPECT_TRUE(intents.at(0).applyOnMain([&] { ++draws; }));
    EXPECT_FALSE(intents.at(0).applyOnMain([&] { ++draws; }));
    EXPECT_EQ(draws, 1);

    // Revoking the capability calls the revocation handler with the authority of the published
    // intent. Later publishes with that capability are refused before the handler sees them, so
    // `intents` stays at one entry.
    capability->revoke();
    EXPECT_EQ(withdrawn, std::vector{authority});
    EXPECT_FALSE(harness.controller->publishFocusVisualIntent(intent, harness.authorization(), capability));
    EXPECT_EQ(intents.size(), 1U);
}

TEST_F(ControllerTest, TheCoordinatorBelievesADesktopChangeOnlyFromTheAuthorityItWasConsumedUnderOnceObserved) {
    struct Case {
        std::string name;
        bool observed;
        bool sameAuthority;
        bool believed;
    };
    const std::vector<Case> cases{
        {"observed by the authority it was consumed under", true, true, true},
        {"not observed", false, true, false},
        {"observed by another authority", true, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both authorizations come from the same harness authorization and differ in the ID of
        // their supersession authority, so the third case turns on which authority reports the
        // change.
        const auto bound = [&](const char* id) {
            return harness.authorization().bindingSupersessionValidation([](const DesktopPresentationAuthorization&) { return false; },
                                                                         Uuid::fromString(id).value());
        };
        const auto consumedUnder = bound("99999999-9999-4999-8999-999999999999");
        const auto other = bound("88888888-8888-4888-8888-888888888888");
        harness.acceptFocus(kPresentedWindow);
        const auto receipt = harness.coordinator->acceptedFocusPresentationReceipt(kPresentedProfile, {}, kPresentedWindow, 0);
        ASSERT_TRUE(receipt);
        ASSERT_TRUE(harness.coordinator->consumeFocusPresentationReceipt(*receipt, 0, nullptr, consumedUnder, std::nullopt).authorized());
        const auto& reported = testCase.sameAuthority ? consumedUnder : other;
        // The flag is set on the authority that reports. In the third case that one did observe a
        // change, but the receipt was consumed under the other, so the report is still not
        // believed.
        reported.supersessionAuthority->setSupersessionWasObserved(testCase.observed);
        EXPECT_EQ(harness.coordinator->acknowledgeFocusPresentationReceipt(*receipt, Outcome::supersededByDesktopChange, reported.supersessionAuthority),
                  testCase.believed);
        if (testCase.believed) {
            // An acknowledgement is accepted once per receipt; repeating the identical report
            // returns false.
            EXPECT_FALSE(harness.coordinator->acknowledgeFocusPresentationReceipt(*receipt, Outcome::supersededByDesktopChange, reported.supersessionAuthority))
                << "acknowledged once";
        }
        const auto acknowledged = harness.coordinator->acknowledgedFocusPresentationReceipt(receipt->id);
        EXPECT_EQ(acknowledged.has_value(), testCase.believed);
        if (acknowledged) {
            EXPECT_EQ(acknowledged->desktopSupersessionAuthorityID, consumedUnder.supersessionAuthority->id());
        }
    }
}

TEST(PresentationApplicationGate, TracesAMainThreadWaitOf3MsButNotAnOffMainHoldOf10Ms) {
    struct Case {
        std::string name;
        bool mainThreadWaits;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"main thread waits 3 ms", true, {"event=gate.critical-section gate=presentation holdMs=0.00 mainThread=true waitMs=3.00"}},
        {"off-main hold of 10 ms", false, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DeterministicRuntime runtime(deterministicTestOptions());
        PresentationHarness harness(runtime);
        auto holding = runtime.makeSemaphore();
        // The longer hold belongs to the case that expects no trace, which shows that the main
        // thread's waiting counts here and not the length of the hold alone.
        const double hold = testCase.mainThreadWaits ? 0.003 : 0.010;
        runtime.makeSerialQueue("test.presentation")->async([&] {
            harness.presentationGate->withCriticalSection([&] {
                // Signalled inside the critical section, so the main thread goes on only when the
                // gate is already taken and its wait is certain.
                holding->signal();
                runtime.sleep(hold);
            });
        });
        holding->wait();
        // The main thread waits out the whole 3 ms and then runs an empty body, hence waitMs=3.00
        // with holdMs=0.00. Simulated time makes the figures exact.
        if (testCase.mainThreadWaits) harness.presentationGate->withCriticalSection([] {});
        // Lets the off-main hold end before the trace is read, and before the locals that the
        // queued block captures by reference go away.
        runtime.runUntilIdle();
        EXPECT_EQ(harness.traces("gate.critical-section"), testCase.expected);
    }
}

}  // namespace
}  // namespace corvane
