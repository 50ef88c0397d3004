/*
 * Asks WindowRuleDecisionPolicy whether a window is managed, excluded or held as pending, while a
 * fake store supplies the rules. Time enters as a plain argument, so holds are tested by passing
 * later values instead of waiting. The policy carries state from one call to the next: remembered
 * answers for identified windows and running holds, both of which a rule edit or the size limit
 * can clear. The order of calls inside a test therefore matters. The last test uses the real file
 * store and several queues to check that a replacement of the rules is seen as one step.
 */
#include "CorvaneCore/enrollment/WindowRuleDecisionPolicy.hpp"
#include "CorvaneCore/enrollment/WindowRuleFileStore.hpp"
#include "CorvaneCore/model/ProcessInstanceIdentity.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/SimDesktopBuilder.hpp"
#include "Support/enrollment/FakeWindowRuleStore.hpp"
#include "WindowRuleExamples.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace corvane {
namespace {

using testing::dontManageRule;
using testing::kHomeDesktop;
using testing::kMailBundle;
using testing::kWorkDesktop;
using testing::placementRule;
using Decision = WindowRulePolicy::Decision;
using TitleMatch = WindowRule::TitleMatch;

// Members are built in declaration order, and each later one uses an earlier one: the desktop
// needs the runtime, the services come from the desktop, and the policy takes the store and the
// process services. Moving one above its source would hand over an object that is not built yet.
class WindowRulePolicyTest : public ::testing::Test {
protected:
    WindowRulePolicyTest() { desktop.app("Mail", kMailBundle); }

    // Reads the identity of Mail's process anew on each call, so Mail must be running. The same
    // window number after a relaunch yields a different identity even under an unchanged pid.
    NativeWindowIdentity window(std::int64_t windowID = 10) const {
        const ProcessID pid = desktop.pid("Mail");
        return NativeWindowIdentity{*ProcessInstanceIdentity::current(pid, *platform.processServices), windowID};
    }
    // Always asks about window 10 without a fallback identity. Repeated calls in a test therefore
    // hit the same remembered answer or the same hold.
    Decision decide(const std::optional<std::string>& title, double now, std::optional<std::string> desktopID = std::string(kWorkDesktop)) {
        return policy.decision(window(), kMailBundle, title, desktopID, std::nullopt, now);
    }

    DeterministicRuntime runtime{deterministicTestOptions()};
    SimDesktopBuilder desktop{runtime};
    PlatformServices platform = desktop.services();
    std::shared_ptr<testing::FakeWindowRuleStore> store = std::make_shared<testing::FakeWindowRuleStore>();
    WindowRuleDecisionPolicy policy{store, platform.processServices};
};

// One rule is switched off and the other names another application, so neither applies to Mail.
// The answer must come before anything is stored, even with a fallback identity at hand, which
// both counts confirm.
TEST_F(WindowRulePolicyTest, AnApplicationWithoutEnabledRulesIsManagedWithoutMemory) {
    WindowRule disabled = dontManageRule("Inbox");
    disabled.enabled = false;
    store->setRules({disabled, [] {
                         WindowRule other = dontManageRule("Inbox");
                         other.bundleIdentifier = "com.example.other";
                         return other;
                     }()});
    EXPECT_EQ(decide(std::nullopt, 0), Decision::manage);
    EXPECT_EQ(policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, "1:0:5", 0), Decision::manage);
    EXPECT_EQ(policy.rememberedWindowCount(), 0u);
    EXPECT_EQ(policy.provisionalWindowCount(), 0u);
}

// The hold lasts 0.35 from the first unreadable title and its end is inclusive: 0.34 is still
// pending, 0.35 is managed.
TEST_F(WindowRulePolicyTest, AMissingTitleHoldsTheWindowBriefly) {
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(decide(std::nullopt, 0), Decision::pending);
    EXPECT_EQ(decide(std::nullopt, 0.34), Decision::pending);
    EXPECT_EQ(decide(std::nullopt, 0.35), Decision::manage);
    EXPECT_EQ(policy.excludedWindowIDs(), std::set<std::int64_t>{});
}

