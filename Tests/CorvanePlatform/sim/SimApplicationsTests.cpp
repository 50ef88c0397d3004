/*
 * Checks how the simulated workspace reports applications: activation, launch, hiding, quitting,
 * lookup, space changes, sleep, URLs and beeps. The tests change the desktop through world() or
 * ask through workspace(), and the observers set up in the constructor collect the resulting
 * notifications. Notifications travel over the runtime's main queue, so a test must run the main
 * loop before it looks at them, while state such as the frontmost application can be read
 * directly. Requests that leave no visible change are checked through the list of effects the
 * desktop records.
 */
#include "SimDesktopFixture.hpp"

#include "CorvanePlatform/sim/SimNotificationCenter.hpp"

namespace corvane::testing {
namespace {

// pid stays empty for a notification that carries no application, such as a space change. uptime
// is the simulated time at which the observer ran, not when the change was requested.
struct Notice {
    std::string name;
    std::optional<ProcessID> pid;
    double uptime = 0;
};

class SimApplicationsTest : public SimDesktopTest {
protected:
    // The base class has already built the desktop when this runs, so launching TextEdit and
    // Safari leaves nothing in notices. Of the two centers only the workspace one is supplied.
    SimApplicationsTest() {
        workspaceCenter = std::make_shared<SimNotificationCenter>(runtime.mainQueue());
        world().setNotificationCenters(workspaceCenter, nullptr);
        for (auto name : {workspace_notification::kApplicationDidLaunch, workspace_notification::kApplicationDidActivate,
                          workspace_notification::kApplicationDidHide, workspace_notification::kApplicationDidUnhide,
                          workspace_notification::kApplicationDidTerminate, workspace_notification::kActiveSpaceDidChange,
                          workspace_notification::kWillSleep, workspace_notification::kDidWake}) {
            // One observer per name, all appending to the same vector, so notices keeps the order
            // of delivery across different names.
            workspaceCenter->addObserver(std::string(name), [this](const Notification& notification) {
                std::optional<ProcessID> pid;
                // The application is optional in userInfo, and the value can hold several types.
                // If the key is missing or holds something else, the notice is still recorded,
                // just without a pid.
                auto found = notification.userInfo.find(workspace_notification::kApplicationKey);
                if (found != notification.userInfo.end()) {
                    if (const auto* app = std::get_if<std::shared_ptr<RunningApplication>>(&found->second)) pid = (*app)->processIdentifier();
                }
                notices.push_back({notification.name, pid, runtime.uptime()});
            });
        }
    }

    // Reduces the notices to their names, so that a test can compare kind, number and order in a
    // single expectation.
    std::vector<std::string> noticeNames() const {
        std::vector<std::string> names;
        for (const auto& notice : notices) names.push_back(notice.name);
        return names;
    }

    ApplicationWorkspace& workspace() { return *services.applications; }

    std::shared_ptr<SimNotificationCenter> workspaceCenter;
    std::vector<Notice> notices;
};

TEST_F(SimApplicationsTest, AcceptedActivationIsAnnouncedAfterTheConfiguredDelay) {
    const auto textEdit = pid("TextEdit");
    world().configureApplication(textEdit, [](SimApplication& app) { app.activationDelay = 0.08; });
    const double requestedAt = runtime.uptime();
    // True means that the request was accepted, not that it is done: Safari is still frontmost
    // right after it.
    EXPECT_TRUE(workspace().application(textEdit)->activate());
    EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), pid("Safari"));

    // Half a second is well past the delay of 0.08, so a second or repeated notice would show up
    // too. The time recorded by the observer then proves when the activation was announced.
    runtime.runMainLoopFor(0.5);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].name, workspace_notification::kApplicationDidActivate);
    EXPECT_EQ(notices[0].pid, textEdit);
    EXPECT_DOUBLE_EQ(notices[0].uptime - requestedAt, 0.08);
    EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), textEdit);
}

TEST_F(SimApplicationsTest, RefusedOrNeverCompletedActivationChangesNothing) {
    const auto textEdit = pid("TextEdit");
    // Two ways of not becoming active follow. A refused request answers false, whereas an empty
    // activationDelay accepts the request, answers true and never completes it.
    world().configureApplication(textEdit, [](SimApplication& app) { app.acceptsActivation = false; });
    EXPECT_FALSE(workspace().application(textEdit)->activate());
    world().configureApplication(textEdit, [](SimApplication& app) {
        app.acceptsActivation = true;
        app.activationDelay.reset();
    });
    EXPECT_TRUE(workspace().application(textEdit)->activate());
    // Five simulated seconds give a late activation ample time to appear.
    runtime.runMainLoopFor(5.0);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), pid("Safari"));

    // The effects keep what the notices cannot show: both requests were made, the first ending in
    // failure and the second in success.
    std::vector<AXError> requests;
    for (const auto& effect : world().effects()) {
        if (effect.kind == SimEffectKind::activationRequest) requests.push_back(effect.result);
    }
    EXPECT_EQ(requests, (std::vector{AXError::failure, AXError::success}));
}

