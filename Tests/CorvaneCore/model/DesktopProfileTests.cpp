/*
 * Exercises DesktopProfile as the owner of an ordered list of layers with one of them active,
 * together with its revision, focus history and remembered layers. Tests that need several layers
 * build them with makeLayer and then call installLayers, because a made layer is not part of the
 * profile until it is installed. Windows are compared by the small numbers their tracking ids are
 * built from. Other tests take the RememberedLayerLedger by itself, the texts of
 * DesktopProfileError, and broken preconditions that end the process.
 */
#include "CorvaneCore/model/DesktopProfile.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

TEST(DesktopProfile, ANewProfileHasOneActiveMainLayerAndRevisionZero) {
    const auto profile = makeProfile("42");
    ASSERT_EQ(profile->layers().size(), 1u);
    const auto& main = profile->layers().front();
    EXPECT_EQ(main->id(), DesktopLayer::mainLayerID("42"));
    EXPECT_EQ(main->name(), "Main");
    EXPECT_TRUE(main->isMain());
    EXPECT_EQ(main->profileID(), "42");
    EXPECT_EQ(profile->activeLayer(), main);
    EXPECT_EQ(profile->layersActiveFirst(), profile->layers());
    EXPECT_EQ(profile->revision().sequence, 0u);
    EXPECT_FALSE(profile->isInitialized());
    EXPECT_EQ(profile->focusedWindowTrackingID(), std::nullopt);
    EXPECT_EQ(profile->workAreas().size(), 1u);

    // The Main id comes from the profile key, so a second profile under "42" gets the same one.
    // The incarnation differs, which keeps sequence 0 of one profile from being taken for sequence
    // 0 of the other.
    const auto sameKey = makeProfile("42", 8);
    EXPECT_EQ(sameKey->activeLayerID(), profile->activeLayerID());
    EXPECT_NE(sameKey->revision().incarnation, profile->revision().incarnation);
}

TEST(DesktopProfile, RevisionDiagnosticValueIsIncarnationColonSequence) {
    const Uuid incarnation = trackingIDNumber(5);
    EXPECT_EQ((WorkspaceProfileRevision{incarnation, 17}).diagnosticValue(), incarnation.uuidString() + ":17");
}

TEST(DesktopProfile, PublishingAdvancesTheSequenceAndStepsBackOnce) {
    const auto profile = makeProfile();
    int published = 0;
    profile->setOnPublishedMutation([&published] { ++published; });
    WorkspaceProfileRevision atTwo;
    for (int step = 0; step < 3; ++step) {
        // Two publications have run when step is 2, so atTwo holds sequence 2 and the third
        // publication leaves the profile exactly one ahead of it.
        if (step == 2) atTwo = profile->revision();
        profile->publishSuccessfulMutation();
    }
    EXPECT_EQ(profile->revision().sequence, 3u);
    EXPECT_EQ(published, 3);

    profile->restoreUnpublishedRevision(atTwo);
    EXPECT_EQ(profile->revision(), atTwo);
    profile->restoreUnpublishedRevision(atTwo);  // already there: nothing changes
    EXPECT_EQ(profile->revision(), atTwo);
    // Stepping back is not a publication and must not notify, so the callback count stays at 3.
    EXPECT_EQ(published, 3);
}

TEST(DesktopProfile, PublishingWrapsTheSequenceAround) {
    const auto profile = makeProfile();
    // Only the sequence moves to its largest value; the incarnation is kept. One more publication
    // overflows the unsigned 64-bit counter to 0, which is accepted.
    profile->setRevision({profile->revision().incarnation, UINT64_MAX});
    profile->publishSuccessfulMutation();
    EXPECT_EQ(profile->revision().sequence, 0u);
}

TEST(DesktopProfileDeathTest, SteppingBackOverTwoPublicationsStopsTheProcess) {
    const auto profile = makeProfile();
    // The comma operator publishes first and reads the revision afterwards, so atOne holds
    // sequence 1. The two publications below lead to 3, and going from 3 back to 1 is one step
    // more than restoreUnpublishedRevision allows.
    const auto atOne = (profile->publishSuccessfulMutation(), profile->revision());
    profile->publishSuccessfulMutation();
    profile->publishSuccessfulMutation();
    EXPECT_DEATH(profile->restoreUnpublishedRevision(atOne), "step back");
}