// An empty title is treated differently from a missing one: with a placement rule for this Desktop
// the hold is 1.0 instead of 0.35, so 0.99 is still pending.
TEST_F(WindowRulePolicyTest, AnEmptyTitleWaitsLongerForAPlacementRuleOnThisDesktop) {
    store->setRules({placementRule("Draft", 1)});
    EXPECT_EQ(decide("", 0), Decision::pending);
    EXPECT_EQ(decide("", 0.99), Decision::pending);
    EXPECT_EQ(decide("", 1.0), Decision::manage);
    EXPECT_EQ(decide("Draft", 1.5), Decision::manage) << "a placement rule never excludes";

    store->setRules({placementRule("Draft", 1, std::nullopt, 2, kHomeDesktop)});
    EXPECT_EQ(decide("", 5.0), Decision::manage) << "a placement rule of another Desktop does not wait for the title";
}

// Once a title has been read, its answer replaces the hold. At time 100, long past 0.35, a missing
// title would otherwise give manage, so the exclude can come only from memory.
TEST_F(WindowRulePolicyTest, ARememberedAnswerStandsWhileTheTitleIsUnreadable) {
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(decide("Inbox", 0), Decision::exclude);
    EXPECT_EQ(decide(std::nullopt, 100), Decision::exclude);
    EXPECT_EQ(policy.excludedWindowIDs(), std::set<std::int64_t>{10});

    // Window 11 keeps its own answer. At 0.01 a window without one would be pending.
    EXPECT_EQ(policy.decision(window(11), kMailBundle, "Drafts", std::string(kWorkDesktop), std::nullopt, 0), Decision::manage);
    EXPECT_EQ(policy.decision(window(11), kMailBundle, std::nullopt, std::string(kWorkDesktop), std::nullopt, 0.01), Decision::manage)
        << "a window once managed is managed at once, without a hold";
}

TEST_F(WindowRulePolicyTest, EditingARuleOfTheApplicationForgetsTheRememberedAnswer) {
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(decide("Inbox", 0), Decision::exclude);
    WindowRule renamed = dontManageRule("Inbox");
    // The name plays no part in matching a title, yet changing it is enough to drop the answer.
    renamed.name = "Renamed";
    store->setRules({renamed});
    EXPECT_EQ(policy.excludedWindowIDs(), std::set<std::int64_t>{});
    EXPECT_EQ(decide(std::nullopt, 50), Decision::pending) << "the hold starts again from the edit";
    EXPECT_EQ(decide(std::nullopt, 50.35), Decision::manage);
}

TEST_F(WindowRulePolicyTest, DesktopScopeDecidesWithTheDesktopKey) {
    WindowRule scoped = dontManageRule("Inbox");
    scoped.desktopID = kHomeDesktop;
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(decide("Inbox", 0, std::nullopt), Decision::exclude) << "an unscoped rule excludes without a Desktop";

    store->setRules({scoped});
    EXPECT_EQ(decide("Inbox", 1, std::string(kWorkDesktop)), Decision::manage) << "scoped to another Desktop";
    // Window 10 already has an answer, so a fresh window is used. Its title matches, but without a
    // Desktop key the scoped rule cannot be decided, and the window is held for 0.35 just as for a
    // missing title.
    EXPECT_EQ(policy.decision(window(12), kMailBundle, "Inbox", std::nullopt, std::nullopt, 2.0), Decision::pending);
    EXPECT_EQ(policy.decision(window(12), kMailBundle, "Inbox", std::nullopt, std::nullopt, 2.35), Decision::manage);
}

// A hold needs a key to record its start under. With neither identity nor fallback there is none,
// so a missing title is managed at once; with "7:0:99" the usual 0.35 applies. Answers for such
// windows are not remembered, and the hold's entry is still counted after it has run out.
TEST_F(WindowRulePolicyTest, AWindowWithoutIdentityIsHeldOnlyUnderItsFallbackIdentity) {
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(policy.decision(std::nullopt, kMailBundle, "Inbox", std::nullopt, std::nullopt, 0), Decision::exclude);
    EXPECT_EQ(policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, std::nullopt, 0), Decision::manage);
    EXPECT_EQ(policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, "7:0:99", 0), Decision::pending);
    EXPECT_EQ(policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, "7:0:99", 0.35), Decision::manage);
    EXPECT_EQ(policy.rememberedWindowCount(), 0u);
    EXPECT_EQ(policy.provisionalWindowCount(), 1u);
}

