/*
 * Checks how the stored onboarding version decides whether window management is held back.
 * GateWorld seeds an in-memory defaults store before building the state store, and the tests then
 * push that store's answer into a ManagementStateController and read back the safety pause whose
 * source is "onboarding". The pause changes only when synchronizeManagementGate runs, so recording
 * completion and lifting the hold are two separate steps.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/menubar/OnboardingStateStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/sim/SimUserDefaults.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/TestClock.hpp"

namespace corvane {
namespace {

struct GateWorld {
    explicit GateWorld(std::optional<std::int64_t> stored) {
        // With nullopt the key stays absent instead of holding 0, which is how a first launch is
        // set up. The members are ready before this body runs, so defaults can be used here.
        if (stored) defaults->setInteger("onboardingCompletedVersion", *stored);
        store = std::make_unique<OnboardingStateStore>(defaults);
    }

    // Pauses from other sources are skipped, so nullopt means only that onboarding holds nothing.
    std::optional<std::string> onboardingPause() const {
        for (const auto& pause : state.safetyPauses()) {
            if (pause.source == "onboarding") return pause.reason;
        }
        return std::nullopt;
    }

    TestClock clock;
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    // Members are initialised in declaration order, so the clock, system log and health monitor
    // must stay above the log, and the log above state.
    AppLog log{clock, systemLog, sessionHealth};
    std::shared_ptr<SimUserDefaults> defaults = std::make_shared<SimUserDefaults>();
    ManagementStateController state{nullptr, log};
    std::unique_ptr<OnboardingStateStore> store;
};

TEST(OnboardingStateStore, TheStoredVersionDecidesCompletionAndTheHold) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> stored;
        std::int64_t version;
        bool completed;
    };
    // The cases sit on both sides of the threshold: 3 is held, 4 and 5 are complete, and an absent
    // value reads as version 0.
    const std::vector<Case> cases = {
        {"first launch: no value", std::nullopt, 0, false},
        {"an older onboarding", 3, 3, false},
        {"this onboarding", 4, 4, true},
        {"a newer onboarding", 5, 5, true},
    };
    for (const auto& c : cases) {
        GateWorld world(c.stored);
        world.store->synchronizeManagementGate(world.state);
        EXPECT_EQ(world.store->completedVersion(), c.version) << c.name;
        EXPECT_EQ(world.store->isCompleted(), c.completed) << c.name;
        if (c.completed) {
            EXPECT_EQ(world.onboardingPause(), std::nullopt) << c.name;
        } else {
            EXPECT_EQ(world.onboardingPause(), std::optional<std::string>("Finish Getting Started before window management begins")) << c.name;
        }
    }
}

TEST(OnboardingStateStore, CompletingStoresFourEvenOverANewerValueAndLeavesTheGateToItsCaller) {
    // From an absent value the hold survives complete() and goes at the next synchronize. From 5
    // there is no hold to begin with, and the stored number drops to 4, which still counts as
    // complete.
    for (const std::optional<std::int64_t> stored : {std::optional<std::int64_t>(), std::optional<std::int64_t>(5)}) {
        GateWorld world(stored);
        world.store->synchronizeManagementGate(world.state);
        const bool heldBefore = world.onboardingPause().has_value();

        world.store->complete();

        EXPECT_TRUE(world.store->isCompleted());
        EXPECT_EQ(world.defaults->integerValue("onboardingCompletedVersion"), 4);
        EXPECT_EQ(world.onboardingPause().has_value(), heldBefore) << "complete() does not touch the gate";
        world.store->synchronizeManagementGate(world.state);
        EXPECT_EQ(world.onboardingPause(), std::nullopt);
    }
}

TEST(OnboardingStateStore, WithoutDefaultsCompletionLivesInMemory) {
    OnboardingStateStore store(nullptr);
    EXPECT_FALSE(store.isCompleted());
    store.complete();
    EXPECT_TRUE(store.isCompleted());
}

}  // namespace
}  // namespace corvane
