/*
 * Exercises the simulated notification centres on a deterministic runtime and checks who hears a
 * post, on which queue and in what order. Tests add observers, post, then call runUntilIdle() so
 * queued deliveries run before the assertions read the results. In the fixture, recorder() makes
 * observers that append to the shared deliveries list, and deliveredNames() reduces that list to
 * names. A post from another queue is delivered later on the main queue, while one made on the
 * main queue reaches its observers inline. Where a delivery has to be held back, a block waiting
 * on a semaphore occupies the main queue.
 */
#include "Support/system/FakeApplications.hpp"
#include "CorvanePlatform/Applications.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "CorvanePlatform/sim/SimNotificationCenters.hpp"
#include "Support/DeterministicTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

namespace wn = workspace_notification;
namespace dn = default_notification;

// One observer call as recorder() saw it. The queue flag is sampled inside the observer, so it
// describes where the delivery ran and not where the post was made.
struct Delivery {
    std::string name;
    // An address used purely as an identity; nullptr means the post named no sender.
    NotificationSender sender = nullptr;
    NotificationUserInfo userInfo;
    bool onMainQueue = false;
};

class NotificationCenterTest : public ::testing::Test {
protected:
    // The returned block captures the fixture and appends to the one deliveries list. Several
    // observers made this way therefore share an ordering, and the list's size counts observer
    // calls, not posts.
    NotificationBlock recorder() {
        return [this](const Notification& notification) {
            deliveries.push_back({notification.name, notification.sender, notification.userInfo, runtime.mainQueue()->isCurrent()});
        };
    }
    std::vector<std::string> deliveredNames() const {
        std::vector<std::string> names;
        for (const auto& delivery : deliveries) names.push_back(delivery.name);
        return names;
    }

    // Declared first because centers is built from it; members are destroyed in reverse, so the
    // runtime outlives the centres.
    DeterministicRuntime runtime{deterministicTestOptions()};
    SimNotificationCenters centers = SimNotificationCenters::make(runtime);
    std::vector<Delivery> deliveries;
};

TEST_F(NotificationCenterTest, ObserversRunLaterOnTheMainQueueWithTheUserInfo) {
    auto application = std::make_shared<testing::FakeRunningApplication>(321, "com.example.editor");
    // The returned token is dropped without ending the registration: the observer still receives
    // the post below.
    centers.workspace->addObserver(std::string(wn::kApplicationDidActivate), recorder());
    auto worker = runtime.makeSerialQueue("test.poster");
    // The main queue waits until the poster has looked, so the delivery comes after.
    auto posted = runtime.makeSemaphore();
    // The block holds its own copy of the semaphore pointer and keeps the main queue busy until
    // the worker signals.
    runtime.mainQueue()->async([posted] { posted->wait(); });
    bool deliveredWhilePosting = false;
    worker->async([&] {
        // The explicit pointer type and std::int64_t select the exact alternatives that the
        // std::get calls below ask for; std::get throws when another alternative is held.
        centers.workspace->post(std::string(wn::kApplicationDidActivate),
                                {{std::string(wn::kApplicationKey), std::shared_ptr<RunningApplication>(application)}, {"extra", std::int64_t{7}}});
        // Read while the main queue is still blocked, so a non-empty list here could come from
        // nothing but an inline call on the worker.
        deliveredWhilePosting = !deliveries.empty();
        posted->signal();
    });
    runtime.runUntilIdle();

    EXPECT_FALSE(deliveredWhilePosting) << "a post from another queue never runs an observer inline";

    // Fatal on purpose: the checks below index the first delivery.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(deliveries[0].onMainQueue);
    const auto& carried = std::get<std::shared_ptr<RunningApplication>>(deliveries[0].userInfo.at(std::string(wn::kApplicationKey)));
    EXPECT_EQ(carried, application);
    EXPECT_EQ(std::get<std::int64_t>(deliveries[0].userInfo.at("extra")), 7);
}

