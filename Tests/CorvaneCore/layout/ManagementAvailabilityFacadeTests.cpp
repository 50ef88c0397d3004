/*
 * Checks how LayoutManager decides whether windows may be managed at the moment, and that its
 * different ways of answering agree. Each test changes state that the LayoutWorld's components
 * share (the model runtime, the pauses, the stored Desktop modes, the shown Space) and then asks
 * the manager. The answer comes back as an availability value, as an error thrown by a guard, or
 * as the JSON of the active Desktop. A resume lease can lift a pending Desktop, but only if the
 * caller passes it in. The last tests cover the profile accessor, which hands its work to the
 * enrollment fake.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CorvaneCore/model/DesktopManagementError.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/ManagementPausedError.hpp"
#include "CorvaneCore/model/ManagementSnapshot.hpp"
#include "LayoutTestWorld.hpp"
#include "CorvaneCore/layout/DesktopProfileStatus.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopManagementStore.hpp"
#include "Support/enrollment/FakeEnrollmentLayoutOperations.hpp"

namespace corvane {
namespace {

using testing::LayoutWorld;
using Availability = EffectiveManagementAvailability;

// The guard's error text, or "" when it lets the command through.
std::string guardText(const LayoutManager& manager) {
    // Catching the base class lets one table hold the text of whichever error type the guard
    // throws.
    try {
        manager.ensureManagementActive();
        return "";
    } catch (const std::exception& error) {
        return error.what();
    }
}

// Parsing drops key order and white space, so callers compare values only. The layout of the text
// is checked separately on the raw bytes.
nlohmann::json desktopsDocument(LayoutManager& manager) {
    const Bytes data = manager.desktopsData();
    return nlohmann::json::parse(data.begin(), data.end());
}

// The shown Space must have a management key, as the result is dereferenced without a check. Take
// the key before switching to a Space with an empty UUID.
std::string managementKey(const LayoutWorld& world) { return *world.space.desktopManagementKey(); }

// The shown Space is held twice, in the world's own record and in the provider's snapshot.
// Changing one alone would leave key() and the manager talking about different Spaces.
void showSpace(LayoutWorld& world, NativeSpaceInfo space) {
    world.space = std::move(space);
    // The argument has been moved from by now, so the provider is given the world's copy.
    world.spaces->show(world.space);
}

// GoogleTest builds a new fixture object for each test, so pauses, modes and generations never
// carry over from one test to the next.
class ManagementAvailabilityFacade : public ::testing::Test {
protected:
    // Read from the shown Space at each call, so the result follows showSpace.
    std::string key() const { return managementKey(world); }

    LayoutWorld world;
};

// The rows on precedence also set conditions of lower rank, so the expected reason appears only if
// the higher one is looked at first.
TEST_F(ManagementAvailabilityFacade, ShutdownSafetyUserPauseIdentityAndModeDecideInThatOrderAndTheGuardsSayWhy) {
    // Starts from nativeSpace so that the id and the Desktop index are both 7, the number in the
    // expected message. The fullScreenSpace helper would leave the index at 0.
    const auto fullScreen = [] {
        auto space = testing::nativeSpace(7, "FS", "D1");
        space.kind = NativeSpaceKind::fullScreen();
        return space;
    };
    // The two texts answer different readers. The withheld reason tells shutdown, a safety pause
    // and the user pause apart, while the guard gives one message for all three. An empty string
    // in both means available.
    const struct Case {
        const char* name;
        std::function<void(LayoutWorld&)> arrange;
        std::string withheldReason;
        std::string guardText;
    } cases[] = {
        {"available", [](auto&) {}, "", ""},
        {"shutting down wins over every pause",
         [](auto& t) {
             // Both pauses are set as well, so "shutting down" can be the answer only if shutdown
             // outranks them.
             t.modelRuntime->beginShutdown();
             t.managementState->setSafetyPause("layouts", "Layouts unreadable.");
             t.managementState->setPaused(true);
         },
         "shutting down", "Corvane is paused. Resume management before using window commands."},
        {"a safety pause wins over the user pause and the mode",
         [](auto& t) {
             t.managementState->setSafetyPause("layouts", "Layouts unreadable.");
             t.managementState->setPaused(true);
             t.managementStore->setMode(DesktopManagementMode::unmanaged, managementKey(t));
         },
         "Layouts unreadable.", "Corvane is paused. Resume management before using window commands."},
        {"the user pause wins over the mode",
         [](auto& t) {
             t.managementState->setPaused(true);
             t.managementStore->setMode(DesktopManagementMode::unmanaged, managementKey(t));
         },
         "global management paused", "Corvane is paused. Resume management before using window commands."},
        {"a full-screen Space has no stable identity", [fullScreen](auto& t) { showSpace(t, fullScreen()); }, "stable identity unavailable",
         "A stable native Space identity is unavailable for Desktop 7."},
        {"an empty UUID has no stable identity", [](auto& t) { showSpace(t, testing::nativeSpace(3, "", "D1")); }, "stable identity unavailable",
         "A stable native Space identity is unavailable for Desktop 3."},
        {"no selected Space", [](auto& t) { t.spaces->setSnapshot({}); }, "stable identity unavailable",
         "A stable native Space identity is unavailable for the active Desktop."},
        {"an unmanaged Desktop", [](auto& t) { t.managementStore->setMode(DesktopManagementMode::unmanaged, managementKey(t)); },
         "active Desktop unmanaged", "Corvane is not managing Desktop 1."},
        {"a Desktop waiting for reconciliation", [](auto& t) { t.managementStore->markPendingReconciliation(managementKey(t)); },
         "active Desktop resume pending", "Desktop 1 is waiting for management reconciliation."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each row needs its own world, because a shutdown or pause from one row would decide the
        // next. The fixture's world is not used here.
        LayoutWorld fresh;
        testCase.arrange(fresh);
        auto& manager = *fresh.manager;
        EXPECT_EQ(guardText(manager), testCase.guardText);
        const auto document = desktopsDocument(manager);
        EXPECT_EQ(document["managementWithheldReason"], testCase.withheldReason);
        // The flag must be true exactly when the reason is empty, and the availability value below
        // must agree with it.
        EXPECT_EQ(document["managementEffective"], testCase.withheldReason.empty());
        EXPECT_EQ(manager.effectiveManagementAvailability().isAvailable(), testCase.withheldReason.empty());
    }
}

TEST_F(ManagementAvailabilityFacade, AnIgnoredSafetyPauseSourceLeavesTheOtherSourcesReasonsJoined) {
    // With this as the only pause, ignoring its source leaves nothing to withhold management.
    world.managementState->setSafetyPause("native-space", "Spaces unreadable.");
    EXPECT_TRUE(world.manager->effectiveManagementAvailability("native-space").isAvailable());

    world.managementState->setSafetyPause("layouts", "Layouts unreadable.");
    world.managementState->setSafetyPause("accessibility", "Accessibility revoked.");
    // The reasons come out in alphabetical order, not in the order they were set: "layouts" was
    // paused before "accessibility". The ignored source's own text is left out of the joined
    // string.
    EXPECT_EQ(world.manager->effectiveManagementAvailability("native-space"),
              Availability(Availability::SafetyPaused{"Accessibility revoked.; Layouts unreadable."}));
    // The guards ignore no source.
    EXPECT_THROW(world.manager->ensureManagementAvailable(world.space), ManagementPausedError);
    // The user pause was never set, so safety pauses alone are enough to count as paused.
    EXPECT_TRUE(world.manager->isManagementPaused());
}

// A Desktop waiting for reconciliation stays closed to ordinary callers while the holder of a
// matching lease is let through. Both the generation and the Desktop key must match.
TEST_F(ManagementAvailabilityFacade, AResumeLeaseCountsOnlyAtTheCurrentGenerationAndForItsOwnDesktop) {
    world.managementStore->markPendingReconciliation(key());
    const auto lease = *world.managementStore->acquireResumeLease(key());
    const auto pending = Availability(Availability::DesktopResumePending{world.space});

    // The lease is carried inside the Available answer, so this equality also checks that the
    // caller gets back the lease it passed.
    EXPECT_EQ(world.manager->effectiveManagementAvailability(std::nullopt, lease), Availability(Availability::Available{world.space, lease}));
    EXPECT_EQ(world.manager->effectiveManagementAvailability(world.space, std::nullopt, lease), Availability(Availability::Available{world.space, lease}));
    // Acquiring the lease changes nothing by itself: a caller that does not present it still sees
    // the Desktop as pending.
    EXPECT_EQ(world.manager->effectiveManagementAvailability(), pending);

    // The generation is the current one and only the key differs, so a refusal here must come from
    // the key.
    const auto otherKey = DesktopManagementLease{lease.generation, "display:any|space-uuid:OTHER"};
    EXPECT_EQ(world.manager->effectiveManagementAvailability(std::nullopt, otherKey), pending);

    // Every saved change of the file advances the generation.
    world.managementStore->setMode(DesktopManagementMode::managed, "display:any|space-uuid:OTHER");
    // The change was to another Desktop's mode, yet this Desktop's lease is stale too, because one
    // generation covers the whole store.
    EXPECT_EQ(world.manager->effectiveManagementAvailability(std::nullopt, lease), pending);
}

TEST_F(ManagementAvailabilityFacade, TheGuardForAGivenSpaceHandsOutAManagedLease) {
    const auto lease = world.manager->ensureManagementAvailable(world.space);
    EXPECT_EQ(lease.nativeSpaceID, key());
    EXPECT_TRUE(world.managementStore->isCurrent(lease, key(), false));
    // A Desktop never mentioned in the mappings is managed.
    EXPECT_NO_THROW(world.manager->ensureManagementAvailable(testing::nativeSpace(2, "SPACE-2", "D2")));
}

// Being paused, deferring automatic updates and managing the Desktop are separate answers. A focus
// transition defers without pausing, a pause does both, and neither changes the Desktop's mode.
TEST_F(ManagementAvailabilityFacade, PausedDeferredAndManagedAnswerDifferentQuestions) {
    EXPECT_FALSE(world.manager->isManagementPaused());
    EXPECT_FALSE(world.manager->shouldDeferAutomaticUpdates());

    world.makeFocusTransitionCurrent(1);
    EXPECT_TRUE(world.manager->shouldDeferAutomaticUpdates());
    EXPECT_FALSE(world.manager->isManagementPaused());
    // Ended before the pause is set, so that the deferral seen next can come only from the pause.
    world.endCurrentFocusTransition();

    world.managementState->setPaused(true);
    EXPECT_TRUE(world.manager->isManagementPaused());
    EXPECT_TRUE(world.manager->shouldDeferAutomaticUpdates());
    // The Desktop's own mode does not look at the pauses.
    EXPECT_TRUE(world.manager->isActiveDesktopManaged());

    world.managementStore->setMode(DesktopManagementMode::unmanaged, key());
    EXPECT_FALSE(world.manager->isActiveDesktopManaged());
    EXPECT_EQ(world.manager->activeDesktopManagementSnapshot(),
              (DesktopManagementSnapshot{1, world.displayIdentifier, key(), DesktopManagementMode::unmanaged}));

    showSpace(world, testing::nativeSpace(4, "", "D1"));
    // The index and display are still known without a UUID. Only the key and the mode, which is
    // stored by key, are empty, and a Desktop without a mode does not count as managed.
    EXPECT_EQ(world.manager->activeDesktopManagementSnapshot(), (DesktopManagementSnapshot{4, "D1", std::nullopt, std::nullopt}));
    EXPECT_FALSE(world.manager->isActiveDesktopManaged());
}

TEST_F(ManagementAvailabilityFacade, WithoutASelectedSpaceTheProfileAccessorsFailAndTheStatusIsUnknown) {
    world.spaces->setSnapshot({});
    EXPECT_EQ(world.manager->effectiveManagementAvailability(), Availability(Availability::StableIdentityUnavailable{std::nullopt}));
    EXPECT_EQ(world.manager->activeDesktopManagementSnapshot(), DesktopManagementSnapshot{});
    EXPECT_EQ(world.manager->desktopProfileStatus(), (DesktopProfileStatus{0, false}));
    // Written out instead of using EXPECT_THROW because both the error's value and its text are
    // checked.
    try {
        world.manager->initializedActiveProfile(std::nullopt, std::nullopt);
        ADD_FAILURE() << "no error";
    } catch (const DesktopProfileError& error) {
        EXPECT_EQ(error, DesktopProfileError::unknownCurrentDesktopProfile(0));
        EXPECT_STREQ(error.what(), "SkyLight could not resolve the current native Space.");
    }
    // The failure must come before enrollment is asked, so no profile is initialized for a Space
    // that could not be resolved.
    EXPECT_TRUE(world.enrollment.initializations.empty());

    // All ten keys stay present when nothing is known: the profile ID becomes 0, the identity
    // strings are empty and the mode reads "unavailable", so a reader of the document meets
    // neither nulls nor gaps.
    EXPECT_EQ(desktopsDocument(*world.manager), nlohmann::json::parse(R"({
        "activeDesktopProfileID": 0, "activeDesktopProfileIsKnown": false, "activeNativeSpaceID": "",
        "activeDesktopManagementNativeSpaceID": "", "activeNativeSpaceUUID": "", "activeDesktopManagementMode": "unavailable",
        "globalManagementPaused": false, "safetyPaused": false, "managementEffective": false,
        "managementWithheldReason": "stable identity unavailable"})"));
}

TEST_F(ManagementAvailabilityFacade, TheActiveDesktopSectionListsItsTenKeysSortedAndPrettyPrinted) {
    world.managementState->setSafetyPause("layouts", "Layouts unreadable.");
    const Bytes data = world.manager->desktopsData();
    const std::string text(data.begin(), data.end());
    // A position of 0 means the text starts with this prefix. It is searched in the raw text
    // because key order and indentation are lost once parsed.
    EXPECT_EQ(text.find("{\n  \"activeDesktopManagementMode\": \"managed\",\n  \"activeDesktopManagementNativeSpaceID\""), 0u) << text;
    // A safety pause shows only in safetyPaused, managementEffective and the reason. The mode
    // stays "managed" and globalManagementPaused, which is the user's pause, stays false.
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(R"({
        "activeDesktopProfileID": 1, "activeDesktopProfileIsKnown": true, "activeNativeSpaceID": "display:any|space-uuid:SPACE-1",
        "activeDesktopManagementNativeSpaceID": "display:any|space-uuid:SPACE-1", "activeNativeSpaceUUID": "SPACE-1",
        "activeDesktopManagementMode": "managed", "globalManagementPaused": false, "safetyPaused": true,
        "managementEffective": false, "managementWithheldReason": "Layouts unreadable."})"));
    EXPECT_EQ(world.manager->desktopProfileStatus(), (DesktopProfileStatus{1, true}));
}

TEST_F(ManagementAvailabilityFacade, TheInitializedProfileBuildsItsFirstModelWithTheCapabilitiesGivenAndPassesFailuresOn) {
    // The 9 is an arbitrary mark that lets the same lease be recognized in what the enrollment
    // fake recorded.
    const auto lease = AutomaticWorkspaceOperationLease{9};
    const auto profile = world.manager->initializedActiveProfile(std::nullopt, lease);
    EXPECT_EQ(profile, world.profile);
    ASSERT_EQ(world.enrollment.initializations.size(), 1u);
    EXPECT_EQ(world.enrollment.initializations[0].profile, world.profile);
    EXPECT_TRUE(world.enrollment.initializations[0].publishModel);
    EXPECT_EQ(world.enrollment.initializations[0].automaticCapability, lease);
    // The first argument was empty, and the automatic lease must not turn up in its place as an
    // explicit capability.
    EXPECT_FALSE(world.enrollment.initializations[0].explicitCapability);

    // The fake raises this error on its next initialization, so the throw below also shows that a
    // second call reaches enrollment again.
    world.enrollment.initializationError = std::make_exception_ptr(DesktopProfileError::incompleteVisibleWindowObservation());
    EXPECT_THROW(world.manager->initializedActiveProfile(std::nullopt, std::nullopt), DesktopProfileError);
}

}  // namespace
}  // namespace corvane
