#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ArbitrationTestSupport.hpp"
#include "Support/DeterministicTest.hpp"

namespace corvane {
namespace {

using testing::ArbitrationHarness;
using State = WindowClosureFocusCoordinator::State;
using Compensation = std::optional<WindowClosureExplicitCompensationLease>;

const WindowClosureExplicitIntentAuthority kAuthority{testing::uuidOf("55555555-5555-4555-8555-555555555555"),
                                                      {WorkspaceOperationCoordinator::ExplicitOperationToken{1}, 1}, 3};

struct ExplicitEffectTest : ::testing::Test {
    ExplicitEffectTest() {
        harness.changeState([](State& state) {
            state.explicitIntentAuthority = kAuthority;
            state.knownIntentRevision = 3;
            state.focusOwnershipGeneration = 4;
        });
    }

    WindowClosureExplicitEffectLease effectLease() { return {harness.uuids.makeUuid(), kAuthority, {"space-1"}, 4}; }

    // Runs an effect through the gate, as every caller does.
    std::optional<int> perform(const WindowClosureExplicitEffectLease& lease, Compensation& compensation, std::function<int()> body) {
        return harness.gate->withCriticalSection([&] {
            return harness.arbitration.performExplicitEffectIfAuthorized(lease, compensation, WindowClosureExplicitEffectOperation<int>(body));
        });
    }

