// Which Desktop a closed window belongs to, which tracked window is exactly
// it, and whether a waiting claim's picture of the model still holds.

#include "WindowClosureFacetWorld.hpp"

#include <gtest/gtest.h>

#include "CorvaneCore/layout/WorkAreaLaunchDestination.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"

#include <limits>

namespace corvane::testing {
namespace {

using SourceProfileDeclineKind = WindowClosurePreflightDeclineReason::Kind;

// The cases alter the Space and leave the Desktop alone, one field at a time, so a wrong answer
// points at the comparison of that field.
TEST(ClosureSourceProfile, aSpaceMatchesItsDesktopByKeyAndUuidExactlyAndByDisplayIgnoringCase) {
    WindowClosureFacetWorld world;
    const DesktopProfile& desktop = *world.profile;
    struct Case {
        const char* name;
        std::function<void(NativeSpaceInfo&)> change;
        bool matches;
    };
    const std::vector<Case> cases{
        {"the Desktop's own Space", [](NativeSpaceInfo&) {}, true},
        {"display in other letter case", [](NativeSpaceInfo& space) {
             // Swaps the case of each letter and leaves digits and hyphens as they are: "Ab-1"
             // becomes "aB-1". Swapping, unlike lowering, changes an identifier with letters
             // whatever case it started in.
             for (char& c : space.displayIdentifier) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
         }, true},
        {"uuid in other letter case", [](NativeSpaceInfo& space) {
             // The same swap must break the match here. The case has meaning only while the
             // world's Space uuid contains a letter; one made of digits would come out unchanged
             // and match.
             for (char& c : space.uuid) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
         }, false},
        {"another display", [](NativeSpaceInfo& space) { space.displayIdentifier += "-2"; }, false},
        {"another Space", [](NativeSpaceInfo& space) { space.uuid = "ANOTHER-SPACE"; }, false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        NativeSpaceInfo space = world.space;
        c.change(space);
        EXPECT_EQ(LayoutManagerWindowClosure::spaceMatchesProfile(space, desktop), c.matches) << c.name;
    }
}

TEST(ClosureSourceProfile, aWindowTrackedTwiceOrCanonicallyElsewhereIsNoExactCandidate) {
    WindowClosureFacetWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    const auto identity = *world.pool(1)->nativeWindowIdentity();
    // The plain facet goes by the tracked stacks alone, so one listing is enough for it.
    EXPECT_EQ(world.facet->exactWindowClosureCandidate(identity, *world.profile), world.pool(1)) << "tracked once, no canonical check";

    // With canonical identity on, the registry must name the same window both ways.
    const auto canonical = world.makeFacet(true);
    // The stacks are unchanged, yet the answer turns to null: with canonical identity on, being
    // tracked once is necessary but not sufficient.
    EXPECT_EQ(canonical->exactWindowClosureCandidate(identity, *world.profile), nullptr) << "the registry knows nothing of it";
    // Two entries are needed: this one makes the window known under its tracking ID, the next ties
    // the native identity to that ID. The match is expected only with both in place.
    world.registry->registerNewWindow(world.pool(1), "notes", 0);
    world.registry->bindNativeIdentity(identity, world.pool(1)->trackingID(), std::nullopt, 0);
    EXPECT_EQ(canonical->exactWindowClosureCandidate(identity, *world.profile), world.pool(1)) << "bound both ways";

    // The same native window listed in a second stack is ambiguous.
    world.main().runtimeWindowRegistry()->replaceStack({recordOf(*world.pool(1), 9, identity.windowID)}, 0, {}, 2, world.main().profileID());
    // The added record has its own number 9 but carries the native window ID of window 1, and that
    // is what makes two candidates. The canonical facet gives up as well, although the registry
    // still names one window: a binding does not outweigh a second listing.
    EXPECT_EQ(world.facet->exactWindowClosureCandidate(identity, *world.profile), nullptr);
    EXPECT_EQ(canonical->exactWindowClosureCandidate(identity, *world.profile), nullptr);
}

// A reservation's baseline is asked before the visible Desktops. While its Desktop and revision
// still hold, its answer is final, even when that answer is "none"; once the revision differs, the
// baseline is passed over.
TEST(ClosureSourceProfile, aReservationBaselineWhoseVisibleTargetIsStaleYieldsNoSourceAndNoLaterRoute) {
    WindowClosureFacetWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    const auto identity = *world.pool(1)->nativeWindowIdentity();
    auto stale = world.shownTarget();
    // One generation ahead of the target actually shown, which is enough to make it stale while
    // its other fields still agree.
    stale.spaceGeneration += 1;
    WindowClosurePreflightReservation reservation = world.reserve(1);
    // Profile, revision, tracking ID and native identity all match the present state, so the stale
    // target is the one thing that can cause the refusal below.
    reservation.baseline = WindowClosureFocusBaselineSnapshot{.profileID = world.profile->nativeSpaceID(),
                                                              .profileRevision = world.profile->revision(),
                                                              .focusedTrackingID = world.pool(1)->trackingID(),
                                                              .focusedNativeIdentity = identity,
                                                              .visibleTarget = stale};
    EXPECT_FALSE(world.facet->windowClosureSourceProfile(identity, reservation, world.runtime.uptime()))
        << "the visible Desktop would have found it, but the baseline decided";

    // A baseline whose Desktop moved on falls through to the visible Desktops.
    reservation.baseline->profileRevision.sequence += 1;
    // The baseline still holds the stale target, but its revision sequence is now one off the
    // Desktop's, so the target is no longer consulted and the shown Desktop is found.
    const auto found = world.facet->windowClosureSourceProfile(identity, reservation, world.runtime.uptime());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->profile, world.profile);
    ASSERT_TRUE(found->visibleTarget);
    EXPECT_EQ(found->visibleTarget->space.key(), world.space.key());
}

TEST(ClosureSourceProfile, aWindowFoundOnTwoShownDesktopsHasNoSourceDesktop) {
    WindowClosureFacetWorld world;
    fill(world.main(), world.pool, 1, {1, 2});
    const auto identity = *world.pool(1)->nativeWindowIdentity();
    const NativeSpaceInfo second = nativeSpace(2, "SPACE-2", world.displayIdentifier);
    // The same window object now sits in a stack of both Desktops, but the second one is not shown
    // yet.
    world.other->layers().front()->runtimeWindowRegistry()->replaceStack({world.pool(1)}, 0, {}, 1, world.other->nativeSpaceID());
    // Has to run before the snapshot changes: it proves that a Desktop which tracks the window
    // without being shown does not make the source ambiguous.
    ASSERT_TRUE(world.facet->windowClosureSourceProfile(identity, std::nullopt, world.runtime.uptime())) << "shown on one display: found";

    auto snapshot = world.spaces->spaceSnapshot();
    // The second Space is added to the current ones beside the first, not in its place, so both
    // Desktops count as shown.
    snapshot.currentSpaces.push_back(second);
    snapshot.allSpaces.push_back(second);
    world.spaces->setSnapshot(snapshot);
    // If this capture failed, the last check would be looking at a single shown Desktop again, so
    // the test stops here.
    ASSERT_TRUE(world.targets->capture(*world.other, {.topology = snapshot, .expectedSpace = second})) << "the second Desktop is proven shown";

    EXPECT_FALSE(world.facet->windowClosureSourceProfile(identity, std::nullopt, world.runtime.uptime()))
        << "two Desktops claim the window: neither route decides for one";
}

TEST(ClosureSourceProfile, aWindowALaunchJustCreatedBelongsToTheLaunchDestinationWhileItIsCurrent) {
    WindowClosureFacetWorld world;
    // Window 9 is never put into a stack in this test, so no lookup among tracked windows can find
    // it.
    const auto created = *world.pool(9)->nativeWindowIdentity();
    // No shown Desktop tracks the window and the selected Space is another
    // one, so only the launch can name its Desktop.
    world.desktopTracking->activeNativeSpaceID = "elsewhere";
    world.launchArbiter->destination = WorkAreaLaunchDestination{.nativeSpaceID = world.profile->nativeSpaceID(), .workAreaID = 1};
    // The first two fields are what the launch arbiter will report, the third is the time handed
    // to the lookup, and the last is the expected result.
    struct Case {
        const char* name;
        std::optional<NativeWindowIdentity> pendingCreation;
        bool destinationIsCurrent;
        double observedAtUptime;
        bool found;
    };
    // Read once and valid throughout, as nothing in this test advances the clock.
    const double now = world.runtime.uptime();
    // A match needs both the pending window to be the one asked about and the destination to be
    // current; the third and fourth cases each break one of the two. The observation time does not
    // decide: five seconds early and not-a-number are both still found.
    const std::vector<Case> cases{
        {"the launch's pending window", created, true, now, true},
        {"observed before the clock's reading", created, true, now - 5, true},
        {"another pending window", *world.pool(8)->nativeWindowIdentity(), true, now, false},
        {"a destination no longer current", created, false, now, false},
        {"an observation time that is not a number", created, true, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& c : cases) {
        // The cases share one world, so both arbiter fields are set anew each time; otherwise a
        // case would inherit them from the one before.
        world.launchArbiter->pendingCreation = c.pendingCreation;
        world.launchArbiter->destinationIsCurrent = c.destinationIsCurrent;
        const auto found = world.facet->windowClosureSourceProfile(created, std::nullopt, c.observedAtUptime);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(found->profile, world.profile) << c.name;
            // The launch route delivers a visible target along with the Desktop, even though the
            // selected Space is another one.
            EXPECT_TRUE(found->visibleTarget) << c.name;
        }
    }
}

// The system's fallback focus after the closure, reconciled as an ordinary
// focus change from the closure's revision: its one revision step is the
// closure's own.
void recordReconciledDisplacement(WindowClosureFacetWorld& world, const WindowClosurePendingContext& context) {
    // Written straight into the coordinator's state, under its lock. The source revision is taken
    // from the context, not from the Desktop, so it names the revision before the step whether the
    // step is published before or after this call. Window 2 serves as the fallback and must have a
    // native identity.
    world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        WindowClosureFocusCoordinator::FocusDisplacement displacement{.profileID = context.profileID,
                                                                      .sourceProfileRevision = context.profileRevision,
                                                                      .previousTrackingID = context.destroyedTrackingID,
                                                                      .previousNativeIdentity = context.destroyedNativeIdentity,
                                                                      .previousWorkAreaID = context.workAreaID,
                                                                      .fallbackNativeIdentity = *world.pool(2)->nativeWindowIdentity()};
        displacement.provenance = FocusDisplacementProvenance::reconciledOrdinarily;
        // Keyed by the closed window's tracking ID; an earlier displacement of that window would
        // be replaced.
        state.displacementsByTrackingID[context.destroyedTrackingID] = displacement;
    });
}