TEST(DesktopProfile, ValidatorFollowsPublicationAndStepBackAndFailsOnceTheProfileIsGone) {
    auto profile = makeProfile();
    for (int step = 0; step < 4; ++step) profile->publishSuccessfulMutation();
    const auto atFour = profile->revision();
    // The validator is bound to the revision at the time of this call, sequence 4. It turns false
    // at 5 and true again after the step back to 4.
    const auto validator = profile->currentRevisionValidator();
    EXPECT_TRUE(validator());
    profile->publishSuccessfulMutation();
    EXPECT_FALSE(validator());
    profile->restoreUnpublishedRevision(atFour);
    EXPECT_TRUE(validator());

    // The validator may not keep the profile alive: with an owning reference the revision would
    // still match and it would return true.
    profile.reset();
    EXPECT_FALSE(validator());
}

TEST(DesktopProfile, FocusOrderKeepsTheMostRecentDistinctWindows) {
    const auto profile = makeProfile();
    // The newest focus goes to the front, and focusing a window again moves it there without a
    // second entry: 1, 2, 1 gives {1, 2}. Clearing the focus with nullopt leaves this history
    // alone.
    for (std::uint32_t number : {1, 2, 1}) profile->setFocusedWindowTrackingID(trackingIDNumber(number));
    profile->setFocusedWindowTrackingID(std::nullopt);
    EXPECT_EQ(numbersOf(profile->recentWindowFocus()), (Numbers{1, 2}));

    // These are 201 distinct windows on top of the two already recorded. The list holds 200, so
    // 300 down to 101 stay while 100, 1 and 2 drop off the old end.
    for (std::uint32_t number = 100; number <= 300; ++number) profile->setFocusedWindowTrackingID(trackingIDNumber(number));
    ASSERT_EQ(profile->recentWindowFocus().size(), 200u);
    EXPECT_EQ(numberOf(profile->recentWindowFocus().front()), 300u);
    EXPECT_EQ(numberOf(profile->recentWindowFocus().back()), 101u);
}

NativeWindowIdentity identityNumber(std::int64_t number) { return {ProcessInstanceIdentity{100, Date{1000}}, number}; }

TEST(RememberedLayerLedger, KeepsTheLatest512RecordsInRecordingOrder) {
    RememberedLayerLedger ledger;
    // The 513th record exceeds the limit by one and pushes out the oldest, number 1. It must leave
    // both layerIDs and order, or the two would no longer describe the same windows.
    for (std::int64_t number = 1; number <= 513; ++number) ledger.record(trackingIDNumber(1), identityNumber(number));
    EXPECT_EQ(ledger.layerIDs.size(), 512u);
    EXPECT_EQ(ledger.order.size(), 512u);
    EXPECT_FALSE(ledger.layerIDs.contains(identityNumber(1)));
    EXPECT_EQ(ledger.order.front(), identityNumber(2));

    // Recording a known window replaces its layer and moves it from the oldest place to the
    // newest, so nothing is evicted.
    ledger.record(trackingIDNumber(2), identityNumber(2));
    EXPECT_EQ(ledger.order.back(), identityNumber(2));
    EXPECT_EQ(ledger.layerIDs.at(identityNumber(2)), trackingIDNumber(2));
    EXPECT_EQ(ledger.order.size(), 512u);

    // Everything recorded for layer 1 goes at once. Window 2 survives because its record was
    // changed to layer 2 just above.
    ledger.forgetLayer(trackingIDNumber(1));
    EXPECT_EQ(ledger.order, (std::vector<NativeWindowIdentity>{identityNumber(2)}));
    ledger.forget(identityNumber(2));
    EXPECT_EQ(ledger, RememberedLayerLedger{});
}

// One row of the name table. Either expected or error is set: a row with an error must throw
// exactly that error, and a row without one must return the expected name.
struct LayerNameCase {
    std::string name;
    std::string given;
    std::optional<std::uint32_t> excluding;  // 1 excludes the layer named "work"
    std::optional<std::string> expected;
    std::optional<DesktopLayerError> error;
};

