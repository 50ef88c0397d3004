/*
 * Builds a presentation authorization in a fresh world, changes one thing and asks the layout
 * manager whether the authorization is still current. The world starts in a state where its
 * default authorizations pass, and its builder methods first record the focus that the check will
 * compare against. An authorization holds the lease, revision, generations and geometry of the
 * moment it was made, so the order is always world, authorization, change, question. Plain cases
 * go through a table runner, while tests on traces, bound checks or repeated questions drive the
 * world themselves.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "CorvaneCore/layout/LogicalWorkAreaFocusStore.hpp"
#include "CorvaneCore/layout/WindowClosureFocusBaselineSnapshot.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/focus/DesktopPresentationAuthorization.hpp"
#include "CorvaneCore/focus/DesktopPresentationScope.hpp"
#include "CorvaneCore/layout/VisibleDesktopTargetEvidence.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationClaim.hpp"
#include "CorvaneCore/focus/VisibleTargetPresentationOwner.hpp"
#include "Support/automatic/RecordingAutomaticGeometryAuthorityGate.hpp"
#include "Support/desktops/FakeConfiguredDesktopShortcutAuthority.hpp"
#include "CorvaneCore/closure/WindowClosureFocusCoordinator.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "CorvaneCore/model/ManagementStateController.hpp"
#include "Support/closure/FakeWindowClosureFocusCoordinator.hpp"
#include "Support/presentation/FakeVisibleTargetPresentationChecks.hpp"
#include "CorvaneCore/layout/DesktopPresentationCurrency.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;
using Scope = DesktopPresentationScope;
using Claim = VisibleTargetPresentationClaim;
using Owner = VisibleTargetPresentationOwner;

// The raw value 7 comes back in the expected trace text as transaction=7 and as the trace ID of
// the last test, so the three change together.
constexpr FocusTransitionID kCurrencyTransition{7};
// Differs from the capability the coordinator holds for transition 7, so an intent can name the
// right transition and still be refused.
const Uuid kCurrencyOtherCapability = Uuid::fromString("0C0C0C0C-0000-4000-8000-000000000002").value();
// No window is opened under this ID. The checks here compare the claim with the recorded baseline,
// so it is enough that both name the same tracking ID and native identity.
const Uuid kCurrencyTrackingID = Uuid::fromString("7A7A7A7A-0000-4000-8000-000000000001").value();
const NativeWindowIdentity kCurrencyFocusedWindow{{.pid = 42, .launchDate = Date{100}}, 9001};

// Desktop 1 shown on the world's display with two halves published, Desktop
// 2 behind it; the Space and geometry generations are 3 and 4.
struct CurrencyWorld : LayoutWorld {
    // The layout is published before any authorization exists, so authorizations made later hold a
    // revision that includes the two halves. The generations set here must equal the literal 3 and
    // 4 in target() and logicalWorkArea(); if one side changes alone, authorizations start out
    // stale.
    CurrencyWorld() {
        layout(testing::halves());
        profile->publishSuccessfulMutation();
        // The hidden Space is listed among all Spaces but not among the shown ones, so a test can
        // bring it forward or save a mode for it without adding a Desktop.
        spaces->setSnapshot({.allSpaces = {space, hidden}, .currentSpaces = {space}, .selectedSpace = space});
        desktopShortcutAuthority->currentGeneration = 3;
        geometryGate.generation = 4;
        makeFocusTransitionCurrent(kCurrencyTransition.rawValue);
        // Read only after the transition has been made current, because the authority found for it
        // is dereferenced at once.
        capability = focusTransitions.coordinator().presentationAuthority(kCurrencyTransition)->capabilityID;
    }
    // The presentation capability of the current transition.
    Uuid capability;

    std::string key() const { return space.key(); }
    // Asks the store anew on every call, so a lease taken after a management change may differ
    // from one held in an earlier authorization. Both dereferences need a value: call it only
    // while the Space has a management key and the store grants a lease.
    DesktopManagementLease lease() const { return *managementStore->acquireManagedLease(*space.desktopManagementKey()); }
    DisplayGeometry displayGeometry() const { return *geometry->geometry(displayIdentifier); }
    // Topology, geometry and lease are read live, but the generations are the constants 3 and 4.
    // Evidence made after a test has advanced a generation would still carry the old numbers.
    VisibleDesktopTargetEvidence target() const {
        const auto snapshot = spaces->spaceSnapshot();
        return {space, snapshot.allSpaces, snapshot.currentSpaces, displayGeometry(), 3, 4, lease()};
    }
    // Key and lease are those of the shown Desktop at the time of the call. The last member stays
    // null here; the bound check is tested on the authorization from activeDesktop(), which the
    // manager makes itself.
    DesktopPresentationAuthorization authorization(Scope scope) const { return {key(), lease(), std::move(scope), nullptr}; }

    // Records the logical focus on WorkArea 1 and authorizes its overlay.
    DesktopPresentationAuthorization logicalWorkArea() {
        // One value goes both into the store and into the scope, so the two agree until a test
        // moves or clears the stored focus. The call also has a side effect that the active
        // Desktop test uses: recording a logical focus stales an active Desktop authorization.
        const LogicalWorkAreaFocus focus{key(), displayIdentifier, 1, 3, 4, 42, "com.example.mail"};
        logicalFocus->set(focus);
        return authorization(Scope::VisibleLogicalWorkArea{focus, displayGeometry()});
    }
    // Takes the revision and the capability member as they are now. A case that changes either and
    // wants the new value in the intent has to build the intent again and assign it. WorkArea 2 is
    // the second of the two published halves.
    DesktopPresentationAuthorization workAreaIntent(std::int64_t workAreaID = 2) const {
        return authorization(Scope::VisibleWorkAreaIntent{{target(), {kCurrencyTransition, capability}, profile->revision(), workAreaID}});
    }
    // Records the accepted focus the claim names and authorizes presenting it.
    DesktopPresentationAuthorization acceptedFocus(Claim claim, Owner owner) {
        // The baseline is written under the coordinator's lock and at the current profile
        // revision, the same revision the authorization below records. A later publish therefore
        // separates the profile from both.
        closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
            // A cleared focus is kept per profile key, a focused window in the single
            // focusBaseline. Writing the wrong one would leave the claim without a baseline to
            // match.
            if (claim.as<Claim::AcceptedFocusClear>()) {
                state.acceptedFocusClearBaselinesByProfileID[key()] = {key(), profile->revision()};
            } else {
                // Repeats the tracking ID, window identity and WorkArea 2 that focusedWindow()
                // puts in its claim. A focused-window claim naming other values would not match
                // this baseline.
                state.focusBaseline = WindowClosureFocusBaselineSnapshot{key(), profile->revision(), kCurrencyTrackingID, kCurrencyFocusedWindow, 2};
            }
        });
        // The claim is moved only here, after the locked block above has finished reading it by
        // reference.
        return authorization(Scope::VisibleAcceptedFocus{{uuids.makeUuid(), target(), profile->revision(), std::move(claim), std::move(owner),
                                                          uuids.makeUuid()}});
    }
    // The WorkArea in the claim must stay 2, like the one in the baseline acceptedFocus() records.
    // Pass a logical launch as owner where a refusal should leave a trace.
    DesktopPresentationAuthorization focusedWindow(Owner owner = Owner::AcceptedFocus{0, 0}) {
        return acceptedFocus(Claim::FocusedWindow{kCurrencyTrackingID, kCurrencyFocusedWindow, 2}, std::move(owner));
    }
    // value() throws when the manager refuses, so call this only while the Desktop is shown and
    // managed and nothing is paused. Tests that expect a refusal ask presentationCurrency()
    // directly.
    DesktopPresentationAuthorization activeDesktop() { return manager->presentationCurrency().activeDesktopPresentationAuthorization().value(); }

    // Replaces only the shown Spaces. The selected Space stays the world's own, so a refusal after
    // this call comes from what is shown and not from the selection.
    void showTopology(std::vector<NativeSpaceInfo> currentSpaces) {
        spaces->setSnapshot({.allSpaces = {space, hidden}, .currentSpaces = std::move(currentSpaces), .selectedSpace = space});
    }

    NativeSpaceInfo hidden = testing::nativeSpace(2, "SPACE-2", displayIdentifier);
};

// Names transition 7, the one the constructor made current. With this owner a refused
// focused-window authorization writes a trace, which the stage test relies on.
Owner currencyLogicalLaunch() {
    return Owner::LogicalLaunch{kCurrencyTransition, Uuid::fromString("CCCCCCCC-0000-4000-8000-000000000001").value(),
                                Uuid::fromString("CCCCCCCC-0000-4000-8000-000000000002").value(),
                                Uuid::fromString("CCCCCCCC-0000-4000-8000-000000000003").value()};
}

// Gives the whole trace line, so comparing with it also checks field order and the transaction
// number, not just the stage.
std::string currencyRejection(const std::string& stage) {
    return "event=focus.presentation.logical-authority-rejected transaction=7 validationStage=" + stage;
}

// A change to the world or to the authorization, and whether the
// authorization stays current after it.
struct CurrencyCase {
    const char* name;
    // Takes the authorization by reference, because some cases edit its key or lease, or replace
    // it with one made after the world changed.
    std::function<void(CurrencyWorld&, DesktopPresentationAuthorization&)> change;
    bool staysCurrent;
};

// Each case in a fresh world: makes the authorization, changes, asks.
void expectCurrency(const std::vector<CurrencyCase>& cases, const std::function<DesktopPresentationAuthorization(CurrencyWorld&)>& make) {
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new world for every case keeps one case's pause, topology or revision from reaching
        // the next.
        CurrencyWorld world;
        auto authorization = make(world);
        testCase.change(world, authorization);
        EXPECT_EQ(world.manager->isCurrent(authorization), testCase.staysCurrent);
    }
}

// Runs all five authorizations against all three pauses. Asking before, during and after shows
// that the answer is worked out afresh each time: a refusal during a pause is not remembered once
// the pause is lifted.
TEST(PresentationCurrency, APauseStalesEveryAuthorizationAndLiftingItRestoresIt) {
    const struct Authorization {
        const char* name;
        std::function<DesktopPresentationAuthorization(CurrencyWorld&)> make;
    } authorizations[] = {
        {"the active Desktop", [](CurrencyWorld& w) { return w.activeDesktop(); }},
        {"a visible logical WorkArea", [](CurrencyWorld& w) { return w.logicalWorkArea(); }},
        {"a WorkArea intent", [](CurrencyWorld& w) { return w.workAreaIntent(); }},
        {"a focused window", [](CurrencyWorld& w) { return w.focusedWindow(); }},
        {"a cleared focus", [](CurrencyWorld& w) { return w.acceptedFocus(Claim::AcceptedFocusClear{2}, Owner::AcceptedFocus{0, 0}); }},
    };
    const struct Pause {
        const char* name;
        std::function<void(CurrencyWorld&)> pause;
        // Left null for a pause that cannot be undone. A safety pause is lifted by passing nullopt
        // under the same key that set it.
        std::function<void(CurrencyWorld&)> lift;
    } pauses[] = {
        {"the user's pause", [](CurrencyWorld& w) { w.managementState->setPaused(true); },
         [](CurrencyWorld& w) { w.managementState->setPaused(false); }},
        {"a safety pause", [](CurrencyWorld& w) { w.managementState->setSafetyPause("layouts", "Layouts unreadable."); },
         [](CurrencyWorld& w) { w.managementState->setSafetyPause("layouts", std::nullopt); }},
        {"shutting down", [](CurrencyWorld& w) { w.modelRuntime->beginShutdown(); }, nullptr},
    };
    for (const auto& made : authorizations) {
        for (const auto& pause : pauses) {
            SCOPED_TRACE(std::string(made.name) + " under " + pause.name);
            CurrencyWorld world;
            const auto authorization = made.make(world);
            EXPECT_TRUE(world.manager->isCurrent(authorization));
            pause.pause(world);
            EXPECT_FALSE(world.manager->isCurrent(authorization));
            // Shutting down has no lift, so that combination ends with the authorization still
            // stale.
            if (!pause.lift) continue;
            pause.lift(world);
            EXPECT_TRUE(world.manager->isCurrent(authorization));
        }
    }
}

// This scope is bound to the lease and to the absence of a logical focus, not to the Space
// generation: going from 3 to 9 leaves it current. Saving a mode for the hidden Desktop stales it
// all the same, although that is not the Desktop it authorizes.
TEST(PresentationCurrency, TheActiveDesktopGoesStaleWithALogicalFocusAnotherDesktopOrAnySavedManagementChange) {
    const std::vector<CurrencyCase> cases = {
        {"nothing changes", [](CurrencyWorld&, auto&) {}, true},
        {"the generations advance", [](CurrencyWorld& w, auto&) { w.desktopShortcutAuthority->currentGeneration = 9; }, true},
        {"a logical WorkArea focus", [](CurrencyWorld& w, auto&) { w.logicalWorkArea(); }, false},
        {"another Desktop is shown", [](CurrencyWorld& w, auto&) { w.spaces->show(w.hidden); }, false},
        {"no Space is selected", [](CurrencyWorld& w, auto&) { w.spaces->setSnapshot({}); }, false},
        {"another Desktop's mode is saved",
         [](CurrencyWorld& w, auto&) { w.managementStore->setMode(DesktopManagementMode::managed, *w.hidden.desktopManagementKey()); }, false},
        {"the Desktop waits for reconciliation",
         [](CurrencyWorld& w, auto&) { w.managementStore->markPendingReconciliation(*w.space.desktopManagementKey()); }, false},
    };
    expectCurrency(cases, [](CurrencyWorld& w) { return w.activeDesktop(); });
}

// Here the manager must decline to make an authorization at all, unlike the tests where an
// existing one goes stale. The last part checks what a granted one contains.
TEST(PresentationCurrency, TheActiveDesktopIsAuthorizedOnlyWhereManagementIsAvailable) {
    const struct Case {
        const char* name;
        std::function<void(CurrencyWorld&)> arrange;
    } cases[] = {
        {"paused", [](CurrencyWorld& w) { w.managementState->setPaused(true); }},
        {"unmanaged", [](CurrencyWorld& w) { w.managementStore->setMode(DesktopManagementMode::unmanaged, *w.space.desktopManagementKey()); }},
        {"no Space", [](CurrencyWorld& w) { w.spaces->setSnapshot({}); }},
        {"a full-screen Space",
         [](CurrencyWorld& w) {
             // An ordinary Space on the same display whose kind alone is changed, so the refusal
             // rests on the full-screen kind and not on another display.
             auto fullScreen = testing::nativeSpace(5, "FS", w.displayIdentifier);
             fullScreen.kind = NativeSpaceKind::fullScreen();
             w.spaces->show(fullScreen);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CurrencyWorld world;
        // Arranged before the first request, so no authorization from the available state exists.
        testCase.arrange(world);
        EXPECT_FALSE(world.manager->presentationCurrency().activeDesktopPresentationAuthorization());
    }

    CurrencyWorld world;
    const auto authorization = world.activeDesktop();
    EXPECT_EQ(authorization.nativeSpaceID, *world.space.desktopManagementKey());
    EXPECT_EQ(authorization.desktopManagementLease, world.lease());
    EXPECT_EQ(authorization.scope, Scope(Scope::ActiveDesktop{}));
}

TEST(PresentationCurrency, TheBoundCheckFollowsTheManagerAndAnswersFalseOnceItIsReleased) {
    CurrencyWorld world;
    const auto authorization = world.activeDesktop();
    // Held separately from the world, because it is asked again after the manager has been
    // released.
    const auto authority = authorization.supersessionAuthority;
    ASSERT_TRUE(authority);
    EXPECT_FALSE(authority->supersessionWasObserved());
    EXPECT_TRUE(authority->authorizationIsCurrent());
    // The check answers for the present moment: false under the pause and true again after it,
    // through the same authority object.
    world.managementState->setPaused(true);
    EXPECT_FALSE(authority->authorizationIsCurrent());
    world.managementState->setPaused(false);
    EXPECT_TRUE(authority->authorizationIsCurrent());
    // Two requests in an unchanged world still get authorities with different IDs, so an ID
    // belongs to one authorization and not to the Desktop.
    EXPECT_NE(world.activeDesktop().supersessionAuthority->id(), authority->id());

    // The authority outlives the manager here. It has to answer false then, since nothing is left
    // that could confirm the authorization.
    world.manager.reset();
    EXPECT_FALSE(authority->authorizationIsCurrent());
}

// This scope compares the stored focus, both generations, the display geometry and the lease with
// what it recorded, and needs one match among the shown Spaces. Unlike an active Desktop
// authorization, it goes stale when the Space generation moves from 3 to 5.
TEST(PresentationCurrency, AVisibleLogicalWorkAreaNeedsItsFocusGenerationsDisplayLeaseAndExactlyOneShownSpace) {
    const std::vector<CurrencyCase> cases = {
        {"nothing changes", [](CurrencyWorld&, auto&) {}, true},
        {"the selected Space alone changes",
         [](CurrencyWorld& w, auto&) {
             auto snapshot = w.spaces->spaceSnapshot();
             // The world's Space is still among the shown ones; only the selection moves to the
             // hidden one. The scope looks for its Space among the shown Spaces, so it stays
             // current.
             snapshot.selectedSpace = w.hidden;
             w.spaces->setSnapshot(snapshot);
         },
         true},
        {"the shown Space's display differs only in letter case",
         [](CurrencyWorld& w, auto&) {
             auto shown = w.space;
             // The cast to unsigned char is needed because std::tolower is undefined for negative
             // values other than EOF, which a plain char may hold.
             for (auto& c : shown.displayIdentifier) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             w.showTopology({shown});
         },
         true},
        {"the visible frame is one point shorter",
         [](CurrencyWorld& w, auto&) {
             auto changed = w.displayGeometry();
             // Even one point counts, because the overlay was authorized for the exact visible
             // frame recorded in the scope.
             changed.appKitVisibleFrame.size.height -= 1;
             w.geometry->fixed = changed;
         },
         false},
        {"the display is gone", [](CurrencyWorld& w, auto&) { w.geometry->unavailable = true; }, false},
        {"the logical focus moved",
         [](CurrencyWorld& w, auto&) {
             // Changes a copy and stores it back, so the stored focus differs from the scope in
             // the WorkArea alone: 2 against 1.
             auto focus = *w.logicalFocus->focus();
             focus.workAreaID = 2;
             w.logicalFocus->set(focus);
         },
         false},
        {"the logical focus was cleared", [](CurrencyWorld& w, auto&) { w.logicalFocus->clear(); }, false},
        {"the Space generation advanced", [](CurrencyWorld& w, auto&) { w.desktopShortcutAuthority->currentGeneration = 5; }, false},
        {"the geometry generation advanced", [](CurrencyWorld& w, auto&) { w.geometryGate.generation = 5; }, false},
        {"a saved management change",
         [](CurrencyWorld& w, auto&) { w.managementStore->setMode(DesktopManagementMode::managed, *w.hidden.desktopManagementKey()); }, false},
        {"two shown Spaces carry the key on that display (ambiguous)",
         [](CurrencyWorld& w, auto&) {
             auto twin = w.space;
             // The twin has the same key and display but another Space number. With two candidates
             // the check cannot tell which one was meant, so it refuses instead of taking the
             // first.
             twin.id64 = 99;
             w.showTopology({w.space, twin});
         },
         false},
        {"no shown Space matches", [](CurrencyWorld& w, auto&) { w.showTopology({w.hidden}); }, false},
    };
    expectCurrency(cases, [](CurrencyWorld& w) { return w.logicalWorkArea(); });

    CurrencyWorld world;
    auto forAnotherDesktop = world.logicalWorkArea();
    // The scope's focus still names the shown Desktop while the authorization names the hidden
    // one, so the two parts contradict each other.
    forAnotherDesktop.nativeSpaceID = world.hidden.key();
    EXPECT_FALSE(world.manager->isCurrent(forAnotherDesktop));
}

// Covers both the outer key and lease and what the intent records inside: transition, capability,
// revision and WorkArea. The checks on the shown target are answered by the fake, which is how one
// case withdraws the target without touching the Spaces.
TEST(PresentationCurrency, AWorkAreaIntentNeedsItsTargetTransitionRevisionAndAWorkAreaOfTheActiveLayer) {
    const std::vector<CurrencyCase> cases = {
        {"nothing changes", [](CurrencyWorld&, auto&) {}, true},
        {"a WorkArea of a newly published layout",
         [](CurrencyWorld& w, DesktopPresentationAuthorization& a) {
             // WorkArea 3 does not exist in the two halves. The intent is built after the publish
             // so that it holds the new revision; built before, it would be refused as stale.
             w.layout(testing::columns());
             w.profile->publishSuccessfulMutation();
             a = w.workAreaIntent(3);
         },
         true},
        {"a WorkArea missing from the active layer", [](CurrencyWorld& w, auto& a) { a = w.workAreaIntent(9); }, false},
        {"a stale profile revision", [](CurrencyWorld& w, auto&) { w.profile->publishSuccessfulMutation(); }, false},
        {"the profile stepped back from the authority's revision in a rollback",
         [](CurrencyWorld& w, DesktopPresentationAuthorization& a) {
             const auto before = w.profile->revision();
             w.profile->publishSuccessfulMutation();
             a = w.workAreaIntent();
             // The intent holds the revision after the publish, and the profile now returns to the
             // one before it. The revisions must be equal: a profile older than the authority is
             // refused just like a newer one.
             w.profile->restoreUnpublishedRevision(before);
         },
         false},
        {"the target is no longer shown", [](CurrencyWorld& w, auto&) { w.presentationChecks->setAnswers({.targetIsCurrent = false}); }, false},
        {"another transition is current",
         [](CurrencyWorld& w, auto&) {
             w.makeFocusTransitionCurrent(8);
         },
         false},
        {"the transition's capability differs",
         [](CurrencyWorld& w, auto& a) {
             // Only the world's copy changes. The coordinator keeps its own capability for
             // transition 7, so the new intent has the right transition ID and the wrong
             // capability.
             w.capability = kCurrencyOtherCapability;
             a = w.workAreaIntent();
         },
         false},
        {"no transition is current",
         [](CurrencyWorld& w, auto&) { w.endCurrentFocusTransition(); },
         false},
        {"another Desktop's key", [](CurrencyWorld& w, auto& a) { a.nativeSpaceID = w.hidden.key(); }, false},
        {"another lease", [](CurrencyWorld&, auto& a) { a.desktopManagementLease.generation += 1; }, false},
    };
    expectCurrency(cases, [](CurrencyWorld& w) { return w.workAreaIntent(); });
}

// The trace names the stage that refused: visible target, owner, accepted baseline or physical
// focus. A wrong outer key or lease is reported as "visible-target" too.
TEST(PresentationCurrency, ALogicalLaunchRefusedAtEachStageTracesThatStageOnce) {
    const struct Case {
        const char* name;
        std::function<void(CurrencyWorld&, DesktopPresentationAuthorization&)> change;
        // The expected value of validationStage. For example, a baseline moved to WorkArea 1 while
        // the claim says 2 gives "accepted-baseline".
        std::string stage;
    } cases[] = {
        {"another Desktop's key", [](CurrencyWorld& w, auto& a) { a.nativeSpaceID = w.hidden.key(); }, "visible-target"},
        {"another lease", [](CurrencyWorld&, auto& a) { a.desktopManagementLease.generation += 1; }, "visible-target"},
        {"the target is no longer shown", [](CurrencyWorld& w, auto&) { w.presentationChecks->setAnswers({.targetIsCurrent = false}); },
         "visible-target"},
        {"the owner is no longer current", [](CurrencyWorld& w, auto&) { w.presentationChecks->setAnswers({.ownerIsCurrent = false}); }, "owner"},
        {"no accepted baseline",
         [](CurrencyWorld& w, auto&) { w.closure.state().withLock([](WindowClosureFocusCoordinator::State& s) { s.focusBaseline.reset(); }); },
         "accepted-baseline"},
        {"the baseline is in another WorkArea",
         [](CurrencyWorld& w, auto&) { w.closure.state().withLock([](WindowClosureFocusCoordinator::State& s) { s.focusBaseline->workAreaID = 1; }); },
         "accepted-baseline"},
        {"the closure coordinator shuts down",
         [](CurrencyWorld& w, auto&) { w.closure.state().withLock([](WindowClosureFocusCoordinator::State& s) { s.isShuttingDown = true; }); },
         "accepted-baseline"},
        {"the system focus moved", [](CurrencyWorld& w, auto&) { w.presentationChecks->setAnswers({.physicalFocusIsCurrent = false}); },
         "physical-focus"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CurrencyWorld world;
        auto authorization = world.focusedWindow(currencyLogicalLaunch());
        // Passing first, without a trace, shows that the line found below comes from the change
        // and not from the setup.
        EXPECT_TRUE(world.manager->isCurrent(authorization));
        EXPECT_TRUE(world.traces("focus.presentation.logical-authority-rejected").empty());
        testCase.change(world, authorization);

        EXPECT_FALSE(world.manager->isCurrent(authorization));
        // Only one refused check has run, so the whole list must be this one line. Another
        // isCurrent() call before this point could add a second.
        EXPECT_EQ(world.traces("focus.presentation.logical-authority-rejected"), (std::vector<std::string>{currencyRejection(testCase.stage)}));
        const auto desktopLines = world.systemLog.messages("desktop");
        // The system log's desktop category must carry the refusal once as well, so it is counted
        // apart from the traces.
        EXPECT_EQ(std::count_if(desktopLines.begin(), desktopLines.end(),
                                [](const std::string& line) { return line.find("logical-authority-rejected") != std::string::npos; }),
                  1);
    }
}

TEST(PresentationCurrency, OtherOwnersAndAClearedFocusAreRefusedWithoutATrace) {
    CurrencyWorld world;
    // Owned by a focus transition and not by a logical launch, so the refusal by its owner must
    // stay silent.
    const auto transitionOwned = world.focusedWindow(Owner::FocusTransition{kCurrencyTransition});
    world.presentationChecks->setAnswers({.ownerIsCurrent = false});
    EXPECT_FALSE(world.manager->isCurrent(transitionOwned));
    // Puts the default answers back; otherwise the cleared focus below would be refused for its
    // owner as well.
    world.presentationChecks->setAnswers({});

    const auto cleared = world.acceptedFocus(Claim::AcceptedFocusClear{2}, currencyLogicalLaunch());
    EXPECT_TRUE(world.manager->isCurrent(cleared));
    world.profile->publishSuccessfulMutation();
    world.closure.state().withLock([&](WindowClosureFocusCoordinator::State& state) {
        // Moves the baseline along with the profile, so those two agree again. Only the revision
        // recorded in the authorization is behind, and that alone makes it stale.
        state.acceptedFocusClearBaselinesByProfileID[world.key()].profileRevision = world.profile->revision();
    });
    EXPECT_FALSE(world.manager->isCurrent(cleared)) << "cleared at a later revision";
    // A cleared focus asks no physical focus.
    const auto calls = world.presentationChecks->calls();
    // The list covers every check in this world. The transition-owned window was refused at its
    // owner, so it did not reach the physical focus check either.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "physicalVisibleAcceptedFocusIsCurrent"), 0);

    // The cleared focus is owned by a logical launch, yet its refusal leaves no trace, so that
    // owner alone is not enough to cause one.
    EXPECT_TRUE(world.traces("focus.presentation.logical-authority-rejected").empty());
}

// The ID is the raw value of the transition in force, 7 here. Once that transition ends the answer
// is empty, not the last known number.
TEST(PresentationCurrency, TheTraceIDIsTheCurrentFocusTransitionsOnly) {
    CurrencyWorld world;
    EXPECT_EQ(world.manager->presentationCurrency().currentFocusTransitionTraceID(), std::optional<std::uint64_t>(7));
    world.endCurrentFocusTransition();
    EXPECT_EQ(world.manager->presentationCurrency().currentFocusTransitionTraceID(), std::nullopt);
}

}  // namespace
}  // namespace corvane
