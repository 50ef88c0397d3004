/*
 * Checks how ManagementStateController combines the user's pause with the safety pauses, what it
 * saves in user defaults, and when it reports or traces a change. Writes are counted by
 * CountingUserDefaults and change reports by the fixture, so saving and reporting can be told
 * apart. Tests keep their own pointer to the defaults and read back what the controller stored.
 */
#include "CorvaneCore/model/ManagementStateController.hpp"

#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/TraceLines.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

using testing::traceEvents;

// User defaults that count the writes, so a test can tell a write of an
// unchanged value from no write at all.
class CountingUserDefaults final : public UserDefaults {
public:
    // The initial values go straight into the store and do not count as writes.
    explicit CountingUserDefaults(DefaultsDictionary initial = {}) : stored_(std::move(initial)) {}

    std::optional<DefaultsValue> value(std::string_view key) const override { return stored_.value(key); }
    void setValue(std::string_view key, DefaultsValue value) override {
        // Counted without comparing old and new values; removals count as well.
        ++writes;
        stored_.setValue(key, std::move(value));
    }
    void removeValue(std::string_view key) override {
        ++writes;
        stored_.removeValue(key);
    }
    bool synchronize() override { return stored_.synchronize(); }

    int writes = 0;

private:
    SimUserDefaults stored_;
};

class ManagementStateControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<ManagementStateController> make(std::shared_ptr<UserDefaults> defaults) {
        auto controller = std::make_unique<ManagementStateController>(std::move(defaults), log);
        // Attached after construction, so pauses read back by the constructor cannot add to
        // changes.
        controller->changeHandler().set([this] { ++changes; });
        return controller;
    }

    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{clock, systemLog, sessionHealth};
    // Shared by the controllers a test makes; tests set it to zero to count from a given point.
    int changes = 0;
};

TEST_F(ManagementStateControllerTest, ThePausesThatOutliveTheProcessAreReadBackAtConstruction) {
    auto defaults = std::make_shared<CountingUserDefaults>(
        DefaultsDictionary{{"managementPaused", true}, {"settingsImportRecoveryReason", "An import was interrupted."}});
    const auto state = make(defaults);
    EXPECT_TRUE(state->isUserPaused());
    // The stored reason comes back as a safety pause under the source "settings-import-rollback".
    EXPECT_EQ(state->safetyPauses(), (std::vector<SafetyPauseSnapshot>{{"settings-import-rollback", "An import was interrupted."}}));

    // Without defaults the controller starts unpaused, and a pause still works in memory.
    const auto withoutDefaults = make(nullptr);
    EXPECT_FALSE(withoutDefaults->isPaused());
    withoutDefaults->setPaused(true);
    EXPECT_TRUE(withoutDefaults->isUserPaused());
}

TEST_F(ManagementStateControllerTest, TheUserPauseIsWrittenOnEveryCallButReportedOnlyWhenItChanges) {
    auto defaults = std::make_shared<CountingUserDefaults>();
    const auto state = make(defaults);

    EXPECT_TRUE(state->setPaused(true));
    // The same value again: this raises writes to 2 while changes stays at 1.
    EXPECT_TRUE(state->setPaused(true));
    EXPECT_EQ(defaults->writes, 2);
    EXPECT_EQ(defaults->boolValue("managementPaused"), true);
    EXPECT_EQ(changes, 1);

    state->setSafetyPause("layouts", "Custom layouts could not be read.");
    // The safety pause just set was a change of its own and must not be counted below.
    changes = 0;
    // setPaused returns whether management is paused for whatever reason, not the user's flag; it
    // gives false once the safety pause is lifted too.
    EXPECT_TRUE(state->setPaused(false)) << "a safety pause still holds";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->boolValue("managementPaused"), false);
    state->setSafetyPause("layouts", std::nullopt);
    EXPECT_FALSE(state->setPaused(false));
}