TEST(DesktopProfile, ValidatedLayerNameTrimsAndRefusesEmptyLongAndTakenNames) {
    const auto profile = makeProfile();
    const auto work = profile->makeLayer("work", *profile->activeLayer());
    profile->installLayers({profile->layers().front(), work}, profile->activeLayerID());
    const std::string longest(256, 'x');
    // Names are trimmed before they are checked, so "  Work  " becomes "Work" and then collides
    // with "work" without regard to case. The error carries the trimmed name in the caller's
    // spelling.
    const std::vector<LayerNameCase> cases{
        {"a taken name differing in case and spaces", "  Work  ", std::nullopt, std::nullopt, DesktopLayerError::duplicateName("Work")},
        {"the layer being renamed may keep its name", "  Work  ", 1, "Work", std::nullopt},
        {"Main is taken too", "MAIN", std::nullopt, std::nullopt, DesktopLayerError::duplicateName("MAIN")},
        {"only white space and line breaks", " \n\t ", std::nullopt, std::nullopt, DesktopLayerError::emptyName()},
        {"256 characters", longest, std::nullopt, longest, std::nullopt},
        {"257 characters", longest + "y", std::nullopt, std::nullopt, DesktopLayerError::nameTooLong()},
        {"a new name", "\tReading\n", std::nullopt, "Reading", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only the presence of a number in the row matters, not its value; the excluded id is that
        // of the layer installed above.
        const std::optional<Uuid> excluding = testCase.excluding ? std::optional<Uuid>(work->id()) : std::nullopt;
        if (testCase.error) {
            try {
                profile->validatedLayerName(testCase.given, excluding);
                ADD_FAILURE() << "accepted";
            } catch (const DesktopLayerError& error) {
                EXPECT_EQ(error, *testCase.error);
            }
        } else {
            EXPECT_EQ(profile->validatedLayerName(testCase.given, excluding), *testCase.expected);
        }
    }
}

TEST(DesktopProfile, DetachingRemembersTheHiddenLayerAndPlacingAgainForgetsIt) {
    WindowPool pool;
    const auto profile = makeProfile();
    const auto main = profile->activeLayer();
    const auto back = profile->makeLayer("Back", *main);
    profile->installLayers({main, back}, main->id());
    fill(*main, pool, 1, {1});
    fill(*back, pool, 1, {2, 3});
    const auto window = pool(2);

    EXPECT_EQ(profile->layerContaining(window->trackingID()), back);
    // Detaching takes the window out of its stack and records Back under the window's native
    // identity. From then on layerContaining finds nothing, and only rememberedLayer still leads
    // to Back.
    profile->detachFromOwningLayer(window);

    EXPECT_EQ(stackOf(*back, 1), (Numbers{3}));
    EXPECT_EQ(stackOf(*main, 1), (Numbers{1}));
    EXPECT_EQ(profile->layerContaining(window->trackingID()), nullptr);
    EXPECT_EQ(profile->rememberedLayer(window->nativeWindowIdentity()), back);

    // No layer is passed, so the window goes to the active layer, Main, and not to the remembered
    // one. The placement settles where the window belongs, so its ledger entry is removed.
    profile->setPlacement(WindowPlacement::assigned(profile->nativeSpaceID(), 1), window);
    EXPECT_EQ(stackOf(*main, 1), (Numbers{1, 2}));
    EXPECT_EQ(profile->rememberedLayer(window->nativeWindowIdentity()), nullptr);
    EXPECT_TRUE(profile->rememberedLayers().order.empty());
}

TEST(DesktopProfile, PlacingAWindowInAnotherLayerTakesItOutOfItsCurrentOne) {
    WindowPool pool;
    const auto profile = makeProfile();
    const auto main = profile->activeLayer();
    const auto back = profile->makeLayer("Back", *main);
    profile->installLayers({main, back}, main->id());
    fill(*main, pool, 1, {1, 2});

    // Placing into a named layer is a move; without the removal two layers would hold window 2.
    // Being unassigned, it still counts as contained in Back.
    profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::inaccessible), pool(2), back);

    EXPECT_EQ(stackOf(*main, 1), (Numbers{1}));
    EXPECT_EQ(numbersOf(back->unassignedWindows()), (Numbers{2}));
    EXPECT_EQ(profile->layerContaining(trackingIDNumber(2)), back);
}

TEST(DesktopProfile, WindowListsGoLayerByLayerWithTheActiveLayerFirst) {
    WindowPool pool;
    const auto profile = makeProfile();
    const auto main = profile->activeLayer();
    const auto second = profile->makeLayer("Second", *main);
    const auto third = profile->makeLayer("Third", *main);
    profile->installLayers({main, second, third}, third->id());
    fill(*main, pool, 1, {1});
    fill(*second, pool, 1, {2});
    fill(*third, pool, 1, {3});
    third->runtimeWindowRegistry()->setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), pool(4));
    // Window 5 is pending: it appears in neither allWindows nor allUnassignedWindows, yet
    // allRuntimeWindows counts it and layerContaining finds it.
    main->runtimeWindowRegistry()->setPlacement(WindowPlacement::pending(PendingReason::stability, 3), pool(5));

    EXPECT_EQ(profile->layersActiveFirst(), (std::vector<std::shared_ptr<DesktopLayer>>{third, main, second}));
    // Third is active, so its stacked window 3 and its unassigned window 4 come first, followed by
    // Main with 1 and Second with 2 in installed order.
    EXPECT_EQ(numbersOf(profile->allWindows()), (Numbers{3, 4, 1, 2}));
    EXPECT_EQ(numbersOf(profile->allUnassignedWindows()), (Numbers{4}));
    EXPECT_EQ(profile->allRuntimeWindows().size(), 5u);
    EXPECT_EQ(profile->layerContaining(trackingIDNumber(5)), main);
}

