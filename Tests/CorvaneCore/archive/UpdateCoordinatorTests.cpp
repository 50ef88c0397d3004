/*
 * Follows an update check from the stored date, through the choice of a release, to what the user
 * sees. The first two tests call UpdateCheckStateStore and UpdatePolicy directly. The others drive
 * a ManifestUpdateCoordinator whose HTTP transport, alerts, defaults and clock are test doubles. A
 * check opens a transport task, serve() answers the newest task with a signed manifest and runs
 * the main loop, and after that the menu title, alerts and stored date can be read.
 */
#include "CorvaneCore/archive/ManifestUpdateCoordinator.hpp"
#include "CorvaneCore/archive/UpdateCheckStateStore.hpp"
#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/shell/InternetDateTime.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/archive/UpdateManifestSigner.hpp"
#include "Support/shell/FakeHTTPTransport.hpp"
#include "Support/shell/RecordingAlertPresenter.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using testing::FakeHTTPTransport;
using testing::RecordingAlertPresenter;
using testing::UpdateManifestSigner;
using testing::updatePayload;
using testing::updateRelease;

const double kNow = *parseInternetDateTime("2026-02-01T00:00:00Z");
constexpr double kDay = 86'400;

TEST(UpdateCheckStateStore, ChecksWhenADayHasPassedOrTheStoredDateIsImplausible) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        bool due;
    };
    // The store keeps seconds since 2001 while kNow counts from 1970, hence the subtraction. A
    // negative argument gives a date ahead: storedAgo(-3600) is one hour after kNow.
    auto storedAgo = [](double seconds) { return DefaultsValue(kNow - seconds - UpdateCheckStateStore::secondsFrom1970To2001); };
    // The two limits differ at the edge: an age of exactly 86,400 s is due, but a date exactly
    // 86,400 s ahead is still believed and only 86,401 s is not. A value that is not a double
    // counts as implausible, even when it is an integer.
    const Case cases[] = {
        {"nothing stored", std::nullopt, true},
        {"86,399 s ago", storedAgo(kDay - 1), false},
        {"86,400 s ago", storedAgo(kDay), true},
        {"3,600 s ahead", storedAgo(-3600), false},
        {"86,400 s ahead", storedAgo(-kDay), false},
        {"86,401 s ahead", storedAgo(-kDay - 1), true},
        {"stored as text", DefaultsValue("2026-01-31"), true},
        {"stored as an integer", DefaultsValue(std::int64_t{1}), true},
    };
    for (const auto& c : cases) {
        // Fresh defaults for each case keep an earlier date from leaking into a later one.
        auto defaults = std::make_shared<SimUserDefaults>();
        if (c.stored) defaults->setValue(UpdateCheckStateStore::defaultsKey, *c.stored);
        EXPECT_EQ(UpdateCheckStateStore(defaults).shouldCheck(kNow, kDay), c.due) << c.name;
    }
}

