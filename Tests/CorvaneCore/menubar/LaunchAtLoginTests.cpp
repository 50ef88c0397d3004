/*
 * Exercises the launch-at-login rules: how a stored preference is read back, how the user's wish
 * is matched against what the system reports, and which copies of the program may register at all.
 * Most controller tests build a LoginWorld, put a wish and a scripted system status in place, call
 * one controller entry point and then compare the mode, the last error, the call counts and the
 * log. The eligibility tests work on real files in a scratch folder, and the autostart tests run
 * the same controller over a real desktop entry. Preferences have to be stored before the
 * preference store is built, because it loads them while it is constructed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/LaunchAtLoginController.hpp"
#include "CorvanePlatform/linux/XdgAutostartLoginItem.hpp"
#include "CorvanePlatform/sim/SimLoginItems.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "CorvanePlatform/x11/X11SystemNames.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/TestClock.hpp"

namespace corvane {
namespace {

using Mode = LaunchAtLoginPreferenceState::Mode;
using Status = LoginItemStatus;

// The same key is used to plant documents and to read them back, so it has to match the one the
// preference store uses; otherwise every planted document would look like a first launch.
constexpr const char* kKey = "launchAtLoginPreferenceState";

// An absent value and a value that is not data both come back as an empty string, so a comparison
// with a full JSON document fails in either case instead of dereferencing nothing.
std::string storedPreferenceText(const UserDefaults& defaults) {
    const auto data = defaults.dataValue(kKey);
    return data ? std::string(data->begin(), data->end()) : std::string();
}

// The text is stored as raw bytes, not as a string value. The difference matters: a string under
// this key counts as unreadable even when its text is a valid document.
void store(UserDefaults& defaults, const std::string& text) { defaults.setData(kKey, DefaultsData(text.begin(), text.end())); }

// The three kinds of eligibility. The reason texts are part of the value, so comparing a resolved
// eligibility with one of these checks the sentence along with the kind.
const auto kAutomatic = LaunchAtLoginEligibility::automatic();
const auto kExplicitOnly = LaunchAtLoginEligibility::explicitOnly("For reliable launch-at-login behavior, move Corvane to Applications.");
const auto kUnavailable = LaunchAtLoginEligibility::unavailable("This Corvane app bundle is malformed.");

// A controller over a scripted login item and in-memory user defaults.
struct LoginWorld {
    // With no stored preference the store starts from initialMode and writes it at once; with one,
    // initialMode has no influence on the result. The default texts are the macOS wording; the X11
    // tests pass their own.
    explicit LoginWorld(LaunchAtLoginEligibility eligibility = kAutomatic, Mode initialMode = Mode::disabled,
                        std::optional<std::string> storedPreference = std::nullopt, LoginItemTexts texts = {})
        : defaults(std::make_shared<SimUserDefaults>()), loginItems(std::make_shared<SimLoginItems>()) {
        // Has to come before the store is made on the next line. Planted later, the document would
        // overwrite what the store had already written and would not be loaded.
        if (storedPreference) store(*defaults, *storedPreference);
        preferences = std::make_shared<LaunchAtLoginPreferenceStore>(defaults, initialMode);
        controller = std::make_unique<LaunchAtLoginController>(preferences, std::make_shared<MainAppLaunchAtLoginService>(loginItems),
                                                               std::move(eligibility), Logger(clock, log, "app"), std::move(texts));
    }

    Mode mode() const { return preferences->preference().mode; }
    // Goes through replace() with the current schema version, which the store accepts. It puts the
    // world in a mode such as disableRequested without the controller taking any action on it.
    void setMode(Mode mode) { preferences->replace(LaunchAtLoginPreferenceState::current(mode)); }

    // The clock and the log are declared ahead of the controller, whose logger is built from them,
    // so they are constructed first and destroyed after it.
    TestClock clock;
    RecordingSystemLog log;
    std::shared_ptr<SimUserDefaults> defaults;
    // Shared with the service inside the controller, so a test can change the reported status
    // between two calls and count register and unregister calls afterwards.
    std::shared_ptr<SimLoginItems> loginItems;
    std::shared_ptr<LaunchAtLoginPreferenceStore> preferences;
    std::unique_ptr<LaunchAtLoginController> controller;
};

// Only a readable version 1 document is taken over. Anything else falls back to disabled with a
// warning that tells an unsupported version apart from unreadable content.
TEST(LaunchAtLoginPreferenceStore, LoadsOrRecoversTheStoredDocument) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        Mode mode;
        std::optional<std::string> warning;
    };
    const std::string unsupported = "The saved Open Corvane at login preference uses an unsupported version. Choose on or off to replace it.";
    const std::string unreadable = "The saved Open Corvane at login preference could not be read. Choose on or off to replace it.";
    const std::vector<Case> cases = {
        {"version 1", R"({"schemaVersion":1,"mode":"registered"})", Mode::registered, std::nullopt},
        {"version 2", R"({"schemaVersion":2,"mode":"registered"})", Mode::disabled, unsupported},
        {"unknown mode", R"({"schemaVersion":1,"mode":"sometimes"})", Mode::disabled, unreadable},
        {"no mode", R"({"schemaVersion":1})", Mode::disabled, unreadable},
        {"not JSON", "registered", Mode::disabled, unreadable},
    };
    for (const auto& c : cases) {
        // The initial mode is enableRequested so that it differs from every expected result. A
        // store that wrongly treated a bad document as a first launch would show enableRequested
        // here instead of disabled.
        LoginWorld world(kAutomatic, Mode::enableRequested, c.stored);
        EXPECT_EQ(world.mode(), c.mode) << c.name;
        EXPECT_EQ(world.preferences->recoveryWarning(), c.warning) << c.name;
        // Dereferencing is fine for each row, since all of them carry a stored text. The bytes
        // must be unchanged after loading: recovery happens in memory until the user makes a
        // choice.
        EXPECT_EQ(storedPreferenceText(*world.defaults), *c.stored) << c.name << ": the stored document must stay until replaced";
    }
}

TEST(LaunchAtLoginPreferenceStore, AValueThatIsNotDataIsUnreadable) {
    auto defaults = std::make_shared<SimUserDefaults>();
    // The text is the valid document from the version 1 row above; only the value's type differs.
    // The store must therefore check the type and not convert the string.
    defaults->setString(kKey, R"({"schemaVersion":1,"mode":"registered"})");
    LaunchAtLoginPreferenceStore store(defaults, Mode::enableRequested);
    EXPECT_EQ(store.preference().mode, Mode::disabled);
    EXPECT_TRUE(store.recoveryWarning());
}

// Nothing is stored beforehand, so the store writes enableRequested during construction. A later
// start then finds a document and no longer depends on the initial mode it is given.
TEST(LaunchAtLoginPreferenceStore, AFirstLaunchWritesItsInitialModeAtOnce) {
    LoginWorld world(kAutomatic, Mode::enableRequested);
    EXPECT_EQ(storedPreferenceText(*world.defaults), R"({"schemaVersion":1,"mode":"enableRequested"})");
    EXPECT_FALSE(world.preferences->recoveryWarning());
}

TEST(LaunchAtLoginPreferenceStore, RefusesAnotherVersionAndAChoiceEndsTheWarning) {
    LoginWorld world(kAutomatic, Mode::disabled, R"({"schemaVersion":2,"mode":"registered"})");
    // Version 7 is refused without touching the mode, and the warning changes from the loading
    // text to the saving text. The mode is still the disabled that loading version 2 fell back to.
    world.preferences->replace({7, Mode::registered});
    EXPECT_EQ(world.mode(), Mode::disabled);
    EXPECT_EQ(world.preferences->recoveryWarning(),
              "The Open Corvane at login preference could not be saved because its version is unsupported. Choose on or off to replace it.");
    // A choice in the settings is the way out of recovery. It ends the warning, goes on to
    // register because the copy is eligible, and replaces the version 2 document with a version 1
    // document.
    world.controller->setDesiredEnabledFromSettings(true);
    EXPECT_FALSE(world.preferences->recoveryWarning());
    EXPECT_EQ(world.mode(), Mode::registered);
    EXPECT_EQ(storedPreferenceText(*world.defaults), R"({"schemaVersion":1,"mode":"registered"})");
}

TEST(LaunchAtLoginController, AnUnusablePreferenceSkipsReconciliationWithItsLogLine) {
    LoginWorld world(kAutomatic, Mode::enableRequested, R"({"schemaVersion":2,"mode":"registered"})");
    // Makes the guard visible: with a usable preference, a refresh that finds an enabled item
    // would turn disabled into registered, as the refresh table further down shows. Here the mode
    // has to stay disabled.
    world.loginItems->setStatus(Status::enabled);
    world.controller->reconcileAtStartup(true);
    world.controller->reconcileAfterOnboarding();
    world.controller->refreshFromSystem();
    world.controller->retryExplicitly();
    EXPECT_EQ(world.mode(), Mode::disabled);
    // Both counts are non-negative, so a sum of zero means that neither call was made.
    EXPECT_EQ(world.loginItems->script().registerCalls + world.loginItems->script().unregisterCalls, 0);
    // Four entry points were called but only two lines are expected, in call order. Refreshing and
    // retrying skip their work silently, while the startup and onboarding passes each say so.
    EXPECT_EQ(world.log.messages("app"), (std::vector<std::string>{
                                             "[app] Open at login preference needs recovery; startup reconciliation was skipped.",
                                             "[app] Open at login preference needs recovery; onboarding reconciliation was skipped.",
                                         }));
}

TEST(LaunchAtLoginController, AFirstLaunchRegistersOnlyOnceOnboardingCompletes) {
    LoginWorld world(kAutomatic, Mode::enableRequested);
    // With false the startup pass leaves a pending enable alone: no registration and no change of
    // mode. The wish survives in the preference until the onboarding pass picks it up.
    world.controller->reconcileAtStartup(false);
    EXPECT_EQ(world.loginItems->script().registerCalls, 0);
    EXPECT_EQ(world.mode(), Mode::enableRequested);

    world.controller->reconcileAfterOnboarding();
    EXPECT_EQ(world.loginItems->script().registerCalls, 1);
    EXPECT_EQ(world.mode(), Mode::registered);
    EXPECT_FALSE(world.controller->lastError());
}

// An explicit-only copy records the wish but does not act on it, neither after onboarding nor from
// the settings switch. Only enableExplicitly() registers, which takes the mode from
// enableRequested to registered.
TEST(LaunchAtLoginController, AnExplicitOnlyCopyWaitsForTheUsersExplicitRequest) {
    LoginWorld world(kExplicitOnly, Mode::enableRequested);
    world.controller->reconcileAfterOnboarding();
    world.controller->setDesiredEnabledFromSettings(true);
    EXPECT_EQ(world.mode(), Mode::enableRequested);
    EXPECT_EQ(world.loginItems->script().registerCalls, 0);
    world.controller->enableExplicitly();
    EXPECT_EQ(world.mode(), Mode::registered);
}

TEST(LaunchAtLoginController, StartupCarriesOutAPendingDisable) {
    LoginWorld world(kAutomatic, Mode::disabled);
    world.setMode(Mode::disableRequested);
    world.loginItems->setStatus(Status::enabled);
    // The same false that holds back a pending enable does not hold back a pending disable: the
    // item is unregistered once and the mode settles at disabled.
    world.controller->reconcileAtStartup(false);
    EXPECT_EQ(world.loginItems->script().unregisterCalls, 1);
    EXPECT_EQ(world.mode(), Mode::disabled);
}

// What counts after register() or unregister() is where the system ends up.
TEST(LaunchAtLoginController, JudgesRegistrationByTheStatusAfterwards) {
    struct Case {
        const char* name;
        // Without a value, registering leaves the reported status as it was, which is how the rows
        // without one model an item that never appears.
        std::optional<Status> statusAfter;
        // The text of the error that registering throws; without a value the call returns
        // normally.
        std::optional<std::string> thrown;
        Mode mode;
        std::optional<std::string> lastError;
    };
    // The status decides and the error only supplies the text. An error followed by enabled is
    // dropped and the mode becomes registered, and a pending approval counts as registered too. If
    // the item is absent the wish stays at enableRequested, with the thrown text as last error or,
    // when nothing was thrown, a general sentence.
    const std::vector<Case> cases = {
        {"throws yet enabled", Status::enabled, "The operation couldn’t be completed.", Mode::registered, std::nullopt},
        {"approval pending", Status::requiresApproval, std::nullopt, Mode::registered, std::nullopt},
        {"silently absent", std::nullopt, std::nullopt, Mode::enableRequested, "macOS did not establish Open Corvane at login."},
        {"throws and absent", std::nullopt, "Permission denied", Mode::enableRequested, "Permission denied"},
    };
    for (const auto& c : cases) {
        LoginWorld world(kAutomatic, Mode::enableRequested);
        world.loginItems->edit([&](SimLoginItems::Script& script) {
            script.statusAfterRegister = c.statusAfter;
            script.registerError = c.thrown;
        });
        world.controller->retryExplicitly();
        EXPECT_EQ(world.mode(), c.mode) << c.name;
        EXPECT_EQ(world.controller->lastError(), c.lastError) << c.name;
        const auto logged = world.log.messages("app");
        if (c.lastError) {
            // A failure is logged exactly once and with the very text kept as last error, so the
            // log and the settings page cannot disagree. A success logs nothing.
            EXPECT_EQ(logged, std::vector<std::string>{"[app] Open at login: " + *c.lastError}) << c.name;
        } else {
            EXPECT_TRUE(logged.empty()) << c.name;
        }
    }
}

TEST(LaunchAtLoginController, UnregisteringThatDoesNotTakeKeepsThePendingWish) {
    LoginWorld world(kAutomatic);
    world.loginItems->edit([](SimLoginItems::Script& script) {
        script.status = Status::enabled;
        // With no status to move to, unregistering leaves the item enabled although the call
        // itself does not fail.
        script.statusAfterUnregister.reset();
    });
    world.controller->setDesiredEnabledFromSettings(false);
    // The mode must not become disabled while the system still lists the item. Kept as
    // disableRequested, the wish can be carried out by a later startup pass.
    EXPECT_EQ(world.mode(), Mode::disableRequested);
    EXPECT_EQ(world.controller->lastError(), "macOS still reports Corvane as a login item.");
}

TEST(LaunchAtLoginController, AnUnavailableCopyReportsItsReasonInsteadOfUnregistering) {
    LoginWorld world(kUnavailable);
    world.setMode(Mode::disableRequested);
    world.loginItems->setStatus(Status::enabled);
    // The item is enabled and a disable is pending, so an eligible copy would unregister here. An
    // unavailable one stops before the system call, keeps the wish and gives its own reason as the
    // last error, without a log line.
    world.controller->retryExplicitly();
    EXPECT_EQ(world.controller->lastError(), "This Corvane app bundle is malformed.");
    EXPECT_EQ(world.mode(), Mode::disableRequested);
    EXPECT_EQ(world.loginItems->script().unregisterCalls, 0);
    EXPECT_TRUE(world.log.messages("app").empty());
}

// A build folder's copy on X11: ticking keeps the wish with its reason,
// and unticking has no entry to remove, which is no failure.
TEST(LaunchAtLoginController, UntickingAnEntryThatNeverExistedIsNoError) {
    const LoginItemTexts x11 = x11DesktopSystemNames().loginItems;
    // Neither status has an entry behind it, and both must lead to the same result.
    for (const Status status : {Status::notFound, Status::notRegistered}) {
        LoginWorld world(LaunchAtLoginEligibility::unavailable(x11.developmentBuildReason), Mode::disabled, std::nullopt, x11);
        world.loginItems->setStatus(status);
        world.controller->setDesiredEnabledFromSettings(true);
        // Unticking straight after ticking has to clear both the pending enable and any reason the
        // first call left behind, ending at disabled without a call to unregister.
        world.controller->setDesiredEnabledFromSettings(false);
        EXPECT_EQ(world.mode(), Mode::disabled);
        EXPECT_EQ(world.controller->lastError(), std::nullopt);
        // Looks for the failure prefix instead of demanding an empty log, so other lines remain
        // allowed.
        for (const std::string& line : world.log.messages("app")) EXPECT_EQ(line.find("Open at login: "), std::string::npos) << "no failure logged: " << line;
        EXPECT_EQ(world.loginItems->script().unregisterCalls, 0);
    }
}

TEST(LaunchAtLoginController, AnUnfoundUnavailableCopyCannotBeRegistered) {
    LoginWorld world(kUnavailable, Mode::enableRequested);
    world.loginItems->setStatus(Status::notFound);
    world.controller->reconcileAfterOnboarding();
    // With the status notFound the location message takes the place of the copy's own reason;
    // compare the enabled item above, where the reason itself is reported.
    EXPECT_EQ(world.controller->lastError(), "Corvane is not available to ServiceManagement from its current location.");
    EXPECT_EQ(world.controller->policyStatus(), Status::notFound);
    EXPECT_EQ(world.loginItems->script().registerCalls, 0);
}

TEST(LaunchAtLoginController, RefreshAdoptsTheSystemButKeepsAPendingWish) {
    struct Case {
        Status status;
        LaunchAtLoginEligibility eligibility;
        Mode before;
        Mode after;
        // The status the controller shows, which can differ from the raw one: notFound is reported
        // as notRegistered for an explicit-only copy but stays notFound for an unavailable one.
        Status policy;
    };
    // A settled mode follows the system, and a pending wish ends only when the system already
    // agrees with it. So enabled turns enableRequested into registered but leaves disableRequested
    // alone, and notRegistered does the reverse. Waiting for approval counts as being on. For an
    // unavailable copy notFound says nothing about the wish, so registered stays; for an
    // explicit-only copy it means off, so registered becomes disabled.
    const std::vector<Case> cases = {
        {Status::notRegistered, kAutomatic, Mode::registered, Mode::disabled, Status::notRegistered},
        {Status::notRegistered, kAutomatic, Mode::disableRequested, Mode::disabled, Status::notRegistered},
        {Status::notRegistered, kAutomatic, Mode::enableRequested, Mode::enableRequested, Status::notRegistered},
        {Status::enabled, kAutomatic, Mode::disabled, Mode::registered, Status::enabled},
        {Status::enabled, kAutomatic, Mode::enableRequested, Mode::registered, Status::enabled},
        {Status::enabled, kAutomatic, Mode::disableRequested, Mode::disableRequested, Status::enabled},
        {Status::requiresApproval, kAutomatic, Mode::disabled, Mode::registered, Status::requiresApproval},
        {Status::requiresApproval, kAutomatic, Mode::disableRequested, Mode::disableRequested, Status::requiresApproval},
        {Status::notFound, kUnavailable, Mode::registered, Mode::registered, Status::notFound},
        {Status::notFound, kExplicitOnly, Mode::registered, Mode::disabled, Status::notRegistered},
        {Status::notFound, kExplicitOnly, Mode::enableRequested, Mode::enableRequested, Status::notRegistered},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& c = cases[index];
        LoginWorld world(c.eligibility);
        // The mode is set after construction, so each row starts from a current, readable
        // preference and the refresh is not skipped for recovery.
        world.setMode(c.before);
        world.loginItems->setStatus(c.status);
        world.controller->refreshFromSystem();
        EXPECT_EQ(world.mode(), c.after) << "row " << index;
        EXPECT_EQ(world.controller->snapshot().systemStatus, c.policy) << "row " << index;
    }
}

TEST(LaunchAtLoginController, RefreshClearsTheLastErrorOnceWishAndSystemAgree) {
    LoginWorld world(kAutomatic, Mode::enableRequested);
    // Registering will leave the status unchanged, so the retry fails and records an error for the
    // refresh to clear.
    world.loginItems->edit([](SimLoginItems::Script& script) { script.statusAfterRegister.reset(); });
    world.controller->retryExplicitly();
    ASSERT_TRUE(world.controller->lastError());
    // Stands for the item being switched on outside the controller. The refresh sees enabled,
    // settles enableRequested as registered and drops the error, which no longer describes the
    // situation.
    world.loginItems->setStatus(Status::enabled);
    world.controller->refreshFromSystem();
    EXPECT_EQ(world.mode(), Mode::registered);
    EXPECT_FALSE(world.controller->lastError());
}

// Eligibility reads real files: the rules resolve symbolic links and test
// that an executable is there.
class LaunchAtLoginEligibilityTest : public ::testing::Test {
protected:
    // Creates the parent folders first, since opening a file for writing does not. The temporary
    // stream is closed at the end of its statement, so the content is on file before the
    // permissions change. With executableBit false the file is readable but has no execute
    // permission.
    std::filesystem::path executable(const std::filesystem::path& relative, bool executableBit = true) {
        const auto path = scratch.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, executableBit ? std::filesystem::perms::owner_all : std::filesystem::perms::owner_read);
        return path;
    }
    // The defaults describe a release build with the expected identifier, so each case varies just
    // the argument it is about. The home folder is inside the scratch folder, which keeps the real
    // home out of the result.
    LaunchAtLoginEligibility resolve(std::optional<std::string> path, bool debug = false, std::optional<std::string> identifier = "com.halvorne.corvane") {
        return launch_at_login_eligibility::resolve({.executablePath = std::move(path),
                                                     .bundleIdentifier = std::move(identifier),
                                                     .homeDirectory = scratch.path() / "home",
                                                     .isDebugBuild = debug});
    }
    testing::ScratchFolder scratch;
};

TEST_F(LaunchAtLoginEligibilityTest, DecidesFromWhereAndHowTheProgramIsInstalled) {
    const auto usrExecutable = std::filesystem::path("/usr/bin/env");
    // The cases need a real file below /usr. Resolving links first matters because the path itself
    // may be a link on some systems.
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::canonical(usrExecutable)));
    const auto inHome = executable("home/.local/bin/corvane");
    const auto elsewhere = executable("downloads/corvane");
    const auto notExecutable = executable("downloads/corvane-readonly", false);
    const auto link = scratch.path() / "link-to-usr";
    // The link lies outside /usr and its target inside. It must be judged by the target, or it
    // would fall under the rule for any other location.
    std::filesystem::create_symlink(std::filesystem::canonical(usrExecutable), link);

    struct Case {
        const char* name;
        LaunchAtLoginEligibility expected;
        LaunchAtLoginEligibility actual;
    };
    // The calls to resolve() run while this table is built, so the files and the link have to
    // exist by now. The wrong identifier and the debug build both use the /usr program, which is
    // automatic otherwise, so location alone does not outweigh them. A missing file, a folder and
    // a file without the execute bit share one answer.
    const std::vector<Case> cases = {
        {"no executable path", LaunchAtLoginEligibility::unavailable("Open Corvane from a properly installed app bundle to use launch at login."),
         resolve(std::nullopt)},
        {"another identifier", LaunchAtLoginEligibility::unavailable("This copy does not have the expected Corvane bundle identifier."),
         resolve(usrExecutable.string(), false, "org.example.other")},
        {"missing file", kUnavailable, resolve((scratch.path() / "nothing").string())},
        {"a folder", kUnavailable, resolve(scratch.path().string())},
        {"not executable", kUnavailable, resolve(notExecutable.string())},
        {"development build", LaunchAtLoginEligibility::unavailable("Project-local and debug builds cannot replace the installed Corvane login item."),
         resolve(usrExecutable.string(), true)},
        {"under /usr", kAutomatic, resolve(usrExecutable.string())},
        {"link into /usr", kAutomatic, resolve(link.string())},
        {"under ~/.local", kAutomatic, resolve(inHome.string())},
        {"anywhere else", kExplicitOnly, resolve(elsewhere.string())},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;
}

// With the X11 texts passed in, a debug build in an installed place is as good as a release build,
// and a prefix outside the home and /usr is automatic too. Under the default texts the first would
// be unavailable and such a location explicit-only.
TEST_F(LaunchAtLoginEligibilityTest, OnX11OnlyWhereTheCopyLiesDecides) {
    const LoginItemTexts x11 = x11DesktopSystemNames().loginItems;
    const auto x11Resolve = [&](const std::filesystem::path& path, bool debug) {
        return launch_at_login_eligibility::resolve(
            {.executablePath = path.string(), .bundleIdentifier = "com.halvorne.corvane", .homeDirectory = scratch.path() / "home", .isDebugBuild = debug},
            x11);
    };
    const auto installed = executable("home/.local/bin/corvane");
    const auto otherPrefix = executable("srv/apps/bin/corvane");
    const auto buildTree = executable("src/corvane/build/corvane");
    const auto deepInBuildTree = executable("src/corvane/build/Tests/tools/corvane");
    // The cache file is what makes src/corvane/build a build folder. The second program lies two
    // folders below it, in Tests/tools, so the rule has to look at folders further up and not only
    // at the program's own. The file can be written only now, because the calls above created the
    // folder.
    std::ofstream(scratch.path() / "src/corvane/build/CMakeCache.txt") << "CMAKE_BUILD_TYPE:STRING=Debug\n";
    const auto fromBuildFolder = LaunchAtLoginEligibility::unavailable(x11.developmentBuildReason);
    EXPECT_EQ(x11Resolve(installed, true), kAutomatic) << "an installed development build";
    EXPECT_EQ(x11Resolve(installed, false), kAutomatic);
    EXPECT_EQ(x11Resolve(otherPrefix, false), kAutomatic) << "installed into a prefix of the user's own choosing";
    EXPECT_EQ(x11Resolve(buildTree, false), fromBuildFolder) << "a release build in its build folder";
    EXPECT_EQ(x11Resolve(buildTree, true), fromBuildFolder) << "a development build in its build folder";
    EXPECT_EQ(x11Resolve(deepInBuildTree, false), fromBuildFolder) << "anywhere below the build folder";
    EXPECT_NE(x11.developmentBuildReason.find("build folder"), std::string::npos) << "the reason is where the copy lies";
    EXPECT_NE(x11.developmentBuildReason.find("cmake --install"), std::string::npos) << "and says how to install";
}

TEST(LaunchAtLoginController, OnX11ACopyThatNeedsInstallingLogsNoErrorAtEachStart) {
    const LoginItemTexts x11 = x11DesktopSystemNames().loginItems;
    // An unavailable eligibility that carries the explicit-only sentence: the copy cannot register
    // from where it is, and the reason tells the user what to do about it.
    const auto installFirst = LaunchAtLoginEligibility::unavailable(x11.explicitOnlyReason);
    for (const Status status : {Status::notFound, Status::notRegistered}) {
        LoginWorld world(installFirst, Mode::enableRequested, std::nullopt, x11);
        world.loginItems->setStatus(status);
        // Both automatic passes run with an enable pending, as they would at each start. Under the
        // default texts the onboarding pass reports an error for an unavailable copy that is not
        // found; with the X11 texts both stay silent.
        world.controller->reconcileAtStartup(true);
        world.controller->reconcileAfterOnboarding();
        EXPECT_EQ(world.controller->lastError(), std::nullopt);
        EXPECT_TRUE(world.log.messages("app").empty());
        EXPECT_EQ(world.loginItems->script().registerCalls, 0);
        // The one sentence the General page shows is the reason.
        EXPECT_EQ(world.controller->snapshot().eligibility.reason(), x11.explicitOnlyReason);
    }
}

TEST(LaunchAtLoginEligibilityPaths, InsideIsAPrefixTestOnWholeFolderNames) {
    using launch_at_login_eligibility::isInside;
    // A folder counts as inside itself.
    EXPECT_TRUE(isInside("/usr", "/usr"));
    EXPECT_TRUE(isInside("/usr/local/bin/corvane", "/usr"));
    // A trailing slash on the folder must not change the answer.
    EXPECT_TRUE(isInside("/usr/bin/corvane", "/usr/"));
    // The text /usrx starts with /usr, but the next character is not a slash, so it is a different
    // folder. The same goes for /optional against /opt and /mediathek against /media.
    EXPECT_FALSE(isInside("/usrx/bin/corvane", "/usr"));
    EXPECT_TRUE(isInside("/opt/corvane/corvane", "/opt"));
    EXPECT_FALSE(isInside("/optional/corvane", "/opt"));
    EXPECT_TRUE(isInside("/run/media/user/stick/corvane", "/run/media"));
    EXPECT_TRUE(isInside("/media/stick/corvane", "/media"));
    EXPECT_FALSE(isInside("/mediathek/corvane", "/media"));
}

// How a desktop session reads the Exec line back into the program's path:
// the value's escapes, then the field codes, then the quoting.
std::string execArgument(const std::string& value) {
    std::string unescaped;
    for (std::size_t index = 0; index < value.size(); ++index) {
        // The length check keeps a lone backslash at the very end from reading past the value; it
        // is copied as it stands.
        if (value[index] == '\\' && index + 1 < value.size()) {
            const char next = value[++index];
            unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
        } else if (value[index] == '%' && index + 1 < value.size() && value[index + 1] == '%') {
            unescaped += '%';
            ++index;
        } else {
            unescaped += value[index];
        }
    }
    // An ASSERT cannot be used in a function that returns a string, so the work goes on after a
    // failure. For a value shorter than two characters the loop below does not run and the result
    // is empty.
    EXPECT_TRUE(unescaped.size() >= 2 && unescaped.front() == '"' && unescaped.back() == '"') << value;
    std::string argument;
    // Starts after the opening quote and stops before the closing one.
    for (std::size_t index = 1; index + 1 < unescaped.size(); ++index) {
        // Drops the quoting backslash and takes the next character literally, even another
        // backslash. The loop condition guarantees that there is a next character.
        if (unescaped[index] == '\\') ++index;
        argument += unescaped[index];
    }
    return argument;
}

// Returns the first matching line without its five-character key. A file that cannot be opened
// gives an empty string, which then fails the quote check in execArgument.
std::string execLine(const std::filesystem::path& entry) {
    std::ifstream file(entry);
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("Exec=")) return line.substr(5);
    }
    return {};
}

// Open at login over the user's autostart folder in a home of the test's own.
class OpenAtLoginAutostartTest : public ::testing::Test {
protected:
    // Each controller made here shares the fixture's preferences and log, so a test reads the
    // results from the fixture. The returned object is built directly in the caller's variable,
    // with no move involved.
    LaunchAtLoginController controllerFor(const std::shared_ptr<XdgAutostartLoginItem>& item) {
        return LaunchAtLoginController(preferences, std::make_shared<MainAppLaunchAtLoginService>(item), kAutomatic, Logger(clock, log, "app"));
    }
    // Only names the folder. It does not exist until a test or the login item creates it, and
    // several tests depend on that.
    std::filesystem::path autostart() const { return scratch.path() / "config" / "autostart"; }

    testing::ScratchFolder scratch;
    TestClock clock;
    RecordingSystemLog log;
    std::shared_ptr<LaunchAtLoginPreferenceStore> preferences =
        std::make_shared<LaunchAtLoginPreferenceStore>(std::make_shared<SimUserDefaults>(), Mode::disabled);
};

TEST_F(OpenAtLoginAutostartTest, TheFolderAndTheEntryGiveTheStatus) {
    XdgAutostartLoginItem item(autostart(), "/usr/bin/corvane");
    // No folder means notFound, a folder without the entry means notRegistered, and the entry
    // itself means enabled.
    EXPECT_EQ(item.status(), Status::notFound);
    std::filesystem::create_directories(autostart());
    EXPECT_EQ(item.status(), Status::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), Status::enabled);
    item.unregisterItem();
    EXPECT_EQ(item.status(), Status::notRegistered);
    // Removing an entry that is already gone is not an error.
    EXPECT_NO_THROW(item.unregisterItem());
    // Asked last on purpose of order: asking for the URL creates the folder, which would have
    // hidden the notFound state at the top.
    EXPECT_EQ(item.settingsURL(), "file://" + autostart().string());
}

TEST_F(OpenAtLoginAutostartTest, TheFolderIsMadeBeforeItIsShown) {
    XdgAutostartLoginItem item(autostart(), "/usr/bin/corvane");
    ASSERT_FALSE(std::filesystem::exists(autostart()));
    EXPECT_EQ(item.settingsURL(), "file://" + autostart().string());
    EXPECT_TRUE(std::filesystem::is_directory(autostart())) << "a desktop with no autostart entry yet has no such folder to show";
}

TEST_F(OpenAtLoginAutostartTest, TheDefaultFolderFollowsTheXdgConfigHome) {
    const auto lookup = [](std::map<std::string, std::string> values) {
        // The returned function copies the map, because the parameter is gone by the time the
        // lookup is used.
        return [values](std::string_view name) -> std::optional<std::string> {
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
    };
    // XDG_CONFIG_HOME wins over HOME and gets autostart appended directly; with HOME alone .config
    // comes in between. With neither there is no folder to name.
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(lookup({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})), std::filesystem::path("/c/autostart"));
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(lookup({{"HOME", "/h"}})), std::filesystem::path("/h/.config/autostart"));
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(lookup({})), std::nullopt);
}

TEST_F(OpenAtLoginAutostartTest, RegisteringWritesAnEntryWhoseExecStartsThisProgram) {
    // The paths contain what the Exec line has to protect: spaces, a dollar sign, a percent sign,
    // double quotes, a backslash and backticks. The second literal is escaped for C++, so its path
    // holds a single backslash.
    for (const std::string path : {"/opt/My Apps/cor$vane", "/home/u/100% \"real\"/back\\slash`x`/corvane"}) {
        // Each round starts without the folder, so registering has to create it, and the later
        // count of files is not affected by the previous round.
        std::filesystem::remove_all(autostart());
        const auto item = std::make_shared<XdgAutostartLoginItem>(autostart(), path);
        auto controller = controllerFor(item);
        controller.setDesiredEnabledFromSettings(true);
        EXPECT_EQ(preferences->preference().mode, Mode::registered) << path;
        EXPECT_FALSE(controller.lastError()) << path;
        std::ifstream entry(item->entryPath());
        std::string text((std::istreambuf_iterator<char>(entry)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Corvane\n"), std::string::npos) << text;
        // Reads the line back as a session would and compares the result with the original path,
        // so the test does not depend on how the escapes are spelled.
        EXPECT_EQ(execArgument(execLine(item->entryPath())), path);
        // Nothing is left beside the entry.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(autostart()), std::filesystem::directory_iterator()), 1);

        // Removes the entry and also leaves the shared preferences at disabled, which is where the
        // next round has to start.
        controller.setDesiredEnabledFromSettings(false);
        EXPECT_EQ(preferences->preference().mode, Mode::disabled);
        EXPECT_FALSE(std::filesystem::exists(item->entryPath()));
    }
}

TEST_F(OpenAtLoginAutostartTest, AnEntryThatCannotBeWrittenBecomesTheLastError) {
    // A folder where the entry should be: the rename cannot replace it,
    // whoever runs the test.
    std::filesystem::create_directories(autostart() / XdgAutostartLoginItem::kEntryName);
    // The status cannot be relied on to save this case: the write fails, the wish stays pending
    // and the error becomes the last error, with the entry's path in it so the user can find the
    // obstacle.
    const auto item = std::make_shared<XdgAutostartLoginItem>(autostart(), "/usr/bin/corvane");
    auto controller = controllerFor(item);
    controller.setDesiredEnabledFromSettings(true);
    EXPECT_EQ(preferences->preference().mode, Mode::enableRequested);
    ASSERT_TRUE(controller.lastError());
    EXPECT_NE(controller.lastError()->find(item->entryPath().string()), std::string::npos) << *controller.lastError();
    EXPECT_EQ(log.messages("app"), std::vector<std::string>{"[app] Open at login: " + *controller.lastError()});
}

}  // namespace
}  // namespace corvane