TEST_F(NotificationCenterTest, APostOnTheMainQueueReachesItsObserversAtOnce) {
    centers.defaultCenter->addObserver(std::string(dn::kLaunchersDidChange), recorder());
    runtime.mainQueue()->async([&] {
        // The expectation sits directly after the post, inside the same block, so a delivery
        // queued for later would not yet be in the list.
        centers.defaultCenter->post(std::string(dn::kLaunchersDidChange));
        EXPECT_EQ(deliveredNames(), std::vector<std::string>{std::string(dn::kLaunchersDidChange)}) << "what the poster does next comes after";
    });
    runtime.runUntilIdle();
    // Still one after draining the runtime, so the inline delivery was not queued a second time.
    EXPECT_EQ(deliveries.size(), 1u);
}

TEST_F(NotificationCenterTest, NotificationsPostedFromAnotherQueueArriveOnTheMainQueueInPostingOrder) {
    // Three separate observers feed the same list, which makes the order across different names
    // visible.
    for (auto name : {dn::kWindowRulesDidChange, dn::kLaunchersDidChange, dn::kApplicationWillTerminate}) {
        centers.defaultCenter->addObserver(std::string(name), recorder());
    }
    auto worker = runtime.makeSerialQueue("test.poster");
    worker->async([&] {
        centers.defaultCenter->post(std::string(dn::kWindowRulesDidChange));
        centers.defaultCenter->post(std::string(dn::kLaunchersDidChange));
        centers.defaultCenter->post(std::string(dn::kApplicationWillTerminate));
    });
    runtime.runUntilIdle();

    EXPECT_EQ(deliveredNames(), (std::vector<std::string>{std::string(dn::kWindowRulesDidChange), std::string(dn::kLaunchersDidChange),
                                                          std::string(dn::kApplicationWillTerminate)}));
    for (const auto& delivery : deliveries) EXPECT_TRUE(delivery.onMainQueue) << delivery.name;
}

TEST_F(NotificationCenterTest, ASenderFilterAdmitsOnlyThatSenderWhileOtherObserversSeeEverySender) {
    // Both variables hold 0, yet they are different senders, because the filter compares addresses
    // and not values.
    const int exclusionStore = 0;
    const int someoneElse = 0;
    const std::string name(dn::kUserAppExclusionsDidChange);
    std::vector<NotificationSender> filtered;
    std::vector<NotificationSender> unfiltered;
    centers.defaultCenter->addObserver(name, &exclusionStore, [&](const Notification& n) { filtered.push_back(n.sender); });
    centers.defaultCenter->addObserver(name, [&](const Notification& n) { unfiltered.push_back(n.sender); });

    // Four posts cover the combinations: another sender, the matching sender, no sender, and the
    // matching sender under a different name. The filtered observer takes the second; the
    // unfiltered one takes the first three, and the fourth fails on its name for both.
    centers.defaultCenter->post(name, &someoneElse);
    centers.defaultCenter->post(name, &exclusionStore);
    centers.defaultCenter->post(name);
    centers.defaultCenter->post(std::string(dn::kWindowRulesDidChange), &exclusionStore);
    runtime.runUntilIdle();

    EXPECT_EQ(filtered, (std::vector<NotificationSender>{&exclusionStore}));
    EXPECT_EQ(unfiltered, (std::vector<NotificationSender>{&someoneElse, &exclusionStore, nullptr}));
}

