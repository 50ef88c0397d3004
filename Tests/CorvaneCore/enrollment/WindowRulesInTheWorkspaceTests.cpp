/*
 * Drives the resolver, which finds the WorkArea and layer a window rule names, and the ledger,
 * which remembers newly enrolled windows and moves them once their rule fits. Tests set rules,
 * place windows through the shared world and then ask either object what it decides. A resolver
 * query made before enrollment leaves a plan that the ledger uses to tell a placement by rule from
 * any other. Time moves when a test advances the clock, and moves to a back layer happen when the
 * runtime's queues are run.
 */
#include "CorvaneCore/enrollment/WindowRulePlacementLedger.hpp"
#include "CorvaneCore/enrollment/WindowRulePlacementResolver.hpp"
#include "CorvanePlatform/sim/SimNotificationCenter.hpp"
#include "EnrollmentTestWorld.hpp"
#include "Support/enrollment/FakeWindowRuleStore.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using testing::EnrollmentWindowSpec;
using testing::enrollmentWindow;
using testing::placementRule;

// The rule machinery of one layout manager over the test Desktops: the
// clock, the titles the windows show now, the windows the automatic update
// saw for the first time, and what it asked of the layer commands.
class WindowRuleWorkspaceTest : public ::testing::Test {
protected:
    WindowRuleWorkspaceTest() {
        // Built in the constructor body, after the default member initializers have run, so rules,
        // resolver, modelRuntime and notifications exist by then. The lambdas capture this and
        // read the fixture's flags at call time, which lets a test change followPending or
        // layerMoveFails between two calls.
        ledger = std::make_shared<WindowRulePlacementLedger>(WindowRulePlacementLedger::Collaborators{
            .windowRules = rules,
            .resolver = resolver,
            .uptime = [this] { return world.clock.uptime(); },
            .log = &world.log,
            .takeWindowRuleNewWindow = [this](const NativeWindowIdentity& identity, double) { return newWindows.erase(identity) > 0; },
            .isInitializationRecoveryWindow = [](std::int32_t, std::int64_t, const DesktopProfile&) { return false; },
            .hasPendingRuleLayerFollow = [this](const NativeWindowIdentity&, bool) { return followPending; },
            .publishWorkspaceNotice = [this](const std::string& text, const WorkArea&, const DesktopProfile&) { notices.push_back(text); },
            .layerActivationQueue = world.runtime.makeSerialQueue("corvane.layer-activation"),
            .modelRuntime = modelRuntime,
            .performLayerMove =
                [this](const WindowRulePlacementLedger::LayerMove& move) {
                    // Throws before the move is recorded, so a failed move leaves layerMoves
                    // unchanged.
                    if (layerMoveFails) throw std::runtime_error("The layer no longer exists.");
                    layerMoves.push_back(move);
                },
            .notifications = notifications,
            .layerChangeSender = this,
        });
    }

    // Registers the title under the window's number, so a test can later rename the window by
    // writing titles[number]. Two windows in one test need different numbers, or the second would
    // overwrite the title of the first.
    std::shared_ptr<ManagedWindow> window(EnrollmentWindowSpec spec) {
        auto made = enrollmentWindow(spec);
        titles[spec.number] = spec.title;
        return made;
    }
    // The automatic update sees the window for the first time and the
    // profile enrolls it.
    void enroll(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID, std::shared_ptr<DesktopLayer> layer = nullptr) {
        // Marks the identity as new before the ledger is told. The ledger's
        // takeWindowRuleNewWindow callback erases the mark and returns true once, so a later call
        // for the same identity gets false. A window without an identity is not marked.
        if (const auto identity = window->nativeWindowIdentity()) newWindows.insert(*identity);
        world.place(profile, window, workAreaID, layer);
        ledger->recordWindowRuleEnrollment(window, workAreaID, *profile);
    }
    // Creates the layer on the first call and returns the same one afterwards. The name matters,
    // because the notice text checked further down contains it.
    std::shared_ptr<DesktopLayer> backLayer() {
        if (!work) work = world.addLayer(*profile, "Work");
        return work;
    }
    // Counts lines whose event name matches in full, by requiring a space or the end of the line
    // after it. Thus "window-rule.placement.moved-once" does not also count
    // "window-rule.placement.moved-once-to-layer".
    std::size_t traced(const std::string& event) const {
        std::size_t count = 0;
        for (const auto& line : world.systemLog.traceLines()) {
            count += line.find(" trace event=" + event + " ") != std::string::npos || line.ends_with(" trace event=" + event);
        }
        return count;
    }