TEST(UpdatePolicy, OffersTheNewestReleaseTheSystemRunsWhenItIsNewer) {
    auto release = [](std::string version, MacOSVersion minimum) {
        VerifiedUpdateRelease r;
        r.version = *SemanticVersion::parse(version);
        r.versionString = version;
        r.minimumSystemVersion = minimum;
        return r;
    };
    // The list is built by hand and skips the client's validation, which refuses two spellings of
    // one version. Both 1.3.0 and 01.3.0 parse to {1, 3, 0}; on system 15.2.0 they tie once 1.4.0
    // is ruled out by its minimum of 16.0.0, and the expected text is that of the one listed
    // first.
    const VerifiedUpdateFeed feed{kNow, {release("1.3.0", {14, 0, 0}), release("1.4.0", {16, 0, 0}), release("01.3.0", {13, 0, 0})}};
    struct Case {
        const char* name;
        std::string running;
        MacOSVersion system;
        std::optional<std::string> offered;
    };
    // The system filter comes before the choice of the newest, so 1.4.0 does not hide 1.3.0 on
    // system 15.9.9. The last two running versions are not three-part numbers; there is nothing to
    // compare with, so nothing is offered even though the system could run 1.4.0.
    const Case cases[] = {
        {"newer release for this system", "1.2.0", {15, 2, 0}, "1.3.0"},
        {"newest needs a newer system than this", "1.2.0", {15, 9, 9}, "1.3.0"},
        {"every release needs a newer system", "1.2.0", {12, 0, 0}, std::nullopt},
        {"the newest equals the running version", "1.3.0", {15, 0, 0}, std::nullopt},
        {"running a newer version", "2.0.0", {16, 0, 0}, std::nullopt},
        {"two-part running version", "1.2", {16, 0, 0}, std::nullopt},
        {"development build", "development", {16, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decision = UpdatePolicy::decision(feed, c.running, c.system);
        EXPECT_EQ(decision.updateAvailable ? std::optional(decision.updateAvailable->versionString) : std::nullopt, c.offered) << c.name;
    }
}

class UpdateCoordinatorTest : public ::testing::Test {
protected:
    // The members from here to changes must stay above coordinator, because its initialiser calls
    // make(), which already uses the runtime, signer, transport, defaults and alerts.
    DeterministicRuntime runtime{deterministicTestOptions()};
    UpdateManifestSigner signer;
    std::shared_ptr<FakeHTTPTransport> transport = std::make_shared<FakeHTTPTransport>();
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    std::shared_ptr<RecordingAlertPresenter> alerts = std::make_shared<RecordingAlertPresenter>();
    std::vector<std::string> opened;
    int changes = 0;
    std::shared_ptr<ManifestUpdateCoordinator> coordinator = make(true);

    // Each call builds a separate coordinator over the same defaults, transport and alerts, so a
    // second one behaves like the next launch of the app. With configured false the client is
    // null; isOffInThisBuild is set independently of that.
    std::shared_ptr<ManifestUpdateCoordinator> make(bool configured, bool isOffInThisBuild = false) {
        auto client = configured ? std::make_shared<const UpdateFeedClient>(signer.configuration(), transport,
                                                                              runtime.makeSerialQueue("corvane.test.update-deadline"), [] { return kNow; })
                                 : nullptr;
        // Running 1.2.0 on system 15.0.0 is what decides the outcomes below: 1.3.0 is offered,
        // while a 1.4.0 that needs 16.0 is not.
        auto made = std::make_shared<ManifestUpdateCoordinator>(ManifestUpdateCoordinator::Collaborators{
            .mainQueue = runtime.mainQueue(),
            .client = client,
            .currentRelease = {"1.2.0", "120", std::nullopt},
            .stateStore = std::make_shared<UpdateCheckStateStore>(defaults),
            .now = [] { return kNow; },
            .systemVersion = [] { return MacOSVersion{15, 0, 0}; },
            .openURL = [this](const std::string& url) {
                opened.push_back(url);
                return true;
            },
            .alerts = alerts,
            .isOffInThisBuild = isOffInThisBuild,
        });
        made->onChange = [this] { ++changes; };
        return made;
    }
    // A check must have opened a task first, since back() needs a non-empty list. The main loop
    // then runs so that the result reaches the coordinator before the caller looks.
    void serve(const std::vector<nlohmann::json>& releases) {
        transport->tasks.back()->respond(200, signer.body(updatePayload(releases)));
        runtime.runMainLoopFor(0.1);
    }
    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& presented : alerts->presented) titles.push_back(presented.alert.messageText);
        return titles;
    }
};

TEST_F(UpdateCoordinatorTest, AnAutomaticCheckOnlyRetitlesTheMenuAndStoresTheDate) {
    EXPECT_EQ(coordinator->menuItemTitle(), "Check for Updates…");
    coordinator->checkAutomaticallyIfDue();
    serve({updateRelease("1.3.0")});
    EXPECT_EQ(coordinator->menuItemTitle(), "Update Available: 1.3.0…");
    EXPECT_TRUE(alerts->presented.empty());
    // Starting and finishing the check together raise onChange once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->doubleValue(UpdateCheckStateStore::defaultsKey), kNow - UpdateCheckStateStore::secondsFrom1970To2001);
    // Within the day the next launch does not check.
    make(true)->checkAutomaticallyIfDue();
    // Answered tasks stay in the list, so a count of one means that the second coordinator sent no
    // request.
    EXPECT_EQ(transport->tasks.size(), 1u);
}