TEST_F(NotificationCenterTest, ARemovedObserverHearsNothingMoreEvenForNotificationsAlreadyOnTheirWay) {
    const std::string name(wn::kActiveSpaceDidChange);
    auto kept = centers.workspace->addObserver(name, recorder());
    auto removedBeforeDelivery = centers.workspace->addObserver(name, [&](const Notification&) { ADD_FAILURE() << "removed before delivery"; });
    auto worker = runtime.makeSerialQueue("test.poster");
    // Posted from another queue, the delivery waits for the main queue,
    // which waits until the observer is removed.
    auto removed = runtime.makeSemaphore();
    runtime.mainQueue()->async([removed] { removed->wait(); });
    worker->async([&] {
        centers.workspace->post(name);
        // Removal follows the post but precedes the signal, so the delivery is still pending
        // behind the blocked main queue. The registration has to be checked again at delivery time
        // for the removed observer to stay silent.
        centers.workspace->removeObserver(removedBeforeDelivery);
        removed->signal();
    });
    runtime.runUntilIdle();
    EXPECT_EQ(deliveries.size(), 1u);

    // An observer that removes a later one during the same delivery.
    NotificationObserverToken later;
    // Captures the token variable by reference, because it is filled in on the next line, after
    // this observer is registered. Registering this one first also puts it ahead of the observer
    // it removes.
    centers.workspace->addObserver(name, [&](const Notification&) { centers.workspace->removeObserver(later); });
    later = centers.workspace->addObserver(name, [&](const Notification&) { ADD_FAILURE() << "removed by an earlier observer"; });
    centers.workspace->post(name);
    runtime.runUntilIdle();
    // The kept recorder adds one more delivery to the earlier one; the other two observers do not
    // record.
    EXPECT_EQ(deliveries.size(), 2u);

    centers.workspace->removeObserver(kept);
    // Removing a token twice, or one that was not handed out, has to be a harmless no-op that
    // leaves other registrations alone.
    centers.workspace->removeObserver(kept);
    centers.workspace->removeObserver(NotificationObserverToken{999});
    centers.workspace->post(name);
    runtime.runUntilIdle();
    EXPECT_EQ(deliveries.size(), 2u);
    // Four observers were added under this name and three removed, which leaves the one that
    // removes the later observer.
    EXPECT_EQ(centers.workspace->observerCount(name), 1u);
}

TEST(NotificationCenterInterleavings, EachPostersOrderHoldsAndRemovalOnTheMainQueueIsFinal) {
    // The body runs once per seed with its own runtime, and its counters and lists are locals, so
    // nothing carries over between interleavings.
    forEachSeed(25, [](DeterministicRuntime& runtime, uint64_t) {
        auto centers = SimNotificationCenters::make(runtime);
        const std::string name(dn::kManagedWindowOverlayGeometryDidChange);
        const int first = 0;
        const int second = 0;
        std::vector<std::int64_t> fromFirst;
        std::vector<std::int64_t> fromSecond;
        bool removed = false;
        int deliveredAfterRemoval = 0;
        NotificationObserverToken token;
        // The token is declared beforehand so that the observer can refer to it and remove itself
        // from within a delivery.
        token = centers.defaultCenter->addObserver(name, [&](const Notification& notification) {
            if (removed) ++deliveredAfterRemoval;
            const auto sequence = std::get<std::int64_t>(notification.userInfo.at("sequence"));
            (notification.sender == &first ? fromFirst : fromSecond).push_back(sequence);
            // The two posters send 12 notifications in total. Once five have arrived, for example
            // three from the first and two from the second, the observer removes itself and the
            // other seven must not reach it.
            if (fromFirst.size() + fromSecond.size() == 5) {
                centers.defaultCenter->removeObserver(token);
                // Set after removeObserver returns, so the counter above catches calls that begin
                // once removal is complete.
                removed = true;
            }
        });
        for (const int* poster : {&first, &second}) {
            auto queue = runtime.makeSerialQueue(poster == &first ? "test.first-poster" : "test.second-poster");
            // The poster pointer is copied because the loop variable changes; centers and name can
            // be references since the queues are drained before they go out of scope.
            queue->async([&centers, &name, poster] {
                for (std::int64_t sequence = 0; sequence < 6; ++sequence) centers.defaultCenter->post(name, poster, {{"sequence", sequence}});
            });
        }
        runtime.runUntilIdle();

        EXPECT_EQ(fromFirst.size() + fromSecond.size(), 5u);
        EXPECT_EQ(deliveredAfterRemoval, 0);
        // Order is checked per poster, since the interleaving between the two depends on the seed.
        // An empty list counts as sorted, so a run where one poster supplied all five passes too.
        EXPECT_TRUE(std::is_sorted(fromFirst.begin(), fromFirst.end()));
        EXPECT_TRUE(std::is_sorted(fromSecond.begin(), fromSecond.end()));
    });
}