    // Declared first because the profile, the resolver, modelRuntime and notifications are
    // initialized from it, and destroyed last for the same reason.
    testing::EnrollmentTestWorld world;
    std::shared_ptr<DesktopProfile> profile = world.work();
    std::shared_ptr<DesktopLayer> work;
    std::shared_ptr<testing::FakeWindowRuleStore> rules = std::make_shared<testing::FakeWindowRuleStore>();
    std::map<std::uint32_t, std::optional<std::string>> titles;
    // Counts calls to the currentTitle callback. A title served from the resolver's cache leaves
    // it unchanged, which is how the tests observe caching.
    int titleReads = 0;
    // Must follow rules, whose pointer is copied here. The titles map is read through this on each
    // call, so renaming a window takes effect at the next uncached read.
    std::shared_ptr<WindowRulePlacementResolver> resolver = std::make_shared<WindowRulePlacementResolver>(WindowRulePlacementResolver::Collaborators{
        .windowRules = rules,
        .uptime = [this] { return world.clock.uptime(); },
        .currentTitle =
            [this](const ManagedWindow& window) {
                ++titleReads;
                for (const auto& [number, title] : titles) {
                    // The callback receives a window, not its number, so each registered number is
                    // turned into a tracking ID and compared.
                    if (testing::windowTrackingID(number) == window.trackingID()) return title;
                }
                // A window that was not made through window() has no title.
                return std::optional<std::string>();
            },
        .log = &world.log,
    });
    std::shared_ptr<WorkspaceModelRuntime> modelRuntime = std::make_shared<WorkspaceModelRuntime>(world.runtime, WorkspaceModelRuntime::Components{});
    std::shared_ptr<SimNotificationCenter> notifications = std::make_shared<SimNotificationCenter>(world.runtime.mainQueue());
    std::shared_ptr<WindowRulePlacementLedger> ledger;
    // Windows that still count as seen for the first time. The ledger's callback removes an entry
    // when it asks about it.
    std::unordered_set<NativeWindowIdentity> newWindows;
    bool followPending = false;
    bool layerMoveFails = false;
    std::vector<std::string> notices;
    std::vector<WindowRulePlacementLedger::LayerMove> layerMoves;
};

TEST_F(WindowRuleWorkspaceTest, TheFirstFittingRuleWinsAndAnEditedLayoutFallsThrough) {
    const auto mail = window({.title = "Draft 1"});
    WindowRule edited = placementRule("Draft", 1, std::nullopt, 5);
    // Changing one area's width makes the first rule's stored layout differ from the Desktop's, so
    // this rule is passed over although its title fits. The second rule then wins over the third,
    // giving WorkArea 2 and not 1.
    edited.placement->layout.areas[0].width = 0.6;
    rules->setRules({edited, placementRule("Draft", 2, std::nullopt, 6), placementRule("Draft", 1, std::nullopt, 7)});
    const auto target = resolver->windowRulePlacementTarget(*mail, *profile);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->workArea->id(), 2);
    EXPECT_EQ(target->layer, profile->activeLayer());
    EXPECT_EQ(resolver->windowRulePlacementDestination(*mail, *profile)->id(), 2);
    // One trace comes from the target query and one from the destination query, so asking for a
    // destination performs a match of its own.
    EXPECT_EQ(traced("window-rule.placement.matched"), 2u);

    rules->setRules({placementRule("Draft", 3, std::nullopt, 8)});
    EXPECT_FALSE(resolver->windowRulePlacementTarget(*mail, *profile)) << "WorkArea 3 is not in the layer";
    rules->setRules({placementRule("Draft", 2, std::nullopt, 9, testing::kHomeDesktop)});
    EXPECT_FALSE(resolver->windowRulePlacementTarget(*mail, *profile)) << "a rule of another Desktop";
}

