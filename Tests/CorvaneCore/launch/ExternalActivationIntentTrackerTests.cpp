/*
 * Sets a test clock by hand and checks how one tracker sorts application activations into a
 * launcher's own, a launcher's target, an internal request or unowned. A launcher activation opens
 * a short interaction, and activations inside it become intents that carry the interaction's id.
 * Internal requests wait in a separate queue, which an activation of the same process consumes.
 * The tests move the clock, call the tracker, then read snapshot() for the state the call left, so
 * the order of clock and tracker calls decides the result.
 */
#include "CorvaneCore/launch/ExternalActivationIntentTracker.hpp"
#include "Support/TestClock.hpp"
#include "Support/launch/FakeLauncherStore.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Tracker = ExternalActivationIntentTracker;

class ExternalActivationIntentTrackerTest : public ::testing::Test {
protected:
    // The pointer leads into the disposition passed in, so a test that reads its fields keeps the
    // disposition in a named variable. A temporary will do where the result is merely tested for
    // null. Null means the disposition holds another alternative.
    const ExternalActivationIntent* target(const Tracker::ActivationDisposition& disposition) {
        const auto* launcherTarget = std::get_if<Tracker::LauncherTarget>(&disposition);
        return launcherTarget ? &launcherTarget->intent : nullptr;
    }
    Tracker::ActivationDisposition activateAt(double uptime, std::int32_t pid, const std::string& bundle, const std::string& name = "") {
        clock.set(uptime);
        return tracker.classifyActivation(pid, bundle, name);
    }

    TestClock clock{0};
    std::shared_ptr<testing::FakeLauncherStore> launchers =
        std::make_shared<testing::FakeLauncherStore>(std::set<std::string>{"com.apple.Spotlight"}, std::set<std::string>{"Spotlight"});
    // Pid 500 is the one process whose identity can be read at the start. A request for another
    // pid, such as 601, is recorded without an identity.
    std::map<std::int32_t, ProcessInstanceIdentity> processes{{500, {500, Date{}}}};
    // Declared last because it is built from the clock and the launchers above. The closing 1.5
    // and 3.0 are seconds: how long a launcher activation owns what follows it, and how long an
    // internal request waits before it is pruned.
    Tracker tracker{Tracker::Collaborators{.launchers = launchers,
                                           .builtInLaunchers = {},
                                           .clock = clock,
                                           .uuids = std::make_shared<SeededUuidGenerator>(7),
                                           .processIdentity = [this](std::int32_t pid) -> std::optional<ProcessInstanceIdentity> {
                                               if (!processes.contains(pid)) return std::nullopt;
                                               return processes.at(pid);
                                           }},
                    1.5, 3.0};
};

TEST_F(ExternalActivationIntentTrackerTest, ALauncherActivationOwnsTheNextActivationsForOneAndAHalfSeconds) {
    EXPECT_EQ(activateAt(10.0, 7, "com.apple.Spotlight", "Spotlight"), Tracker::ActivationDisposition(Tracker::Launcher{}));
    const Uuid interaction = tracker.snapshot().launcherActivation->id;

    const auto first = activateAt(10.3, 20, "com.example.editor", "Editor");
    ASSERT_TRUE(target(first));
    EXPECT_EQ(target(first)->interactionID, interaction);
    EXPECT_EQ(target(first)->launcherIdentity, (ExternalActivationIntent::ApplicationIdentity{7, "com.apple.Spotlight", "Spotlight"}));
    EXPECT_EQ(target(first)->targetProcessIdentifier, 20);
    const auto second = activateAt(10.9, 21, "com.example.mail", "Mail");
    ASSERT_TRUE(target(second));
    EXPECT_EQ(target(second)->interactionID, interaction) << "two targets share the interaction";
    EXPECT_NE(target(second)->id, target(first)->id);
    EXPECT_EQ(tracker.recentIntent(1.5), *target(second)) << "the later intent replaces the pending one";

    // The age runs from the launcher's activation at 10.0, not from the last target at 10.9. At
    // 11.5 it is exactly 1.5 s, which still counts; at 11.6 it is over, and that activation also
    // clears the launcher activation and the pending intent.
    EXPECT_TRUE(target(activateAt(11.5, 22, "com.example.notes")));
    EXPECT_EQ(activateAt(11.6, 23, "com.example.notes"), Tracker::ActivationDisposition(Tracker::Unowned{}));
    EXPECT_EQ(tracker.snapshot().launcherActivation, std::nullopt);
    EXPECT_EQ(tracker.snapshot().pendingIntent, std::nullopt);
}

TEST_F(ExternalActivationIntentTrackerTest, ReactivatingALauncherStartsANewInteractionWithoutATarget) {
    // The name alone marks a launcher here, with an empty bundle; the reactivation below is
    // recognised by its bundle alone.
    activateAt(10.0, 7, "", "Spotlight");
    const Uuid firstInteraction = tracker.snapshot().launcherActivation->id;
    activateAt(10.2, 20, "com.example.editor");
    EXPECT_EQ(activateAt(10.4, 7, "com.apple.Spotlight"), Tracker::ActivationDisposition(Tracker::Launcher{}));
    EXPECT_NE(tracker.snapshot().launcherActivation->id, firstInteraction);
    EXPECT_EQ(tracker.snapshot().pendingIntent, std::nullopt);
    EXPECT_EQ(tracker.recentIntent(1.5), std::nullopt) << "armed without a target";
    EXPECT_TRUE(tracker.snapshot().launcherActivation) << "and still armed";
}

