/*
 * Drives a GlobalHotKeyManager against a simulated hot key service and checks which combinations
 * end up registered, under which ID, and what the user is told about the refused ones. The tests
 * first arrange a HotKeyManagerWorld (layouts, stored bindings, combinations another application
 * holds), then take the manager from open() and have it register with reconcileRegistration(),
 * start() or resume(). Results are read from two sides: the manager's messages and failure list,
 * and the registrations the simulated service holds. Retries and alerts are checked after
 * runUntilIdle() has let the simulated runtime advance.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"

namespace corvane {
namespace {

using testing::bindingJSON;
using testing::HotKeyManagerWorld;

// Option alone, as a registration mask. The 0x1800 used beside it is Control and Option together,
// so one key under the two masks makes two different combinations.
constexpr std::uint32_t kRegistrationOption = hot_key_modifier::kOption;

TEST(HotKeyRegistration, RegistersEveryShortcutWithTheSignatureAndTheCommandOrLayoutID) {
    HotKeyManagerWorld world;
    // A layout's shortcut needs two halves: the layout in the workspace and a stored binding under
    // the same id, here "full" and "split-30-70".
    world.workspace->layouts = {{"full", "Full", std::nullopt, {}}, {"split-30-70", "Split", std::nullopt, {}}};
    world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}, {"split-30-70", bindingJSON(1, 0x1800, "Control+Option+S")}});
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    EXPECT_TRUE(manager.isStarted());
    // holds() takes the key code, the modifiers and the ID together. Commands register under their
    // own small numbers: 6 is Focus WorkArea left, 35 the command palette.
    EXPECT_TRUE(world.holds(4, kRegistrationOption, 6));
    EXPECT_TRUE(world.holds(44, hot_key_modifier::kCommand, 35));
    // A layout has no number of its own, so layoutCommandID() computes one from its id string. The
    // literals pin the results for "full" and "split-30-70"; a changed computation fails here.
    EXPECT_TRUE(world.holds(5, 0x1800, 0x7F79B33C));
    EXPECT_TRUE(world.holds(1, 0x1800, 0x7E6D0CEB));
    // Two of the 17 are the layouts' and the other 15 the commands', so adding or removing a
    // default shortcut changes this number.
    EXPECT_EQ(world.hotKeys->registrations().size(), 17u);
    EXPECT_EQ(GlobalHotKeyManager::layoutCommandID(""), 0x411C9DC5u);

    // Shutting down gives back the press handler as well as the keys, so the service has nothing
    // left through which to call the manager.
    manager.shutdown();
    EXPECT_TRUE(world.hotKeys->registrations().empty());
    EXPECT_FALSE(world.hotKeys->hasPressHandler());
}

// A key press the input taps see is a command of this program's only when a
// shortcut holds that combination now: a command's or a layout's, not one
// another application holds, and none once the hot keys are paused.
TEST(HotKeyRegistration, TellsWhetherAKeyPressIsOneOfItsRegisteredShortcuts) {
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        bool paused;
        bool registered;
    };
    // Key 37 with Option is Focus WorkArea right. The third case keeps the key and Option but adds
    // Control and Command: the modifiers must match as a whole, and containing the right one is
    // not enough.
    const Case cases[] = {
        {"a command's shortcut", 37, kRegistrationOption, false, true},
        {"a layout's shortcut", 5, 0x1800, false, true},
        {"the same key with other modifiers", 37, kRegistrationOption | hot_key_modifier::kControl | hot_key_modifier::kCommand, false, false},
        {"one another application holds", 4, kRegistrationOption, false, false},
        {"a command's shortcut while paused", 37, kRegistrationOption, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyManagerWorld world;
        // Key 4 with Option is the default of Focus WorkArea left, so this command has a binding
        // but no registration. The answer must follow the registration.
        world.hotKeys->holdInOtherApplication(4, kRegistrationOption);
        world.workspace->layouts = {{"full", "Full", std::nullopt, {}}};
        world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}});
        GlobalHotKeyManager& manager = world.open();
        manager.reconcileRegistration(true);
        // The pause comes after registering, so the combination was held a moment ago and the
        // answer has to change with it.
        if (c.paused) manager.pause();
        EXPECT_EQ(manager.isRegisteredCombination(c.keyCode, c.modifiers), c.registered);
    }
}

// One refusal must not undo the rest: the pause and resume texts, the failure list and a real
// press are checked in turn with key 4 held elsewhere.
TEST(HotKeyRegistration, AHeldCombinationIsReportedAndTheOthersStillWork) {
    HotKeyManagerWorld world;
    world.hotKeys->holdInOtherApplication(4, kRegistrationOption);
    GlobalHotKeyManager& manager = world.open();
    EXPECT_EQ(manager.pause(), "Hotkeys paused.");
    EXPECT_EQ(manager.pause(), "Hotkeys are already paused.");
    // Pausing also stores the user's wish in the defaults, apart from what is registered at the
    // moment.
    EXPECT_EQ(world.defaults->boolValue(GlobalHotKeyManager::kDesiredEnabledKey), false);
    EXPECT_EQ(manager.resume(), "Hotkeys enabled with 1 conflicting shortcut(s); unrelated shortcuts remain active.");
    // This service offers no words for the refusal, so the message falls back to the raw status,
    // -9878, and a general hint.
    EXPECT_EQ(manager.registrationFailures(),
              std::vector<std::string>{"Could not register 'Focus WorkArea left' (-9878). It may conflict with another app."});
    EXPECT_EQ(manager.resume(), "Hotkeys are already enabled.");
    // Pressing a shortcut that was granted shows the whole path still works, from the service
    // through the manager to the workspace operation.
    world.press(37, kRegistrationOption);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea right"});
}

// The simulated service, answering its refusals in the words of a platform
// whose status numbers mean nothing to its users.
class HotKeysWithReasons final : public HotKeyService {
public:
    // Wraps the world's own SimHotKeys instead of making another, so holds(), press() and
    // holdInOtherApplication() on the world still act on the registrations made through this
    // class.
    explicit HotKeysWithReasons(std::shared_ptr<SimHotKeys> keys) : keys_(std::move(keys)) {}
    std::int32_t installPressHandler(HotKeyPressHandler handler) override { return keys_->installPressHandler(std::move(handler)); }
    void removePressHandler() override { keys_->removePressHandler(); }
    std::expected<HotKeyRegistration, std::int32_t> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override {
        return keys_->registerHotKey(keyCode, modifiers, id);
    }
    std::int32_t unregisterHotKey(HotKeyRegistration registration) override { return keys_->unregisterHotKey(registration); }
    // A status other than kAlreadyHeld has no wording here and gives nullopt, which means no
    // reason is available, not that the registration worked.
    std::optional<std::string> refusalReason(std::int32_t status) const override {
        return status == hot_key_status::kAlreadyHeld ? std::optional<std::string>("is already grabbed by another program") : std::nullopt;
    }

private:
    std::shared_ptr<SimHotKeys> keys_;
};

TEST(HotKeyRegistration, ARefusalNamesTheKeysInThePlatformsWordsAndIsLoggedOnceARun) {
    HotKeyManagerWorld world;
    // Both replacements are in place before open() hands out the manager. With the X11 names,
    // Command+/ reads as Super+/ and Option+H as Alt+H in the messages below.
    world.service = std::make_shared<HotKeysWithReasons>(world.hotKeys);
    world.keyNames = KeyNames::x11();
    world.hotKeys->holdInOtherApplication(44, hot_key_modifier::kCommand);
    world.hotKeys->holdInOtherApplication(4, kRegistrationOption);
    GlobalHotKeyManager& manager = world.open();
    // Every Desktop change tries the refused keys again.
    for (const bool managed : {true, false, true, true}) manager.reconcileRegistration(managed);
    const std::vector<std::string> expected{
        "Could not register 'Show Command Palette': Super+/ is already grabbed by another program. Until it is free, Alt+/ opens the command palette.",
        "Could not register 'Focus WorkArea left': Alt+H is already grabbed by another program."};
    EXPECT_EQ(manager.registrationFailures(), expected);
    // Pausing and resuming tries them again, but the user was told already.
    manager.pause();
    EXPECT_EQ(manager.resume(), "Hotkeys enabled with 2 conflicting shortcut(s); unrelated shortcuts remain active.");
    // After four reconciliations and a resume the log must still hold one line for each refusal,
    // in the order of the failure list and with the logger's "[hotkey] " prefix.
    std::vector<std::string> logged;
    for (const LogEntry& entry : world.systemLog.entries()) {
        if (entry.message.find("Could not register") != std::string::npos) logged.push_back(entry.message);
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"[hotkey] " + expected[0], "[hotkey] " + expected[1]}));
    EXPECT_TRUE(world.holdsID(36)) << "the other shortcuts are registered";

    // Once the other program lets the palette's keys go, the next Desktop
    // change takes them, and only the key still held stays refused.
    world.hotKeys->releaseInOtherApplication(44, hot_key_modifier::kCommand);
    manager.reconcileRegistration(true);
    EXPECT_TRUE(world.holdsID(35));
    EXPECT_EQ(manager.registrationFailures(), std::vector<std::string>{expected[1]});
}

// The palette's own chord held elsewhere: a chord nothing else uses and the
// system grants stands in for it, the refusal says which, and the user is
// told once, with a way to the palette from the notice itself.
TEST(HotKeyRegistration, APaletteChordHeldElsewhereIsToldOnceAndAStandInChordOpensThePalette) {
    constexpr std::uint32_t kSlash = 44;
    constexpr std::uint32_t kControlOption = hot_key_modifier::kControl | hot_key_modifier::kOption;
    const std::string refusal = "Could not register 'Show Command Palette': Super+/ is already grabbed by another program.";
    struct Case {
        const char* name;
        std::vector<std::uint32_t> alsoHeldModifiers;  // of "/", held elsewhere besides Super+/
        std::optional<std::uint32_t> standInModifiers;
        std::string failure;
    };
    // The cases show the order of the attempts: Option+/ first, then Control+Option+/, then none.
    // In the last case the refusal ends without the "Until it is free" sentence, as there is no
    // other chord to name.
    const std::vector<Case> cases{
        {"Alt+/ free", {}, hot_key_modifier::kOption, refusal + " Until it is free, Alt+/ opens the command palette."},
        {"Alt+/ held too", {hot_key_modifier::kOption}, kControlOption, refusal + " Until it is free, Ctrl+Alt+/ opens the command palette."},
        {"every stand-in held", {hot_key_modifier::kOption, kControlOption}, std::nullopt, refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyManagerWorld world;
        world.service = std::make_shared<HotKeysWithReasons>(world.hotKeys);
        world.keyNames = KeyNames::x11();
        world.hotKeys->holdInOtherApplication(kSlash, hot_key_modifier::kCommand);
        for (const std::uint32_t modifiers : c.alsoHeldModifiers) world.hotKeys->holdInOtherApplication(kSlash, modifiers);
        GlobalHotKeyManager& manager = world.open();
        int palettes = 0;
        manager.showCommandPaletteHandler = [&palettes] { ++palettes; };
        for (const bool managed : {true, false, true}) manager.reconcileRegistration(managed);
        // Lets the runtime work off what the reconciliations queued, so a second notice would have
        // appeared by the time they are counted.
        world.runtime.runUntilIdle(5);

        EXPECT_EQ(manager.registrationFailures(), std::vector<std::string>{c.failure});
        // An ASSERT, because the next line reads element 0 and would be out of range if no alert
        // had been presented.
        ASSERT_EQ(world.alerts->presented.size(), 1u) << "told once, not at every Desktop change";
        const Alert& alert = world.alerts->presented[0].alert;
        EXPECT_EQ(alert.messageText, "A Shortcut Could Not Be Registered");
        EXPECT_TRUE(alert.informativeText.starts_with(c.failure)) << alert.informativeText;
        EXPECT_EQ(alert.buttonTitles, (std::vector<std::string>{"OK", "Open Command Palette"}));
        // The first number picks the alert and the second the button, so 1 is "Open Command
        // Palette", the second title in the list above.
        world.alerts->answer(0, 1);
        EXPECT_EQ(palettes, 1) << "the notice's own button opens the palette";
        if (!c.standInModifiers) {
            EXPECT_FALSE(manager.paletteFallback());
            continue;
        }
        EXPECT_TRUE(world.holds(kSlash, *c.standInModifiers, 35));
        world.press(kSlash, *c.standInModifiers);
        EXPECT_EQ(palettes, 2) << "the stand-in opens the palette";

        // The palette's own chord let go and taken at the next Desktop
        // change: the stand-in goes back and the refusal is forgotten.
        world.hotKeys->releaseInOtherApplication(kSlash, hot_key_modifier::kCommand);
        manager.reconcileRegistration(true);
        EXPECT_TRUE(world.holds(kSlash, hot_key_modifier::kCommand, 35));
        EXPECT_FALSE(world.holds(kSlash, *c.standInModifiers, 35));
        EXPECT_FALSE(manager.paletteFallback());
        EXPECT_TRUE(manager.registrationFailures().empty());
    }
}

// A system that never says when another program lets a key go is asked
// again while a shortcut stays refused; one that does (the simulated
// desktop by default) is asked again only at the next Desktop change.
TEST(HotKeyRegistration, AKeyLetGoIsTakenAtTheNextRetryWhereTheServiceAsksToBeAskedAgain) {
    // The same steps run with and without a retry interval, so the second pass shows that it is
    // the interval, not the release itself, that brings the keys back.
    for (const std::optional<double> interval : {std::optional<double>(0.5), std::optional<double>()}) {
        SCOPED_TRACE(interval ? "retried every 0.5 s" : "not retried");
        HotKeyManagerWorld world;
        world.hotKeys->setRefusedRegistrationRetryInterval(interval);
        world.hotKeys->holdInOtherApplication(44, hot_key_modifier::kCommand);
        world.hotKeys->holdInOtherApplication(4, kRegistrationOption);
        GlobalHotKeyManager& manager = world.open();
        manager.reconcileRegistration(true);
        // Two seconds leave room for several 0.5 s retries while both keys are still held. They
        // must change nothing in the failure list.
        world.runtime.runUntilIdle(2);
        EXPECT_EQ(manager.registrationFailures().size(), 2u) << "still held: still refused";

        world.hotKeys->releaseInOtherApplication(44, hot_key_modifier::kCommand);
        world.hotKeys->releaseInOtherApplication(4, kRegistrationOption);
        // Half a second is one full interval: with retries both keys are taken now, without them
        // both stay refused because no Desktop change follows.
        world.runtime.runUntilIdle(0.5);
        EXPECT_EQ(world.holds(44, hot_key_modifier::kCommand, 35), interval.has_value());
        EXPECT_EQ(world.holds(4, kRegistrationOption, 6), interval.has_value());
        EXPECT_EQ(manager.registrationFailures().empty(), interval.has_value());
        std::size_t logged = 0;
        // The comparison adds 1 for a matching entry and 0 otherwise. Two refusals give 2, however
        // many retries went by.
        for (const LogEntry& entry : world.systemLog.entries()) logged += entry.message.find("Could not register") != std::string::npos;
        EXPECT_EQ(logged, 2u) << "a retry refused again logs nothing";
    }
}

TEST(HotKeyRegistration, FollowsWhetherTheActiveDesktopIsManaged) {
    HotKeyManagerWorld world;
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    // Clears what the first registration logged, so the trace counts below cover just the switches
    // that follow.
    world.systemLog.clear();
    manager.reconcileRegistration(false);
    EXPECT_FALSE(manager.isStarted());
    EXPECT_EQ(manager.withheldReason(), "active Desktop unmanaged");
    // The palette stays reachable on an unmanaged Desktop, while a command that moves focus, ID 6,
    // is withdrawn.
    EXPECT_TRUE(world.holdsID(35));
    EXPECT_FALSE(world.holdsID(6));
    // Being told the same state twice is no change: the suspended trace still counts 1.
    manager.reconcileRegistration(false);
    manager.reconcileRegistration(true);
    EXPECT_TRUE(world.holdsID(6));
    EXPECT_EQ(world.tracesNamed("desktop-management.hotkeys-suspended"), 1u);
    EXPECT_EQ(world.tracesNamed("desktop-management.hotkeys-restored"), 1u);

    // A start on an unmanaged Desktop goes straight to the withheld state, with a reason text of
    // its own, and leaves 3 shortcuts registered instead of the full set.
    HotKeyManagerWorld unmanaged;
    unmanaged.workspace->showDesktop("U2", false);
    GlobalHotKeyManager& starting = unmanaged.open();
    starting.start();
    EXPECT_EQ(starting.withheldReason(), "active Desktop management unavailable");
    EXPECT_EQ(unmanaged.hotKeys->registrations().size(), 3u);
}

TEST(HotKeyRegistration, RefusesToStartWhileAFileNeedsRecoveryOrWithoutThePressHandler) {
    // A link at the path is the user's: never moved aside, it waits for a reset.
    HotKeyManagerWorld damaged;
    testing::writeFile(damaged.folder / "elsewhere.json", "{damaged");
    std::filesystem::create_symlink(damaged.folder / "elsewhere.json", damaged.commandsFile());
    // The backup is damaged as well; a readable one would be restored and the manager could start.
    testing::writeFile(damaged.folder / "hotkeys.json.backup", "{damaged");
    GlobalHotKeyManager& manager = damaged.open();
    EXPECT_TRUE(manager.recoveryRequired());
    try {
        manager.start();
        ADD_FAILURE() << "started over a damaged file";
    } catch (const HotKeyStoreError& error) {
        EXPECT_STREQ(error.what(), "Hotkey settings must be reset before they can be changed.");
    }
    EXPECT_TRUE(damaged.hotKeys->registrations().empty());

    HotKeyManagerWorld refused;
    // The handler goes in before any shortcut is registered, since a shortcut without it would
    // swallow its keys and run nothing. The empty list at the end checks that order.
    refused.hotKeys->setHandlerInstallationStatus(-50);
    try {
        refused.open().reconcileRegistration(true);
        ADD_FAILURE() << "started without a press handler";
    } catch (const HotKeyEventHandlerError& error) {
        EXPECT_STREQ(error.what(), "Could not install global hotkey event handler.");
    }
    EXPECT_TRUE(refused.hotKeys->registrations().empty());
}

TEST(HotKeyRegistration, ALayoutWhoseIDHashesLikeARegisteredOneIsNotRegistered) {
    HotKeyManagerWorld world;
    // The test means something only while these two ids give the same number, so it stops here if
    // the computation ever changes.
    ASSERT_EQ(GlobalHotKeyManager::layoutCommandID("layout-jief"), GlobalHotKeyManager::layoutCommandID("layout-caiba"));
    world.workspace->layouts = {{"layout-jief", "First", std::nullopt, {}}, {"layout-caiba", "Second", std::nullopt, {}}};
    // The key combinations differ, so the refusal can come from the shared ID alone. Two
    // registrations under one ID could not be told apart by it.
    world.storeLayouts({{"layout-jief", bindingJSON(5, 0x1800, "Control+Option+G")}, {"layout-caiba", bindingJSON(1, 0x1800, "Control+Option+S")}});
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    EXPECT_EQ(manager.registrationFailures(),
              std::vector<std::string>{"Could not register layout shortcut 'Second' (-9878). It may conflict with another app."});

    // A deleted layout's shortcut goes when the layouts are reloaded.
    world.workspace->layouts.erase(world.workspace->layouts.begin());
    manager.reloadLayoutHotKeys();
    // With the first layout gone the number is free, and the layout refused before now gets its
    // shortcut under that same ID.
    EXPECT_TRUE(world.holds(1, 0x1800, GlobalHotKeyManager::layoutCommandID("layout-caiba")));
    EXPECT_FALSE(world.holds(5, 0x1800, GlobalHotKeyManager::layoutCommandID("layout-jief")));

    // During an import the manager refuses changes in two ways: pause() answers with a text, while
    // resume() and reloadLayoutHotKeys() throw, so callers of those two must be ready to catch.
    manager.setSettingsImportInProgress(true);
    EXPECT_EQ(manager.pause(), "Settings import is in progress.");
    EXPECT_THROW(manager.resume(), SettingsArchiveError);
    EXPECT_THROW(manager.reloadLayoutHotKeys(), SettingsArchiveError);
}

}  // namespace
}  // namespace corvane
