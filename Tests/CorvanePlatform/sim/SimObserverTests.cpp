#include "SimDesktopFixture.hpp"

namespace corvane::testing {
namespace {

struct Callback {
    AXElement element;
    std::string notification;
    std::uint64_t refcon = 0;
    double uptime = 0;
    bool onMainThread = false;
};

class SimObserverTest : public SimDesktopTest {
protected:
    std::shared_ptr<AXObserver> observe(ProcessID observed) {
        auto observer = ax().createObserver(observed, [this](AXObserver&, const AXElement& element, const std::string& name, std::uint64_t refcon) {
            received.push_back({element, name, refcon, runtime.uptime(), runtime.isMainThread()});
        });
        EXPECT_TRUE(observer && *observer);
        (*observer)->attachToMainRunLoop();
        return *observer;
    }

    std::vector<Callback> received;
};

TEST_F(SimObserverTest, CallbacksArriveOnTheMainQueueAfterTheDelayCarryingTheToken) {
    world().configureApplication(pid("Safari"), [](SimApplication& app) { app.notificationDelay = 0.2; });
    auto observer = observe(pid("Safari"));
    ASSERT_EQ(observer->addNotification(ax().applicationElement(pid("Safari")), "AXWindowCreated", 7), AXError::success);
    const double openedAt = runtime.uptime();
    const auto opened = world().openWindow({.pid = pid("Safari"), .title = "Downloads", .focused = false});

    runtime.runMainLoopFor(0.19);
    EXPECT_TRUE(received.empty());
    runtime.runMainLoopFor(0.02);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].element, world().element(opened));
    EXPECT_EQ(received[0].notification, "AXWindowCreated");
    EXPECT_EQ(received[0].refcon, 7u);
    EXPECT_DOUBLE_EQ(received[0].uptime - openedAt, 0.2);
    EXPECT_TRUE(received[0].onMainThread);
}

TEST_F(SimObserverTest, WindowNotificationsFollowWhatHappensToTheWindow) {
    auto observer = observe(pid("Safari"));
    const auto start = element("Start");
    std::uint64_t token = 1;
    for (const char* name : {"AXUIElementDestroyed", "AXMoved", "AXResized", "AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized"}) {
        ASSERT_EQ(observer->addNotification(start, name, token++), AXError::success) << name;
    }
    world().moveWindow(number("Start"), Rect(10, 24, 800, 600));
    world().moveWindow(number("Start"), Rect(10, 24, 900, 600));
    world().setWindowTitle(number("Start"), "Start - Private");
    world().setWindowMinimized(number("Start"), true);
    world().setWindowMinimized(number("Start"), false);
    world().closeWindow(number("Start"));
    runtime.runMainLoopFor(0.1);

    std::vector<std::pair<std::string, std::uint64_t>> seen;
    for (const auto& callback : received) {
        EXPECT_EQ(callback.element, start);
        seen.emplace_back(callback.notification, callback.refcon);
    }
    const std::vector<std::pair<std::string, std::uint64_t>> expected{{"AXMoved", 2},         {"AXResized", 3},
                                                                      {"AXTitleChanged", 4},  {"AXWindowMiniaturized", 5},
                                                                      {"AXWindowDeminiaturized", 6}, {"AXUIElementDestroyed", 1}};
    EXPECT_EQ(seen, expected);
}

TEST_F(SimObserverTest, AnApplicationCanDropOneKindOfNotificationWhileItsRegistrationStands) {
    world().configureApplication(pid("Safari"), [](SimApplication& app) { app.droppedNotifications.insert("AXUIElementDestroyed"); });
    auto observer = observe(pid("Safari"));
    ASSERT_EQ(observer->addNotification(element("Start"), "AXUIElementDestroyed", 1), AXError::success);
    ASSERT_EQ(observer->addNotification(element("Start"), "AXMoved", 2), AXError::success);
    world().moveWindow(number("Start"), Rect(10, 24, 800, 600));
    world().closeWindow(number("Start"));
    runtime.runMainLoopFor(0.1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].notification, "AXMoved");
}

TEST_F(SimObserverTest, ACallbackUnderWayCanArriveAfterItsObserverWasInvalidated) {
    world().configureApplication(pid("Safari"), [](SimApplication& app) { app.notificationDelay = 0.1; });
    world().configure([](SimDesktopState& state) { state.deliversCallbacksAfterInvalidation = true; });
    auto observer = observe(pid("Safari"));
    ASSERT_EQ(observer->addNotification(element("Start"), "AXMoved", 3), AXError::success);
    world().moveWindow(number("Start"), Rect(50, 50, 800, 600));
    observer->invalidate();
    world().moveWindow(number("Start"), Rect(60, 60, 800, 600));  // sent after invalidation: never sent
    runtime.runMainLoopFor(1.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].refcon, 3u);
}

