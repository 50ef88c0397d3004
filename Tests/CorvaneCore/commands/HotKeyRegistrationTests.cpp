#include <gtest/gtest.h>

#include "CorvaneCore/commands/HotKeyError.hpp"
#include "CorvaneCore/commands/HotKeyManagerWorld.hpp"
#include "CorvaneCore/commands/SettingsArchiveError.hpp"

namespace corvane {
namespace {

using testing::bindingJSON;
using testing::HotKeyManagerWorld;

constexpr std::uint32_t kRegistrationOption = hot_key_modifier::kOption;

TEST(HotKeyRegistration, RegistersEveryShortcutWithTheSignatureAndTheCommandOrLayoutID) {
    HotKeyManagerWorld world;
    world.workspace->layouts = {{"full", "Full", std::nullopt, {}}, {"split-30-70", "Split", std::nullopt, {}}};
    world.storeLayouts({{"full", bindingJSON(5, 0x1800, "Control+Option+G")}, {"split-30-70", bindingJSON(1, 0x1800, "Control+Option+S")}});
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    EXPECT_TRUE(manager.isStarted());
    EXPECT_TRUE(world.holds(4, kRegistrationOption, 6));
    EXPECT_TRUE(world.holds(44, hot_key_modifier::kCommand, 35));
    EXPECT_TRUE(world.holds(5, 0x1800, 0x7F79B33C));
    EXPECT_TRUE(world.holds(1, 0x1800, 0x7E6D0CEB));
    EXPECT_EQ(world.hotKeys->registrations().size(), 17u);
    EXPECT_EQ(GlobalHotKeyManager::layoutCommandID(""), 0x411C9DC5u);

    manager.shutdown();
    EXPECT_TRUE(world.hotKeys->registrations().empty());
    EXPECT_FALSE(world.hotKeys->hasPressHandler());
}

TEST(HotKeyRegistration, AHeldCombinationIsReportedAndTheOthersStillWork) {
    HotKeyManagerWorld world;
    world.hotKeys->holdInOtherApplication(4, kRegistrationOption);
    GlobalHotKeyManager& manager = world.open();
    EXPECT_EQ(manager.pause(), "Hotkeys paused.");
    EXPECT_EQ(manager.pause(), "Hotkeys are already paused.");
    EXPECT_EQ(world.defaults->boolValue(GlobalHotKeyManager::kDesiredEnabledKey), false);
    EXPECT_EQ(manager.resume(), "Hotkeys enabled with 1 conflicting shortcut(s); unrelated shortcuts remain active.");
    EXPECT_EQ(manager.registrationFailures(),
              std::vector<std::string>{"Could not register 'Focus WorkArea left' (-9878). It may conflict with another app."});
    EXPECT_EQ(manager.resume(), "Hotkeys are already enabled.");
    world.press(37, kRegistrationOption);
    EXPECT_EQ(world.workspace->model().operations(), std::vector<std::string>{"focusWorkArea right"});
}

TEST(HotKeyRegistration, FollowsWhetherTheActiveDesktopIsManaged) {
    HotKeyManagerWorld world;
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    world.systemLog.clear();
    manager.reconcileRegistration(false);
    EXPECT_FALSE(manager.isStarted());
    EXPECT_EQ(manager.withheldReason(), "active Desktop unmanaged");
    EXPECT_TRUE(world.holdsID(35));
    EXPECT_FALSE(world.holdsID(6));
    manager.reconcileRegistration(false);
    manager.reconcileRegistration(true);
    EXPECT_TRUE(world.holdsID(6));
    EXPECT_EQ(world.tracesNamed("desktop-management.hotkeys-suspended"), 1u);
    EXPECT_EQ(world.tracesNamed("desktop-management.hotkeys-restored"), 1u);

    HotKeyManagerWorld unmanaged;
    unmanaged.workspace->showDesktop("U2", false);
    GlobalHotKeyManager& starting = unmanaged.open();
    starting.start();
    EXPECT_EQ(starting.withheldReason(), "active Desktop management unavailable");
    EXPECT_EQ(unmanaged.hotKeys->registrations().size(), 3u);
}

TEST(HotKeyRegistration, RefusesToStartWhileAFileNeedsRecoveryOrWithoutThePressHandler) {
    HotKeyManagerWorld damaged;
    testing::writeFile(damaged.commandsFile(), "{damaged");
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
    ASSERT_EQ(GlobalHotKeyManager::layoutCommandID("layout-jief"), GlobalHotKeyManager::layoutCommandID("layout-caiba"));
    world.workspace->layouts = {{"layout-jief", "First", std::nullopt, {}}, {"layout-caiba", "Second", std::nullopt, {}}};
    world.storeLayouts({{"layout-jief", bindingJSON(5, 0x1800, "Control+Option+G")}, {"layout-caiba", bindingJSON(1, 0x1800, "Control+Option+S")}});
    GlobalHotKeyManager& manager = world.open();
    manager.reconcileRegistration(true);
    EXPECT_EQ(manager.registrationFailures(),
              std::vector<std::string>{"Could not register layout shortcut 'Second' (-9878). It may conflict with another app."});

    // A deleted layout's shortcut goes when the layouts are reloaded.
    world.workspace->layouts.erase(world.workspace->layouts.begin());
    manager.reloadLayoutHotKeys();
    EXPECT_TRUE(world.holds(1, 0x1800, GlobalHotKeyManager::layoutCommandID("layout-caiba")));
    EXPECT_FALSE(world.holds(5, 0x1800, GlobalHotKeyManager::layoutCommandID("layout-jief")));

    manager.setSettingsImportInProgress(true);
    EXPECT_EQ(manager.pause(), "Settings import is in progress.");
    EXPECT_THROW(manager.resume(), SettingsArchiveError);
    EXPECT_THROW(manager.reloadLayoutHotKeys(), SettingsArchiveError);
}

}  // namespace
}  // namespace corvane