// The size is tested before an update and must exceed 2048 to trigger. The memory therefore
// reaches 2049, and the next update empties it and stores its own entry, leaving 1. Window 1 was
// already remembered, which shows that an update of a known window triggers this too.
TEST_F(WindowRulePolicyTest, AFullMemoryIsEmptiedAtItsNextUpdate) {
    store->setRules({dontManageRule("Inbox")});
    for (std::int64_t id = 1; id <= 2049; ++id) policy.decision(window(id), kMailBundle, "Drafts", std::nullopt, std::nullopt, 0);
    EXPECT_EQ(policy.rememberedWindowCount(), 2049u);
    policy.decision(window(1), kMailBundle, "Drafts", std::nullopt, std::nullopt, 0);
    EXPECT_EQ(policy.rememberedWindowCount(), 1u);

    // Counts from 0 to 2048 inclusive, 2049 different fallback identities, to bring the separate
    // store of holds to the same limit.
    for (int index = 0; index <= 2048; ++index) policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, std::to_string(index), 0);
    EXPECT_EQ(policy.provisionalWindowCount(), 2049u);
    policy.decision(std::nullopt, kMailBundle, std::nullopt, std::nullopt, "0", 0);
    EXPECT_EQ(policy.provisionalWindowCount(), 1u);
}

// The window was excluded under the old process instance. The pid is reused on purpose: comparing
// pids alone would wrongly keep window 10 in the list.
TEST_F(WindowRulePolicyTest, ARelaunchUnderTheSamePidLeavesTheExcludedWindows) {
    store->setRules({dontManageRule("Inbox")});
    EXPECT_EQ(decide("Inbox", 0), Decision::exclude);
    const ProcessID pid = desktop.pid("Mail");
    desktop.world()->quitApplication(pid);
    desktop.world()->launchApplication({.pid = pid, .bundleIdentifier = kMailBundle, .name = "Mail"});
    EXPECT_EQ(policy.excludedWindowIDs(), std::set<std::int64_t>{});
}

// Decisions on other threads while the rules are replaced see the whole old
// list or the whole new one, never a mixture or a missing list.
TEST(WindowRulePolicyConcurrencyTest, DecisionsDuringAReplacementSeeTheOldOrTheNewRules) {
    forEachSeed(24, [](DeterministicRuntime& runtime, std::uint64_t) {
        RecordingSystemLog systemLog;
        const Logger log(runtime.clock(), systemLog, "desktop");
        auto store = std::make_shared<WindowRuleFileStore>(runtime, log, nullptr, std::nullopt);
        // The rules need different ids, hence 3 for the second, since the store refuses a repeated
        // id.
        store->replaceAll({dontManageRule("Inbox"), dontManageRule("Drafts", TitleMatch::equals, 3)}, false, std::nullopt);
        const WindowRuleStore::State oldState = store->state();
        WindowRule sent = dontManageRule("Sent", TitleMatch::equals, 4);
        const std::vector<WindowRule> newRules{sent};
        auto policy = std::make_shared<WindowRuleDecisionPolicy>(store, nullptr);

        std::atomic<int> unexpected{0};
        std::atomic<int> finished{0};
        std::vector<std::shared_ptr<DispatchQueue>> queues;
        for (int index = 0; index < 3; ++index) {
            auto queue = runtime.makeSerialQueue("rule-reader-" + std::to_string(index));
            queues.push_back(queue);
            // The store and policy are captured by value, so the queued work shares their
            // ownership. The counters and both rule lists are captured by reference and must
            // outlive it, which the final run until idle ensures.
            queue->async([&, store, policy] {
                for (int round = 0; round < 20; ++round) {
                    const WindowRuleStore::State state = store->state();
                    // Old contents are compared as a full state and new ones by their rules.
                    // Anything that matches neither would be a mixture.
                    if (state != oldState && state.rules != newRules) ++unexpected;
                    const Decision inbox = policy->decision(std::nullopt, kMailBundle, "Inbox", std::nullopt, std::nullopt, 0);
                    const Decision sentWindow = policy->decision(std::nullopt, kMailBundle, "Sent", std::nullopt, std::nullopt, 0);
                    // Both lists decide every title at once: nothing is ever held.
                    if (inbox == Decision::pending || sentWindow == Decision::pending) ++unexpected;
                    runtime.sleep(0.001);
                }
                ++finished;
            });
        }
        // Each reader sleeps 0.001 in each of 20 rounds, 0.02 in total, so stopping at 0.005 puts
        // the replacement among the rounds rather than before or after them.
        runtime.runUntilIdle(0.005);
        // Passing the old rules as the expected ones makes the store check that nothing else
        // replaced them meanwhile.
        store->replaceAll(newRules, false, oldState.rules);
        runtime.runUntilIdle();
        EXPECT_EQ(finished.load(), 3);
        EXPECT_EQ(unexpected.load(), 0);
        EXPECT_EQ(store->state().rules, newRules);
    });
}

}  // namespace
}  // namespace corvane