TEST_F(WindowRuleWorkspaceTest, WithoutALayerIdTheFirstLayerIsTargetedEvenWhenItIsNotShown) {
    const auto mail = window({.title = "Draft"});
    const auto shown = backLayer();
    // Installs the same layers again with Work as the shown one, so the first layer is now hidden.
    profile->installLayers(profile->layers(), shown->id());
    rules->setRules({placementRule("Draft", 2)});
    const auto target = resolver->windowRulePlacementTarget(*mail, *profile);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->layer, profile->layers().front());
    // The destination is limited to the shown layer. The target exists but lies in the hidden
    // first layer, so there is no destination.
    EXPECT_EQ(resolver->windowRulePlacementDestination(*mail, *profile), nullptr);
}

TEST_F(WindowRuleWorkspaceTest, TitlesAreReadOncePerQuarterSecondAndOnlyWhenAPlacementRuleCouldApply) {
    const auto mail = window({.title = "Draft"});
    resolver->windowRulePlacementTarget(*mail, *profile);
    EXPECT_EQ(titleReads, 0) << "no placement rule for the application";

    rules->setRules({placementRule("Draft", 2)});
    resolver->windowRulePlacementTarget(*mail, *profile);
    // The title was read at 0 s, so at 0.2 s the cached one is still used. At 0.3 s it is older
    // than a quarter second and is read again. The query at 0.2 s does not renew the cache,
    // otherwise the one at 0.3 s would still hit it.
    world.clock.advance(0.2);
    resolver->windowRulePlacementTarget(*mail, *profile);
    EXPECT_EQ(titleReads, 1);
    world.clock.advance(0.1);
    resolver->windowRulePlacementTarget(*mail, *profile);
    EXPECT_EQ(titleReads, 2);

    // Without a window ID there is no native identity to use as a cache key, so both queries below
    // read the title and the count goes from 2 to 4.
    const auto unidentified = window({.number = 2, .title = "Draft", .windowID = std::nullopt});
    ASSERT_TRUE(resolver->windowRulePlacementTarget(*unidentified, *profile)) << "a window without identity can be targeted";
    resolver->windowRulePlacementTarget(*unidentified, *profile);
    EXPECT_EQ(titleReads, 4) << "but its title is not cached";
    EXPECT_FALSE(resolver->takePlannedPlacement(NativeWindowIdentity{{300, Date{1000}}, 0})) << "and no plan is recorded for it";
}

TEST_F(WindowRuleWorkspaceTest, ExcludedWindowsAreDetachedFromAnyLayerAndPendingOnesOnlyReported) {
    const auto front = window({.number = 1, .title = "Inbox", .windowID = 1001});
    const auto hidden = window({.number = 2, .title = "Inbox", .windowID = 1002});
    const auto waiting = window({.number = 3, .title = "", .windowID = 1003});
    const auto managed = window({.number = 4, .title = "Other", .windowID = 1004});
    world.place(profile, front, 1);
    world.place(profile, hidden, 2, backLayer());
    world.place(profile, waiting, 1);
    world.place(profile, managed, 2);
    // Covers the three outcomes: a window excluded by rule is detached, one with pending metadata
    // is reported but stays in place, and a manageable one appears in neither result.
    const std::map<Uuid, WindowManageability> manageability{
        {front->trackingID(), WindowManageability::unmanageable("excluded by window rule")},
        {hidden->trackingID(), WindowManageability::unmanageable("excluded by window rule")},
        {waiting->trackingID(), WindowManageability::unmanageable("window rule metadata pending")},
        {managed->trackingID(), WindowManageability::manageable()},
    };
    std::vector<AutomaticMutation> mutations;
    const auto kept = resolver->appendWindowRuleDetachments(*profile, manageability, mutations);
    EXPECT_EQ(kept, (std::set<Uuid>{front->trackingID(), hidden->trackingID(), waiting->trackingID()}));
    // The two removals are for front and hidden. The waiting window is in the returned set but
    // gets no mutation.
    EXPECT_EQ(mutations.size(), 2u);
    EXPECT_NE(std::find(mutations.begin(), mutations.end(), AutomaticMutation::removeTracked(hidden->trackingID())), mutations.end());
    const auto released = resolver->ruleReleasedPlacements();
    // The WorkArea held before the detachment is remembered by identity, also for the window in
    // the back layer, so that the window can be put back later.
    EXPECT_EQ(released.at(*front->nativeWindowIdentity()), (WindowRulePlacementResolver::ReleasedPlacement{profile->nativeSpaceID(), 1}));
    EXPECT_EQ(released.at(*hidden->nativeWindowIdentity()).workAreaID, 2);
}