    std::optional<int> compensate(const WindowClosureExplicitCompensationLease& lease) {
        return harness.gate->withCriticalSection([&] {
            return harness.arbitration.performExplicitCompensationIfAuthorized(lease, WindowClosureExplicitEffectOperation<int>([this] {
                                                                                   ++compensations;
                                                                                   return -1;
                                                                               }));
        });
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    ArbitrationHarness harness{runtime};
    int compensations = 0;
};

TEST_F(ExplicitEffectTest, AnAuthorisedEffectLeavesAOneShotRightToUndoIt) {
    const auto lease = effectLease();
    Compensation compensation;
    EXPECT_EQ(perform(lease, compensation, [] { return 7; }), 7);
    ASSERT_TRUE(compensation.has_value());
    EXPECT_EQ(compensation->forwardLeaseID, lease.id);
    EXPECT_EQ(compensation->explicitIntentAuthority, kAuthority);
    EXPECT_EQ(compensation->profileIDs, lease.profileIDs);
    EXPECT_TRUE(harness.state().availableExplicitCompensationLeaseIDs.contains(compensation->id));

    EXPECT_EQ(compensate(*compensation), -1);
    EXPECT_EQ(compensate(*compensation), std::nullopt) << "a second compensation with the same lease";
    EXPECT_EQ(compensations, 1);
}

TEST_F(ExplicitEffectTest, AnEffectWhoseLeaseIsNotCurrentNeverRuns) {
    struct Case {
        std::string name;
        std::function<void(ArbitrationHarness&)> arrange;
    };
    const std::vector<Case> cases{
        {"closure work owns focus in the Desktop", [](ArbitrationHarness& harness) { harness.coordinator.setFocusOwner("space-1", true); }},
        {"a known intent arrived", [](ArbitrationHarness& harness) { harness.changeState([](State& state) { state.knownIntentRevision = 4; }); }},
        {"focus ownership moved on", [](ArbitrationHarness& harness) { harness.changeState([](State& state) { state.focusOwnershipGeneration = 5; }); }},
        {"shutting down", [](ArbitrationHarness& harness) { harness.changeState([](State& state) { state.isShuttingDown = true; }); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DeterministicRuntime caseRuntime(deterministicTestOptions());
        ArbitrationHarness caseHarness(caseRuntime);
        caseHarness.changeState([](State& state) {
            state.explicitIntentAuthority = kAuthority;
            state.knownIntentRevision = 3;
            state.focusOwnershipGeneration = 4;
        });
        testCase.arrange(caseHarness);
        const Compensation earlier = WindowClosureExplicitCompensationLease{testing::uuidOf("66666666-6666-4666-8666-666666666666"), {}, kAuthority, {}};
        Compensation compensation = earlier;
        bool ran = false;
        const auto result = caseHarness.gate->withCriticalSection([&] {
            return caseHarness.arbitration.performExplicitEffectIfAuthorized(
                WindowClosureExplicitEffectLease{caseHarness.uuids.makeUuid(), kAuthority, {"space-1"}, 4}, compensation,
                WindowClosureExplicitEffectOperation<int>([&] {
                    ran = true;
                    return 1;
                }));
        });
        EXPECT_EQ(result, std::nullopt);
        EXPECT_FALSE(ran);
        EXPECT_EQ(compensation, earlier) << "the compensation is left as it was";
        EXPECT_TRUE(caseHarness.state().availableExplicitCompensationLeaseIDs.empty());
    }
}

TEST_F(ExplicitEffectTest, AnEffectOvertakenWhileItRanIsAbsentButCanBeUndone) {
    const auto lease = effectLease();
    Compensation compensation;
    const auto result = perform(lease, compensation, [&] {
        harness.coordinator.setFocusOwner("space-1", true);
        return 7;
    });
    EXPECT_EQ(result, std::nullopt);
    ASSERT_TRUE(compensation.has_value());
    EXPECT_EQ(compensate(*compensation), -1) << "closure ownership does not stop the undo";
}

TEST_F(ExplicitEffectTest, AFailingEffectKeepsItsCompensation) {
    const auto lease = effectLease();
    Compensation compensation;
    EXPECT_THROW(perform(lease, compensation, []() -> int { throw std::runtime_error("frame refused"); }), std::runtime_error);
    ASSERT_TRUE(compensation.has_value());
    EXPECT_EQ(compensate(*compensation), -1);
}

TEST_F(ExplicitEffectTest, AuthorisingTheEffectAgainRetiresTheEarlierCompensation) {
    const auto lease = effectLease();
    Compensation compensation;
    perform(lease, compensation, [] { return 1; });
    const auto first = *compensation;
    perform(lease, compensation, [] { return 2; });
    EXPECT_NE(compensation->id, first.id);
    EXPECT_EQ(compensate(first), std::nullopt);
    EXPECT_EQ(compensate(*compensation), -1);

    // A compensation of another effect lease is not retired by this one.
    const auto otherLease = effectLease();
    Compensation other;
    perform(otherLease, other, [] { return 3; });
    Compensation reused = other;
    perform(lease, reused, [] { return 4; });
    EXPECT_EQ(compensate(*other), -1);
}

TEST_F(ExplicitEffectTest, CompensationNeedsTheSameExplicitIntent) {
    struct Case {
        std::string name;
        std::function<void(State&)> change;
    };
    const std::vector<Case> cases{
        {"shutting down", [](State& state) { state.isShuttingDown = true; }},
        {"another explicit operation", [](State& state) { state.explicitIntentAuthority->id = testing::uuidOf("77777777-7777-4777-8777-777777777777"); }},
        {"a known intent arrived", [](State& state) { state.knownIntentRevision = 4; }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        harness.changeState([](State& state) {
            state.explicitIntentAuthority = kAuthority;
            state.knownIntentRevision = 3;
            state.isShuttingDown = false;
        });
        Compensation compensation;
        perform(effectLease(), compensation, [] { return 1; });
        harness.changeState(testCase.change);
        EXPECT_EQ(compensate(*compensation), std::nullopt);
    }
    EXPECT_EQ(compensations, 0);
}

TEST_F(ExplicitEffectTest, TheGateIsReentrantAndPassesErrorsOn) {
    const int result = harness.gate->withCriticalSection([&] { return harness.gate->withCriticalSection([] { return 5; }) + 1; });
    EXPECT_EQ(result, 6);
    EXPECT_THROW(harness.gate->withCriticalSection([]() -> int { throw std::logic_error("effect failed"); }), std::logic_error);
    EXPECT_EQ(harness.gate->withCriticalSection([] { return 1; }), 1) << "released after the error";
}

TEST(ExplicitEffectGate, TracesAMainThreadWaitFrom2MsAndAnyOtherHoldFrom25Ms) {
    struct Case {
        std::string name;
        double otherThreadHold;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"main thread waits 2 ms", 0.002,
         {"event=gate.critical-section gate=explicit-effect holdMs=0.00 mainThread=true waitMs=2.00"}},
        {"main thread waits 1.9 ms", 0.0019, {}},
        {"another thread holds 25 ms", 0.025,
         {"event=gate.critical-section gate=explicit-effect holdMs=25.00 mainThread=false waitMs=0.00",
          "event=gate.critical-section gate=explicit-effect holdMs=0.00 mainThread=true waitMs=25.00"}},
        {"another thread holds 24.9 ms", 0.0249,
         {"event=gate.critical-section gate=explicit-effect holdMs=0.00 mainThread=true waitMs=24.90"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DeterministicRuntime runtime(deterministicTestOptions());
        ArbitrationHarness harness(runtime);
        auto holding = runtime.makeSemaphore();
        runtime.makeSerialQueue("test.effects")->async([&] {
            harness.gate->withCriticalSection([&] {
                holding->signal();
                runtime.sleep(testCase.otherThreadHold);
            });
        });
        holding->wait();
        harness.gate->withCriticalSection([] {});
        runtime.runUntilIdle();
        EXPECT_EQ(harness.traces("gate.critical-section"), testCase.expected);
    }
}

}  // namespace
}  // namespace corvane