TEST_F(SimApplicationsTest, LifecycleOfAnApplicationIsAnnouncedAndVisibleOnItsRecord) {
    const auto mail = world().launchApplication({.bundleIdentifier = "com.apple.mail", .name = "Mail", .activationPolicy = ActivationPolicy::accessory});
    // The record is fetched once and kept. It follows later changes by itself and remains usable
    // after the quit, when the workspace no longer finds the pid.
    auto record = workspace().application(mail);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bundleIdentifier(), "com.apple.mail");
    EXPECT_EQ(record->localizedName(), "Mail");
    EXPECT_EQ(record->activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(record->launchDate());

    // Hiding and quitting show on the record at once, before the main loop has run; the four
    // notices are delivered afterwards, in the order of the changes.
    world().setApplicationHidden(mail, true);
    EXPECT_TRUE(record->isHidden());
    world().setApplicationHidden(mail, false);
    world().quitApplication(mail);
    EXPECT_TRUE(record->isTerminated());
    EXPECT_EQ(workspace().application(mail), nullptr);
    runtime.runMainLoopFor(0.1);
    EXPECT_EQ(noticeNames(), (std::vector<std::string>{std::string(workspace_notification::kApplicationDidLaunch),
                                                       std::string(workspace_notification::kApplicationDidHide),
                                                       std::string(workspace_notification::kApplicationDidUnhide),
                                                       std::string(workspace_notification::kApplicationDidTerminate)}));
    for (const auto& notice : notices) EXPECT_EQ(notice.pid, mail) << notice.name;
}

TEST_F(SimApplicationsTest, QuittingTheFrontmostApplicationActivatesTheOwnerOfTheFrontWindow) {
    // With Safari's windows gone, Notes is the front window on the shown desktop, so its owner
    // TextEdit takes over. The termination must be announced before the activation.
    world().quitApplication(pid("Safari"));
    EXPECT_EQ(workspace().frontmostApplication()->processIdentifier(), pid("TextEdit"));
    runtime.runMainLoopFor(0.1);
    EXPECT_EQ(noticeNames(), (std::vector<std::string>{std::string(workspace_notification::kApplicationDidTerminate),
                                                       std::string(workspace_notification::kApplicationDidActivate)}));
    EXPECT_EQ(notices[1].pid, pid("TextEdit"));
}

TEST_F(SimApplicationsTest, ApplicationsAreFoundInLaunchOrderByPidAndByBundleIdentifier) {
    // A second process with the same bundle identifier gets a pid of its own, so a search by
    // identifier can find several applications.
    const auto second = world().launchApplication({.bundleIdentifier = "com.apple.TextEdit", .name = "TextEdit"});
    std::vector<ProcessID> running;
    for (const auto& app : workspace().runningApplications()) running.push_back(app->processIdentifier());
    // TextEdit comes first because the fixture launches it first, although Safari is in front. The
    // order does not follow activation.
    EXPECT_EQ(running, (std::vector{pid("TextEdit"), pid("Safari"), second}));
    std::vector<ProcessID> textEdits;
    for (const auto& app : workspace().applications("com.apple.TextEdit")) textEdits.push_back(app->processIdentifier());
    EXPECT_EQ(textEdits, (std::vector{pid("TextEdit"), second}));
    EXPECT_TRUE(workspace().applications("com.example.none").empty());
    EXPECT_EQ(workspace().application(4242), nullptr);

    // The path is stored in normal form, so the "/./" is gone when it is read back. Installing a
    // bundle and running an application are independent: Safari runs here and still has no path.
    world().installApplicationBundle("/Applications/./TextEdit.app", {.bundleIdentifier = "com.apple.TextEdit", .displayName = std::nullopt, .name = "TextEdit"});
    EXPECT_EQ(workspace().applicationPath("com.apple.TextEdit"), "/Applications/TextEdit.app") << "where it is installed";
    EXPECT_EQ(workspace().applicationPath("com.apple.Safari"), std::nullopt) << "running, but no bundle known";
}

TEST_F(SimApplicationsTest, SpaceSwitchSleepAndWakeAreAnnounced) {
    // The second call asks for the desktop already shown and must add no notice, so two calls give
    // one space change.
    world().showSpace(desktop.desktop(2));
    world().showSpace(desktop.desktop(2));
    world().systemWillSleep();
    world().systemDidWake();
    runtime.runMainLoopFor(0.1);
    EXPECT_EQ(noticeNames(), (std::vector<std::string>{std::string(workspace_notification::kActiveSpaceDidChange),
                                                       std::string(workspace_notification::kWillSleep),
                                                       std::string(workspace_notification::kDidWake)}));
}

TEST_F(SimApplicationsTest, UrlsOpenOnlyWithAHandlerAndBeepsAreRecorded) {
    // A scheme with a handler is not enough, as the bare "mailto:" shows: it is refused just like
    // a scheme without a handler and a text without any scheme.
    EXPECT_TRUE(workspace().openURL("mailto:support@example.com"));
    EXPECT_FALSE(workspace().openURL("mailto:"));
    EXPECT_FALSE(workspace().openURL("gopher://example.com"));
    EXPECT_FALSE(workspace().openURL("no scheme"));
    workspace().beep();
    const auto effects = world().effects();
    // back() on an empty vector is undefined, so the test stops here if nothing was recorded.
    ASSERT_FALSE(effects.empty());
    EXPECT_EQ(effects.back().kind, SimEffectKind::beep);
}

}  // namespace
}  // namespace corvane::testing