TEST(DesktopProfile, MakeLayerCopiesTheSourceGeometryWithoutWindows) {
    WindowPool pool;
    const auto profile = makeProfile();
    shape(*profile, configuration(3, columns().workAreas, "columns"));
    const auto source = profile->activeLayer();
    fill(*source, pool, 3, {1, 2});
    source->setSelectedWorkAreaID(1);
    // Focusing work area 3 after selecting 1 makes 3 the one the copy starts with as its
    // selection. The focus itself is not copied.
    source->setFocusedWorkAreaID(3);
    profile->setFocusedWindowTrackingID(trackingIDNumber(1));
    const auto before = profile->captureLayersState();

    const auto layer = profile->makeLayer("Copy", *source);

    EXPECT_EQ(layer->desktopConfiguration(), source->desktopConfiguration());
    EXPECT_FALSE(layer->isMain());
    EXPECT_EQ(layer->name(), "Copy");
    EXPECT_NE(layer->id(), source->id());
    EXPECT_TRUE(layer->allWindows().empty());
    EXPECT_TRUE(layer->runtimeWindowRegistry()->windowsByID().empty());
    EXPECT_EQ(layer->selectedWorkAreaID(), 3);
    EXPECT_EQ(layer->focusedWorkAreaID(), std::nullopt);
    EXPECT_EQ(profile->captureLayersState(), before);
}

TEST(DesktopProfileError, DescriptionsTellWhatWentWrong) {
    const std::vector<std::pair<DesktopProfileError, std::string>> cases{
        {DesktopProfileError::unknownCurrentDesktopProfile(0), "SkyLight could not resolve the current native Space."},
        {DesktopProfileError::unknownCurrentDesktopProfile(3),
         "Current macOS Desktop is not mapped to a known profile. Cached profile is 3."},
        {DesktopProfileError::activeSpaceChangedDuringObservation(),
         "The active native Space changed while windows were being observed; the observation was discarded."},
        {DesktopProfileError::incompleteVisibleWindowObservation(),
         "Visible windows could not all be identified on the target Desktop; initialization was withheld."},
        {DesktopProfileError::focusTransitionSuperseded(), "A newer focus transition superseded this operation."},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.description(), text);
}

TEST(DesktopProfileError, AUserReadsTheSystemsDesktopsInThePlatformsWords) {
    // Empty words give the default texts. In the second case desktopQualifier replaces "macOS"
    // inside the unmapped sentence, while the other two fields replace their sentences whole.
    struct Case {
        DesktopProfileErrorWords words;
        std::string unresolved;
        std::string unmapped;
        std::string changed;
    };
    for (const Case& expected : std::vector<Case>{
             {{}, "SkyLight could not resolve the current native Space.",
              "Current macOS Desktop is not mapped to a known profile. Cached profile is 3.",
              "The active native Space changed while windows were being observed; the observation was discarded."},
             {{.desktopQualifier = "window manager's",
               .unresolvedCurrentSpace = "The window manager did not say which workspace is shown.",
               .shownDesktopChangedDuringObservation = "The shown workspace changed while its windows were being read; what was read was set aside."},
              "The window manager did not say which workspace is shown.",
              "Current window manager's Desktop is not mapped to a known profile. Cached profile is 3.",
              "The shown workspace changed while its windows were being read; what was read was set aside."},
         }) {
        EXPECT_EQ(describeForUser(DesktopProfileError::unknownCurrentDesktopProfile(0), expected.words), expected.unresolved);
        EXPECT_EQ(describeForUser(DesktopProfileError::unknownCurrentDesktopProfile(3), expected.words), expected.unmapped);
        EXPECT_EQ(describeForUser(DesktopProfileError::activeSpaceChangedDuringObservation(), expected.words), expected.changed);
        // Errors that name no Desktop keep their words.
        EXPECT_EQ(describeForUser(DesktopProfileError::focusTransitionSuperseded(), expected.words),
                  "A newer focus transition superseded this operation.");
        EXPECT_EQ(describeForUser(std::runtime_error("The layer is gone."), expected.words), "The layer is gone.");
    }
}

TEST(DesktopProfileDeathTest, AnActiveLayerIDThatNamesNoLayerStopsTheProcess) {
    const auto profile = makeProfile();
    // The layers are valid here and only the active id is wrong. EXPECT_DEATH runs the call in a
    // child process and matches the text against its error output.
    EXPECT_DEATH(profile->installLayers(profile->layers(), trackingIDNumber(77)), "active layer id names no layer");
}

}  // namespace
}  // namespace corvane