TEST_F(WindowRuleWorkspaceTest, ADetachedWindowReturnsOnlyToItsDesktopAndShownLayer) {
    const auto mail = window({.title = "Inbox"});
    const NativeWindowIdentity identity = *mail->nativeWindowIdentity();
    EXPECT_EQ(resolver->windowRuleRecoveryDestination(*mail, *profile), nullptr);

    // Seeds the memory directly in place of a detachment: the window was released from WorkArea 2
    // of this Desktop.
    resolver->setRuleReleasedPlacements({{identity, {profile->nativeSpaceID(), 2}}});
    EXPECT_EQ(resolver->windowRuleRecoveryDestination(*mail, *profile)->id(), 2);
    EXPECT_EQ(resolver->windowRuleRecoveryDestination(*mail, *world.home()), nullptr) << "another Desktop";

    // Placing and then detaching makes the profile remember the back layer as the window's owner.
    // The released placement still names this Desktop and WorkArea 2, yet recovery is refused.
    world.place(profile, mail, 1, backLayer());
    profile->detachFromOwningLayer(mail);
    EXPECT_EQ(resolver->windowRuleRecoveryDestination(*mail, *profile), nullptr) << "its remembered layer is hidden";

    const auto other = window({.number = 2, .title = "Inbox", .windowID = 1002});
    resolver->setRuleReleasedPlacements({{*other->nativeWindowIdentity(), {profile->nativeSpaceID(), 9}}});
    EXPECT_EQ(resolver->windowRuleRecoveryDestination(*other, *profile), nullptr) << "the WorkArea is gone";
}

TEST_F(WindowRuleWorkspaceTest, ANewWindowIsMovedOnceAndThenBelongsToTheUser) {
    rules->setRules({placementRule("Draft", 2)});
    const auto mail = window({.title = "Untitled"});
    enroll(mail, 1);
    ASSERT_EQ(ledger->records().size(), 1u);

    // A pass without a match keeps the record, since the window may get its real title later. The
    // claim below depends on that.
    EXPECT_TRUE(ledger->windowRulePlacementMoves(*profile).empty()) << "the placeholder title matches no rule yet";
    // One second outlasts the title cache and still lies within the 3 s in which a record is
    // valid.
    world.clock.advance(1.0);
    titles[1] = "Draft 1";
    EXPECT_TRUE(ledger->claimWindowRuleTitlePass(mail->pid()));
    const auto moves = ledger->windowRulePlacementMoves(*profile);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves.at(mail->trackingID())->id(), 2);
    EXPECT_EQ(traced("window-rule.placement.moved-once"), 1u);

    // Plays the requested move and then the user's move back to WorkArea 1. The rule still fits,
    // so a record that survived would move the window again.
    world.place(profile, mail, 2);
    world.place(profile, mail, 1);
    EXPECT_TRUE(ledger->windowRulePlacementMoves(*profile).empty()) << "moved back by the user";
    EXPECT_TRUE(ledger->records().empty());
}

TEST_F(WindowRuleWorkspaceTest, OnlyRecentEnrollmentsOfNewWindowsWithAPlacementRuleAreRecorded) {
    rules->setRules({placementRule("Draft", 2)});
    const auto seenBefore = window({.number = 1, .title = "Draft", .windowID = 1001});
    // Placed without enroll(), so the identity is not in newWindows and the ledger refuses to
    // record it.
    world.place(profile, seenBefore, 1);
    ledger->recordWindowRuleEnrollment(seenBefore, 1, *profile);
    EXPECT_TRUE(ledger->records().empty()) << "not seen for the first time";

    const auto other = window({.number = 2, .bundleIdentifier = "com.example.other", .title = "Draft", .windowID = 1002});
    enroll(other, 1);
    EXPECT_TRUE(ledger->records().empty()) << "no placement rule for the application";
    // Without a record for the process, a title change has nothing to wait for and claims no pass.
    EXPECT_FALSE(ledger->claimWindowRuleTitlePass(other->pid()));

    const auto late = window({.number = 3, .title = "Draft", .windowID = 1003});
    enroll(late, 1);
    // Just past the 3 s limit. The pass returns no move although the title fits, and it also
    // removes the expired record.
    world.clock.advance(3.01);
    EXPECT_TRUE(ledger->windowRulePlacementMoves(*profile).empty()) << "enrolled more than 3 s ago";
    EXPECT_TRUE(ledger->records().empty());

    const auto elsewhere = window({.number = 4, .title = "Draft", .windowID = 1004});
    enroll(elsewhere, 1);
    auto home = world.home();
    EXPECT_TRUE(ledger->windowRulePlacementMoves(*home).empty());
    EXPECT_EQ(ledger->records().size(), 1u) << "a record of another Desktop is left alone";
}