TEST_F(NotificationCenterTest, ObserversAddedAfterAPostDoNotReceiveIt) {
    const std::string name(wn::kDidWake);
    centers.workspace->post(name);
    // Registered before the runtime runs, but after the post. Together with the removal test this
    // means an observer has to be registered both when the post is made and when it is delivered.
    centers.workspace->addObserver(name, recorder());
    runtime.runUntilIdle();
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(NotificationCenterTest, DistributedNotificationsArriveOnTheCentresOwnQueueAndDarwinOnesOnTheMainQueue) {
    std::vector<std::pair<std::string, bool>> distributed;
    std::vector<std::pair<std::string, bool>> darwin;
    auto main = runtime.mainQueue();
    for (auto name : {distributed_notification::kScreenIsLocked, distributed_notification::kScreenIsUnlocked}) {
        centers.distributed->addObserver(std::string(name), [&](const std::string& n) { distributed.emplace_back(n, main->isCurrent()); });
    }
    centers.darwin->addObserver(std::string(darwin_notification::kDumpTraces), [&](const std::string& n) { darwin.emplace_back(n, main->isCurrent()); });

    centers.distributed->post(std::string(distributed_notification::kScreenIsLocked));
    centers.distributed->post(std::string(distributed_notification::kScreenIsUnlocked));
    centers.darwin->post(std::string(darwin_notification::kDumpTraces));
    // Nobody observes this name: it is missing from the deliveries below but present in
    // postedNames(), which records posts and not deliveries.
    centers.darwin->post("com.halvorne.corvane.other");
    runtime.runUntilIdle();

    // The literal names pin the constants' values. Comparing against the constants would still
    // pass if one of them were changed.
    EXPECT_EQ(distributed, (std::vector<std::pair<std::string, bool>>{{"com.apple.screenIsLocked", false}, {"com.apple.screenIsUnlocked", false}}));
    EXPECT_EQ(darwin, (std::vector<std::pair<std::string, bool>>{{"com.halvorne.corvane.dump-traces", true}}));
    EXPECT_EQ(centers.darwin->postedNames(), (std::vector<std::string>{"com.halvorne.corvane.dump-traces", "com.halvorne.corvane.other"}));
}

TEST_F(NotificationCenterTest, ThePostedHistoryKeepsTheLatestNotificationsOnly) {
    const auto limit = SimNotificationCenter::kPostedHistoryLimit;
    // Posts n0 to n(limit + 2), three more than fit. With a limit of 100, n0 to n102 would be
    // posted and n3 to n102 kept.
    for (std::size_t index = 0; index < limit + 3; ++index) centers.defaultCenter->post("n" + std::to_string(index));
    const auto posted = centers.defaultCenter->postedNotifications();
    ASSERT_EQ(posted.size(), limit);
    EXPECT_EQ(posted.front().name, "n3");
    EXPECT_EQ(posted.back().name, "n" + std::to_string(limit + 2));
}

// The program's centres keep no history (nothing there reads it), and still
// deliver every notification.
TEST_F(NotificationCenterTest, CentresWithoutAHistoryKeepNothingAndStillDeliver) {
    // The second argument switches the posted history off for these centres.
    const SimNotificationCenters unkept = SimNotificationCenters::make(runtime, false);
    unkept.defaultCenter->addObserver("n", recorder());
    std::vector<std::string> named;
    unkept.darwin->addObserver("d", [&](const std::string& name) { named.push_back(name); });
    unkept.defaultCenter->post("n");
    unkept.defaultCenter->post("n");
    unkept.darwin->post("d");
    runtime.runUntilIdle();
    // Two identical posts give two deliveries; they are not merged into one.
    EXPECT_EQ(deliveredNames(), (std::vector<std::string>{"n", "n"}));
    EXPECT_EQ(named, (std::vector<std::string>{"d"}));
    EXPECT_TRUE(unkept.defaultCenter->postedNotifications().empty());
    EXPECT_TRUE(unkept.darwin->postedNames().empty());
}

}  // namespace
}  // namespace corvane