TEST_F(SimObserverTest, NothingArrivesAfterInvalidationEvenWhenAlreadyUnderWay) {
    world().configureApplication(pid("Safari"), [](SimApplication& app) { app.notificationDelay = 0.1; });
    auto observer = observe(pid("Safari"));
    ASSERT_EQ(observer->addNotification(element("Start"), "AXMoved", 3), AXError::success);
    world().moveWindow(number("Start"), Rect(50, 50, 800, 600));
    observer->invalidate();
    world().moveWindow(number("Start"), Rect(60, 60, 800, 600));
    runtime.runMainLoopFor(1.0);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(observer->addNotification(element("Start"), "AXResized", 4), AXError::invalidUIElementObserver);
}

TEST_F(SimObserverTest, ObserverNotOnTheMainRunLoopReceivesNothing) {
    auto created = ax().createObserver(pid("Safari"), [this](AXObserver&, const AXElement&, const std::string& name, std::uint64_t refcon) {
        received.push_back({AXElement(), name, refcon, runtime.uptime(), true});
    });
    ASSERT_TRUE(created && *created);
    ASSERT_EQ((*created)->addNotification(element("Start"), "AXMoved", 1), AXError::success);
    world().moveWindow(number("Start"), Rect(50, 50, 800, 600));
    runtime.runMainLoopFor(1.0);
    EXPECT_TRUE(received.empty());
}

TEST_F(SimObserverTest, RegistrationAnswersItsErrors) {
    auto observer = observe(pid("Safari"));
    ASSERT_EQ(observer->addNotification(element("Start"), "AXMoved", 1), AXError::success);
    world().injectApplicationFault(pid("Safari"), {.call = AXCall::addNotification, .name = std::string("AXResized"), .error = AXError::cannotComplete});
    const std::vector<std::tuple<std::string, AXElement, std::string, AXError>> cases{
        {"the same registration again", element("Start"), "AXMoved", AXError::notificationAlreadyRegistered},
        {"a notification the application does not send", element("Start"), "AXSelectedTextChanged", AXError::notificationUnsupported},
        {"an element of another process", element("Notes"), "AXMoved", AXError::illegalArgument},
        {"an application that refuses", element("Start"), "AXResized", AXError::cannotComplete},
    };
    for (const auto& [name, target, notification, error] : cases) {
        EXPECT_EQ(observer->addNotification(target, notification, 2), error) << name;
    }
    world().closeWindow(number("News"));
    EXPECT_EQ(observer->addNotification(world().element(number("News")), "AXMoved", 3), AXError::invalidUIElement);
}

TEST_F(SimObserverTest, ObserverCreationCanFailOrGiveNoObserver) {
    world().configureApplication(pid("Safari"), [](SimApplication& app) { app.observerCreationError = AXError::cannotComplete; });
    EXPECT_EQ(ax().createObserver(pid("Safari"), [](AXObserver&, const AXElement&, const std::string&, std::uint64_t) {}).error(),
              AXError::cannotComplete);
    world().configureApplication(pid("Safari"), [](SimApplication& app) {
        app.observerCreationError.reset();
        app.observerCreationGivesNoObserver = true;
    });
    auto created = ax().createObserver(pid("Safari"), [](AXObserver&, const AXElement&, const std::string&, std::uint64_t) {});
    ASSERT_TRUE(created);
    EXPECT_EQ(*created, nullptr);
}

TEST_F(SimObserverTest, FocusChangeCallbackCarriesTheWindowOrTheApplicationElement) {
    auto observer = observe(pid("Safari"));
    const auto app = ax().applicationElement(pid("Safari"));
    ASSERT_EQ(observer->addNotification(app, "AXFocusedWindowChanged", 9), AXError::success);
    world().focusWindow(number("Start"));
    world().configureApplication(pid("Safari"), [](SimApplication& application) {
        application.focusCallbackElement = SimFocusCallbackElement::application;
    });
    world().focusWindow(number("News"));
    runtime.runMainLoopFor(0.1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].element, element("Start"));
    EXPECT_EQ(received[1].element, app);
}

TEST_F(SimObserverTest, RegistrationsOfAQuitProcessStaySilentForItsSuccessorUnderTheSamePid) {
    const auto safari = pid("Safari");
    auto observer = observe(safari);
    const auto app = ax().applicationElement(safari);
    ASSERT_EQ(observer->addNotification(app, "AXWindowCreated", 5), AXError::success);
    world().quitApplication(safari);
    world().launchApplication({.pid = safari, .name = "Safari"});
    const auto opened = world().openWindow({.pid = safari, .title = "New"});
    runtime.runMainLoopFor(0.1);
    EXPECT_TRUE(received.empty());

    // A test can still script a late callback for the new process.
    world().deliverAXNotification(safari, app, "AXWindowCreated", world().element(opened), 0.3);
    runtime.runMainLoopFor(0.5);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].refcon, 5u);
    EXPECT_EQ(received[0].element, world().element(opened));
}

}  // namespace
}  // namespace corvane::testing