TEST_F(WindowRuleWorkspaceTest, TitleChangesClaimAtMostOnePassPerHalfSecond) {
    rules->setRules({placementRule("Draft", 2)});
    const auto mail = window({.number = 1, .title = "Untitled", .windowID = 1001});
    const auto sibling = window({.number = 2, .title = "Draft", .windowID = 1002});
    enroll(mail, 1);
    // Fills the title cache for the sibling, so that an additional read after the claim can only
    // come from the cache having been dropped.
    resolver->windowRulePlacementTarget(*sibling, *profile);
    const int readsBefore = titleReads;

    EXPECT_TRUE(ledger->claimWindowRuleTitlePass(mail->pid()));
    resolver->windowRulePlacementTarget(*sibling, *profile);
    EXPECT_EQ(titleReads, readsBefore + 1) << "a claim makes the process's titles be read afresh";
    // Claims are tried at 0, 0.2 and 0.5 s. The second falls within half a second of the first and
    // is refused, and the third is granted.
    world.clock.advance(0.2);
    EXPECT_FALSE(ledger->claimWindowRuleTitlePass(mail->pid()));
    world.clock.advance(0.3);
    EXPECT_TRUE(ledger->claimWindowRuleTitlePass(mail->pid()));

    // Brings the time to 3.1 s, beyond the record's 3 s. The sibling's title is read first to
    // refresh the cache, so the equal counts below show that a refused claim does not drop it.
    world.clock.advance(2.6);
    resolver->windowRulePlacementTarget(*sibling, *profile);
    const int readsAfterExpiry = titleReads;
    EXPECT_FALSE(ledger->claimWindowRuleTitlePass(mail->pid())) << "the record is older than 3 s";
    resolver->windowRulePlacementTarget(*sibling, *profile);
    EXPECT_EQ(titleReads, readsAfterExpiry) << "the title cache is left alone";
}

TEST_F(WindowRuleWorkspaceTest, AWindowPlacedStraightIntoABackLayerIsAnnouncedOnce) {
    const auto layer = backLayer();
    rules->setRules({placementRule("Draft", 2, layer->id())});
    const auto mail = window({.title = "Draft"});
    // Must come before enroll(): this query records the plan that marks the placement as the
    // rule's own. The third window below skips it and gets no notice.
    ASSERT_TRUE(resolver->windowRulePlacementTarget(*mail, *profile));
    enroll(mail, 2, layer);
    EXPECT_EQ(notices, std::vector<std::string>{"Mail opened in layer \u201CWork\u201D, WorkArea 2."});
    EXPECT_TRUE(ledger->isWindowRulePlaced(*mail->nativeWindowIdentity()));
    EXPECT_TRUE(ledger->isBackLayerRulePlacement(*mail->nativeWindowIdentity()));
    EXPECT_EQ(traced("window-rule.placement.back-layer"), 1u);

    followPending = true;
    const auto followed = window({.number = 2, .title = "Draft", .windowID = 1002});
    ASSERT_TRUE(resolver->windowRulePlacementTarget(*followed, *profile));
    enroll(followed, 2, layer);
    EXPECT_EQ(notices.size(), 1u) << "no notice while the user follows the window";
    EXPECT_FALSE(ledger->isBackLayerRulePlacement(*followed->nativeWindowIdentity()));

    const auto unplanned = window({.number = 3, .title = "Draft", .windowID = 1003});
    // Cleared again so that the missing plan is the one reason left for the silence.
    followPending = false;
    enroll(unplanned, 2, layer);
    EXPECT_EQ(notices.size(), 1u) << "placed by something other than its rule";
}