TEST_F(ManagementStateControllerTest, SafetyPausesAreTracedOncePerChangeWithTheActiveSources) {
    const auto state = make(std::make_shared<CountingUserDefaults>());
    state->setSafetyPause("native-space", "SkyLight could not be loaded");
    state->setSafetyPause("native-space", "SkyLight could not be loaded");
    state->setSafetyPause("accessibility", "Accessibility permission is required.");
    state->setSafetyPause("native-space", std::nullopt);
    state->setSafetyPause("launchers", std::nullopt);

    // Five calls but three changes: the second repeats an existing reason and the last clears a
    // source that was not set.
    EXPECT_EQ(changes, 3);
    // Active sources are listed by name, so accessibility comes first although it was set later.
    // nativeSpaceFailure is filled when native-space itself is being set; it is empty in the
    // second line even though that pause still holds.
    EXPECT_EQ(traceEvents(systemLog, "management.safety-pause.set"),
              (std::vector<std::string>{
                  "event=management.safety-pause.set activeSources=native-space nativeSpaceFailure=\"SkyLight could not be loaded\" "
                  "reason=\"SkyLight could not be loaded\" source=native-space",
                  "event=management.safety-pause.set activeSources=\"accessibility,native-space\" nativeSpaceFailure=\"\" "
                  "reason=\"Accessibility permission is required.\" source=accessibility",
              }));
    EXPECT_EQ(traceEvents(systemLog, "management.safety-pause.cleared"),
              (std::vector<std::string>{"event=management.safety-pause.cleared activeSources=accessibility nativeSpaceFailure=\"\" "
                                        "reason=\"\" source=native-space"}));
}

TEST_F(ManagementStateControllerTest, ReasonsAreJoinedInSourceOrderLeavingOutTheExcludedSource) {
    const auto state = make(nullptr);
    EXPECT_EQ(state->currentSafetyPauseReason(), std::nullopt);
    state->setSafetyPause("space-layouts", "S.");
    state->setSafetyPause("accessibility", "A.");
    state->setSafetyPause("layouts", "L.");
    // The sources were set in another order; the text follows their names: accessibility, layouts,
    // space-layouts.
    EXPECT_EQ(state->currentSafetyPauseReason(), "A.; L.; S.");
    EXPECT_EQ(state->safetyPauseReason(std::string("layouts")), "A.; S.");
    EXPECT_TRUE(state->hasSafetyPause(std::string("layouts")));

    state->setSafetyPause("accessibility", std::nullopt);
    state->setSafetyPause("space-layouts", std::nullopt);
    EXPECT_FALSE(state->hasSafetyPause(std::string("layouts")));
    // With the sole source excluded the result is nullopt, not an empty string, which could also
    // be a real reason.
    EXPECT_EQ(state->safetyPauseReason(std::string("layouts")), std::nullopt);
    EXPECT_TRUE(state->hasSafetyPause());
}

TEST_F(ManagementStateControllerTest, TheImportRecoveryPauseIsPersistedAndOnlyLiftedForARunningImport) {
    auto defaults = std::make_shared<CountingUserDefaults>();
    const auto state = make(defaults);
    state->setSafetyPause("settings-import-rollback", "Restoring settings.");
    EXPECT_EQ(defaults->stringValue("settingsImportRecoveryReason"), "Restoring settings.");

    changes = 0;
    // No "settings-import" pause is active yet, so the call must leave the recovery pause alone
    // and report nothing.
    state->temporarilyClearSettingsImportRecoveryPause();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(state->hasSafetyPause());

    state->setSafetyPause("settings-import", "Importing settings.");
    state->temporarilyClearSettingsImportRecoveryPause();
    // Now that an import holds its own pause, the recovery pause is lifted in memory while its
    // stored reason stays.
    EXPECT_EQ(state->safetyPauses(), (std::vector<SafetyPauseSnapshot>{{"settings-import", "Importing settings."}}));
    EXPECT_EQ(defaults->stringValue("settingsImportRecoveryReason"), "Restoring settings.") << "the pause returns at the next launch";
    // One change for the import's pause and one for lifting the recovery pause.
    EXPECT_EQ(changes, 2);

    // The pause is already gone from memory, yet clearing it must still remove the stored reason,
    // or it would come back at the next construction.
    state->setSafetyPause("settings-import-rollback", std::nullopt);
    EXPECT_EQ(defaults->stringValue("settingsImportRecoveryReason"), std::nullopt);
}

}  // namespace
}  // namespace corvane