TEST_F(ExternalActivationIntentTrackerTest, QueriesDropALauncherActivationThatIsNotLive) {
    const Uuid interaction = Uuid::fromString("00000000-0000-4000-8000-000000000001").value();
    clock.set(20.0);
    tracker.recordLauncherInteraction(7, "com.apple.Spotlight", "Spotlight", interaction);
    EXPECT_EQ(tracker.currentLauncherInteractionID(), interaction);
    EXPECT_EQ(tracker.recentLauncherRemainingLifetime(1.5), 1.5);
    clock.set(19.0);  // recorded in this query's future
    EXPECT_FALSE(tracker.hasPendingLauncherHandoff(1.5));
    // At 19.0 the record's age is -1 s. The query that answered false has also removed the record,
    // so moving the clock forward again would not bring it back.
    EXPECT_EQ(tracker.snapshot().launcherActivation, std::nullopt);

    clock.set(30.0);
    tracker.recordLauncherInteraction(7, "com.apple.Spotlight", "Spotlight", interaction);
    clock.set(30.5);
    tracker.classifyActivation(20, "com.example.editor", "");
    const Uuid pending = tracker.snapshot().pendingIntent->id;
    // The pending intent is now 9.5 s old and still visible, because neither snapshot() nor a
    // supersede() with another id prunes by age. Superseding its own id takes the launcher
    // activation away with it.
    clock.set(40.0);
    tracker.supersede(Uuid::fromString("00000000-0000-4000-8000-000000000002").value());
    EXPECT_TRUE(tracker.snapshot().pendingIntent) << "superseding another id changes nothing, even when old";
    tracker.supersede(pending);
    EXPECT_EQ(tracker.snapshot().launcherActivation, std::nullopt);

    clock.set(50.0);
    tracker.recordLauncherInteraction(7, "com.apple.Spotlight", "Spotlight", interaction);
    // An intent has an id of its own, different from its interaction's, so passing it here cancels
    // nothing.
    tracker.cancelLauncherInteraction(pending);
    EXPECT_TRUE(tracker.snapshot().launcherActivation);
    tracker.cancelLauncherInteraction(interaction);
    EXPECT_EQ(tracker.snapshot().launcherActivation, std::nullopt);
}

TEST_F(ExternalActivationIntentTrackerTest, InternalRequestsAreConsumedInOrderUntilTheyArePruned) {
    const Uuid first = Uuid::fromString("00000000-0000-4000-8000-00000000000a").value();
    const Uuid second = Uuid::fromString("00000000-0000-4000-8000-00000000000b").value();
    clock.set(100.0);
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(first, 500));
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(second, 500));
    // A request exactly 3.0 s old is still in time. The activation takes one request from the
    // front and leaves the second for the direct consume that follows.
    EXPECT_EQ(activateAt(103.0, 500, "com.example.editor"),
              Tracker::ActivationDisposition(Tracker::InternalRequest{first, ProcessInstanceIdentity{500, Date{}}}));
    EXPECT_EQ(tracker.consumeInternalActivationRequest(500), second) << "first in, first out per process";

    clock.set(100.0);
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(first, 500));
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::didReject(second, 500));
    EXPECT_EQ(tracker.snapshot().internalActivationRequests.size(), 1u) << "an unknown rejection changes nothing";
    EXPECT_EQ(activateAt(103.1, 500, "com.example.editor"), Tracker::ActivationDisposition(Tracker::Unowned{})) << "pruned after 3 s";
    EXPECT_TRUE(tracker.snapshot().internalActivationRequests.empty());

    clock.set(200.0);
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(first, 600));
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(second, 600));
    clock.set(200.5);
    // This id is already queued for 600. Recording it for 601 drops the old entry and appends a
    // new one, so the queue holds second for 600, then first for 601.
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::willRequest(first, 601));
    const auto requests = tracker.snapshot().internalActivationRequests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], (Tracker::InternalActivationRequest{first, 601, std::nullopt, 200.5})) << "a repeated id moves to the end";

    // A request is waiting for 601, but the launcher test takes precedence, so the activation does
    // not consume it.
    EXPECT_EQ(activateAt(200.6, 601, "com.apple.Spotlight"), Tracker::ActivationDisposition(Tracker::Launcher{}));
    EXPECT_EQ(tracker.snapshot().internalActivationRequests.size(), 2u) << "a launcher's activation leaves the requests alone";
    // The rejection names pid 999 although the request was made for 600. It is removed all the
    // same, which leaves 600 with nothing to consume.
    tracker.recordApplicationActivationRequest(ApplicationActivationRequestEvent::didReject(second, 999));
    EXPECT_EQ(tracker.consumeInternalActivationRequest(600), std::nullopt) << "a rejection matches by id alone";
}

}  // namespace
}  // namespace corvane