TEST_F(WindowRuleWorkspaceTest, ThePlacedSetIsEmptiedWhenItHoldsMoreThan256) {
    rules->setRules({placementRule("Draft", 2)});
    std::vector<std::shared_ptr<ManagedWindow>> placed;
    // The size is checked before a window is added. The 257th finds 256 entries and joins them,
    // while the 258th finds 257, empties the set and is then added alone. The first window is
    // therefore known after step 257 and gone after step 258.
    for (std::uint32_t number = 1; number <= 258; ++number) {
        auto mail = window({.number = number, .title = "Draft", .windowID = 2000 + number});
        resolver->windowRulePlacementTarget(*mail, *profile);
        enroll(mail, 2);
        placed.push_back(mail);
        if (number == 257) {
            EXPECT_TRUE(ledger->isWindowRulePlaced(*placed.front()->nativeWindowIdentity()));
        }
    }
    EXPECT_FALSE(ledger->isWindowRulePlaced(*placed.front()->nativeWindowIdentity()));
    EXPECT_TRUE(ledger->isWindowRulePlaced(*placed.back()->nativeWindowIdentity()));
}

TEST_F(WindowRuleWorkspaceTest, ARuleTargetingABackLayerMovesTheWindowThereLater) {
    const auto layer = backLayer();
    rules->setRules({placementRule("Draft", 2, layer->id())});
    const auto focused = window({.number = 1, .title = "Untitled", .windowID = 1001});
    const auto unfocused = window({.number = 2, .title = "Untitled", .windowID = 1002});
    enroll(focused, 1);
    enroll(unfocused, 1);
    // Focus decides whether the user is taken along: the focused window's move has follows set and
    // the other's does not.
    profile->setFocusedWindowTrackingID(focused->trackingID());
    titles[1] = titles[2] = "Draft";

    EXPECT_TRUE(ledger->windowRulePlacementMoves(*profile).empty()) << "nothing moves inside the automatic update";
    EXPECT_TRUE(layerMoves.empty());
    // The layer moves were queued by the pass above and run here.
    world.runtime.runUntilIdle();
    // Sorted by tracking ID so that the checks do not depend on the order in which the queued
    // moves ran. Window 1 is expected to sort before window 2.
    std::sort(layerMoves.begin(), layerMoves.end(), [](const auto& a, const auto& b) { return a.trackingID < b.trackingID; });
    ASSERT_EQ(layerMoves.size(), 2u);
    EXPECT_EQ(layerMoves[0], (WindowRulePlacementLedger::LayerMove{focused->trackingID(), layer->id(), 2, profile->nativeSpaceID(), true}));
    EXPECT_FALSE(layerMoves[1].follows);
    EXPECT_EQ(traced("window-rule.placement.moved-once-to-layer"), 2u);
    std::size_t changes = 0;
    // Adds 1 for each matching name. Two moves give two notifications, so they are not merged into
    // one.
    for (const auto& posted : notifications->postedNotifications()) changes += posted.name == WindowRulePlacementLedger::kLayersDidChange;
    EXPECT_EQ(changes, 2u);
}

TEST_F(WindowRuleWorkspaceTest, ABackLayerMoveIsDroppedAtShutdownAndAFailureIsTraced) {
    const auto layer = backLayer();
    rules->setRules({placementRule("Draft", 2, layer->id())});
    const auto first = window({.number = 1, .title = "Draft", .windowID = 1001});
    enroll(first, 1);
    layerMoveFails = true;
    // The returned moves are ignored because a back layer move is queued instead. Its exception is
    // caught and traced, and no notification is posted for it.
    ledger->windowRulePlacementMoves(*profile);
    world.runtime.runUntilIdle();
    EXPECT_EQ(traced("window-rule.placement.move-to-layer-failed"), 1u);

    const auto second = window({.number = 2, .title = "Draft", .windowID = 1002});
    enroll(second, 1);
    ledger->windowRulePlacementMoves(*profile);
    // Shutdown begins while the second move is still queued. layerMoveFails is still set, so a
    // move that ran would raise the trace count to 2.
    modelRuntime->beginShutdown();
    world.runtime.runUntilIdle();
    EXPECT_EQ(traced("window-rule.placement.move-to-layer-failed"), 1u) << "nothing runs, nothing fails";
    EXPECT_TRUE(notifications->postedNotifications().empty());
}

}  // namespace
}  // namespace corvane