TEST(ClosureSourceProfile, aWaitingClaimIsDeclinedForTheFirstPartOfItsPictureThatNoLongerHolds) {
    struct Case {
        const char* name;
        // Changes the world, the context, or both, after the context was taken; the gap between
        // them is what the validation has to notice.
        std::function<void(WindowClosureFacetWorld&, WindowClosurePendingContext&)> change;
        // Empty means that the context must still be accepted.
        std::optional<SourceProfileDeclineKind> declined;
    };
    const std::vector<Case> cases{
        {"everything as it was", [](auto&, auto&) {}, std::nullopt},
        {"generation moved and management paused: the generation is tested first",
         [](WindowClosureFacetWorld& world, WindowClosurePendingContext&) {
             // The operation is ended at once, so what remains is the moved generation, not a
             // running operation. Pausing as well gives two reasons to decline, and the expected
             // answer shows which is tested first.
             world.operations.endExplicitOperation(*world.operations.beginExplicitOperation());
             world.managementState->setPaused(true);
         },
         SourceProfileDeclineKind::generationChanged},
        {"management paused", [](WindowClosureFacetWorld& world, auto&) { world.managementState->setPaused(true); },
         SourceProfileDeclineKind::managementUnavailable},
        {"reservation at its deadline",
         [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // Advances by exactly the time left: with a deadline at 12 and the clock at 10, by 2.
             // The clock then stands on the deadline itself, which already counts as expired.
             context.reservation = world.reserve(1);
             world.runtime.advance(context.reservation->deadlineUptime - world.runtime.uptime());
         },
         SourceProfileDeclineKind::reservationExpired},
        {"reservation of another window", [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // The reservation is fresh, so it cannot be declined as expired. Its replaced ID no
             // longer names the one the world reserved.
             context.reservation = world.reserve(2);
             context.reservation->id = Uuid();
         },
         SourceProfileDeclineKind::reservationUnavailable},
        {"known intent moved", [](auto&, WindowClosurePendingContext& context) { context.knownIntentRevision += 1; }, SourceProfileDeclineKind::knownIntentChanged},
        {"Desktop unknown", [](auto&, WindowClosurePendingContext& context) { context.profileID = "elsewhere"; }, SourceProfileDeclineKind::activeProfileUnavailable},
        {"revision moved by another writer", [](WindowClosureFacetWorld& world, auto&) { world.profile->publishSuccessfulMutation(); },
         SourceProfileDeclineKind::activeSpaceChanged},
        {"revision stepped once by the closure's own reconciled displacement",
         [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // The recorded displacement accounts for one step from the context's revision. With
             // the context at sequence 5 and the Desktop at 6, the claim still holds.
             recordReconciledDisplacement(world, context);
             world.profile->publishSuccessfulMutation();
         },
         std::nullopt},
        {"two revision steps after the closure's own one",
         [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // The same displacement, but the Desktop goes from 5 to 7. One step is explained and
             // the other belongs to someone else, so the claim is declined.
             recordReconciledDisplacement(world, context);
             world.profile->publishSuccessfulMutation();
             world.profile->publishSuccessfulMutation();
         },
         SourceProfileDeclineKind::activeSpaceChanged},
        {"another Desktop selected", [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // The visible target is dropped so that the selected Space has to identify the active
             // Desktop.
             context.visibleTarget.reset();
             world.desktopTracking->activeNativeSpaceID = "elsewhere";
         },
         SourceProfileDeclineKind::activeSpaceChanged},
        {"window moved to WorkArea 2", [](auto&, WindowClosurePendingContext& context) { context.workAreaID = 2; }, SourceProfileDeclineKind::placementChanged},
        {"another tracked window", [](WindowClosureFacetWorld& world, WindowClosurePendingContext& context) {
             // Window 2 is tracked too, so the claim fails because the ID belongs to a different
             // window, not because it is unknown.
             context.destroyedTrackingID = world.pool(2)->trackingID();
         },
         SourceProfileDeclineKind::canonicalIdentityChanged},
        {"process relaunched", [](auto&, WindowClosurePendingContext& context) {
             // Only the launch date differs; pid and window ID stay the same. This is what a
             // reused pid looks like, and the identity must not match on the numbers alone.
             context.destroyedNativeIdentity.process.launchDate = Date{2000};
         },
         SourceProfileDeclineKind::canonicalIdentityChanged},
    };
    for (const auto& c : cases) {
        // A new world for each case, because the changes advance the clock, pause management and
        // move revisions, none of which is undone.
        WindowClosureFacetWorld world;
        fill(world.main(), world.pool, 1, {1, 2});
        // Taken before the change, while it still agrees with the world.
        auto context = world.contextOf(1);
        c.change(world, context);
        // Validation runs on the retirement runtime's queue. The call waits for it, so the
        // captured references stay valid.
        const auto answer = world.retirementRuntime->queue()->syncResult([&] { return world.facet->validateWindowClosureReadContext(context); });
        if (!c.declined) {
            // The kind of answer is asserted before it is read, since reading the other
            // alternative would throw. A failure here ends the whole test, later cases included.
            ASSERT_TRUE(std::holds_alternative<LayoutManagerWindowClosure::ReadContext>(answer)) << c.name;
            EXPECT_EQ(std::get<LayoutManagerWindowClosure::ReadContext>(answer).second, world.pool(1)) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<WindowClosurePreflightDeclineReason>(answer)) << c.name;
        // Comparing the exact reason, not just the refusal, is what pins the order of the tests
        // when more than one part has changed.
        EXPECT_EQ(std::get<WindowClosurePreflightDeclineReason>(answer).kind, *c.declined) << c.name;
    }
}

}  // namespace
}  // namespace corvane::testing