TEST_F(UpdateCoordinatorTest, AUserRequestDuringAnAutomaticCheckIsAnsweredByItWithOneFetchAndOneAlert) {
    coordinator->check(false);
    coordinator->check(true);
    coordinator->check(true);
    // The later calls join the fetch that is already open. They also turn the silent check into
    // one that reports, and the two user requests share a single alert.
    ASSERT_EQ(transport->tasks.size(), 1u);
    serve({updateRelease("1.3.0")});
    ASSERT_EQ(alertTitles(), (std::vector<std::string>{"Corvane 1.3.0 Is Available"}));
    const auto& alert = alerts->presented[0].alert;
    EXPECT_EQ(alert.informativeText, "A newer release of Corvane is available. Download it now?");
    EXPECT_EQ(alert.buttonTitles, (std::vector<std::string>{"Download Update", "Later"}));
    // The first argument picks the alert and the second the button, in buttonTitles order: 0 is
    // Download Update, 1 is Later.
    alerts->answer(0, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://downloads.example.com/corvane/releases/Corvane-1.3.0.zip"}));
    // The request was answered: the next automatic check reports nothing.
    coordinator->check(false);
    serve({updateRelease("1.3.0")});
    EXPECT_EQ(alerts->presented.size(), 1u);
}

TEST_F(UpdateCoordinatorTest, LaterOpensNothingAndACurrentReleaseIsReportedUpToDate) {
    coordinator->check(true);
    serve({updateRelease("1.3.0")});
    alerts->answer(0, 1);
    EXPECT_TRUE(opened.empty());
    coordinator->check(true);
    // 1.4.0 is newer than 1.2.0 but needs system 16.0, so on 15.0.0 the user is up to date and the
    // title goes back from the earlier offer to the plain one.
    serve({updateRelease("1.4.0", "16.0")});
    ASSERT_EQ(alerts->presented.size(), 2u);
    EXPECT_EQ(alerts->presented[1].alert.messageText, "Corvane Is Up to Date");
    EXPECT_EQ(alerts->presented[1].alert.informativeText, "You are using the newest available release.");
    EXPECT_EQ(coordinator->menuItemTitle(), "Check for Updates…");
}

TEST_F(UpdateCoordinatorTest, AFailureIsShownOnlyWhenTheUserAskedAndChangesNothing) {
    coordinator->check(false);
    transport->tasks.back()->respond(500, {});
    runtime.runMainLoopFor(0.1);
    EXPECT_TRUE(alerts->presented.empty());
    // With no date stored the check stays due, so a failure does not use up the day.
    EXPECT_FALSE(defaults->value(UpdateCheckStateStore::defaultsKey));

    coordinator->check(true);
    // Status 200 gets past the response check, so this body fails in verification and the alert
    // carries that message instead of the one for a bad response.
    transport->tasks.back()->respond(200, bytesOf("{}"));
    runtime.runMainLoopFor(0.1);
    ASSERT_EQ(alertTitles(), (std::vector<std::string>{"Could Not Check for Updates"}));
    EXPECT_EQ(alerts->presented[0].alert.informativeText, "The update service returned data that could not be verified.");
    EXPECT_FALSE(coordinator->latestDecision());
    EXPECT_FALSE(coordinator->isChecking());
}

TEST_F(UpdateCoordinatorTest, WithoutAValidConfigurationNothingIsFetchedAndAUserIsTold) {
    auto unconfigured = make(false);
    unconfigured->checkAutomaticallyIfDue();
    EXPECT_TRUE(alerts->presented.empty());
    // No task and no main loop run is involved here: the alert must be presented before check()
    // returns.
    unconfigured->check(true);
    EXPECT_TRUE(transport->tasks.empty());
    ASSERT_EQ(alertTitles(), (std::vector<std::string>{"Could Not Check for Updates"}));
    EXPECT_EQ(alerts->presented[0].alert.informativeText, "The update configuration is invalid.");
}

TEST_F(UpdateCoordinatorTest, ABuildWithoutUpdateSettingsSaysChecksAreOffInsteadOfFailingOne) {
    // The client is null here just as in the test above; the flag alone changes the menu title and
    // turns the failure alert into a plain notice.
    auto off = make(false, true);
    EXPECT_EQ(off->menuItemTitle(), ManifestUpdateCoordinator::kOffMenuItemTitle);
    off->checkAutomaticallyIfDue();
    EXPECT_TRUE(alerts->presented.empty()) << "the automatic check stays quiet";
    off->check(true);
    EXPECT_TRUE(transport->tasks.empty());
    ASSERT_EQ(alertTitles(), (std::vector<std::string>{"Update Checks Are Off"}));
    EXPECT_EQ(alerts->presented[0].alert.informativeText, ManifestUpdateCoordinator::kOffMessage);
}

}  // namespace
}  // namespace corvane
