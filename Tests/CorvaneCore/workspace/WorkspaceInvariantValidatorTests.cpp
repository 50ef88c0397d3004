/*
 * Puts layers, profiles and a window registry into consistent and broken states and compares the
 * texts that WorkspaceInvariantValidator returns, in nearly every check as a whole list, so that
 * an extra, missing or reordered text fails. Tests of a single profile write windows straight into
 * its layers and validate again after each change. Tests across profiles first fill the layers,
 * then register the windows, then damage the registry through a restored snapshot, and validate
 * last. That order matters, because registration picks up only the windows the profiles hold at
 * that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvaneCore/workspace/StateStoreTestSupport.hpp"
#include "CorvaneCore/workspace/WorkspaceInvariantValidator.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;
using Texts = std::vector<std::string>;

const std::string kValidatorKey = "display:any|space-uuid:TEST";

// Uses the key of the fixture's profile, so placements built here pass the profile check; a case
// that needs a foreign profile spells out its own key.
WindowPlacement assigned(std::int64_t workAreaID) { return WindowPlacement::assigned(kValidatorKey, workAreaID); }

// Holds one profile whose active layer is given its WorkAreas before each test. Members are
// initialized before the constructor body runs, so the profile already exists when it is shaped.
class InvariantValidator : public ::testing::Test {
protected:
    InvariantValidator() { shape(*profile, columns()); }

    Texts violations() const { return WorkspaceInvariantValidator::violations(*profile); }

    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile(kValidatorKey);
};

// The baseline for the breach tests: it has stacked, unassigned and pending windows at once, and
// focus names window 3 together with WorkArea 3, the one that stacks it.
TEST_F(InvariantValidator, AConsistentModelHasNoViolations) {
    stack(*profile->activeLayer(), pool, 1, {1, 2});
    stack(*profile->activeLayer(), pool, 3, {3});
    profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), pool(4));
    profile->setPlacement(WindowPlacement::pending(PendingReason::stability, 2), pool(5));
    profile->setFocusedWorkAreaID(3);
    profile->setFocusedWindowTrackingID(trackingIDNumber(3));
    EXPECT_EQ(violations(), Texts{});
}

TEST_F(InvariantValidator, LayerBreachesAreNamedWithTheirWorkAreaAndWindow) {
    struct Case {
        std::string name;
        RegistryState state;
        Texts expected;
    };
    // The parts of each state are, in order, placements by window, stacks by WorkArea, the
    // unassigned windows, a part left empty here, and activation histories by WorkArea. A window
    // found in two places gets one text listing the places, with no placement mismatch added. In
    // the history case window 2 is placed in WorkArea 2 but also appears in the history of
    // WorkArea 1, which breaks two rules and gives two texts.
    const std::vector<Case> cases{
        {"a window in two stacks", {{{1, assigned(1)}}, {{1, {1}}, {3, {1}}}, {}, {}, {}}, {"workArea:1,workArea:3"}},
        {"a window stacked and unassigned", {{{1, assigned(2)}}, {{2, {1}}}, {1}, {}, {}}, {"workArea:2,unassigned"}},
        {"a pending window in a stack", {{{1, WindowPlacement::pending(PendingReason::stability, 4)}}, {{1, {1}}}, {}, {}, {}},
         {"placement-projection-mismatch"}},
        {"an assigned window listed nowhere", {{{1, assigned(1)}}, {}, {}, {}, {}}, {"placement-projection-mismatch"}},
        {"assigned to another profile and a missing WorkArea",
         {{{1, WindowPlacement::assigned("display:any|space-uuid:OTHER", 9)}}, {{1, {1}}}, {}, {}, {}},
         {"assigned-profile-mismatch:" + idText(1), "assigned-work-area-missing:" + idText(1)}},
        {"history naming a window of another stack",
         {{{1, assigned(1)}, {2, assigned(2)}}, {{1, {1}}, {2, {2}}}, {}, {}, {{1, {1, 2}}, {2, {2}}}},
         {"activation-history-placement-mismatch:1:" + idText(2), "activation-history-multiple-work-areas:" + idText(2)}},
        {"a window twice in one history", {{{1, assigned(1)}}, {{1, {1}}}, {}, {}, {{1, {1, 1}}}}, {"duplicate-activation-history:1"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases share one layer, so each write has to replace the whole earlier state; a stack
        // left over from the previous case would add texts of its own.
        write(*profile->activeLayer(), pool, testCase.state);
        EXPECT_EQ(violations(), testCase.expected);
    }
}

TEST_F(InvariantValidator, TheFocusedWindowMustBeInTheFocusedWorkAreaOfTheActiveLayer) {
    stack(*profile->activeLayer(), pool, 1, {1});
    stack(*profile->activeLayer(), pool, 2, {2});
    struct Case {
        std::string name;
        std::optional<std::uint32_t> window;
        std::optional<std::int64_t> workArea;
        Texts expected;
    };
    // Focus needs both parts or neither. Window 1 is stacked in WorkArea 1, so pairing it with
    // WorkArea 2 is a mismatch, and WorkArea 7, which the layer doesn't have, gives the same text.
    const std::vector<Case> cases{
        {"neither", std::nullopt, std::nullopt, {}},
        {"both, consistent", 1, 1, {}},
        {"window without WorkArea", 1, std::nullopt, {"incomplete-focused-window-location"}},
        {"WorkArea without window", std::nullopt, 2, {"incomplete-focused-window-location"}},
        {"window in another WorkArea", 1, 2, {"focused-window-placement-mismatch"}},
        {"a WorkArea the layer lacks", 1, 7, {"focused-window-placement-mismatch"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both setters run for every case, with nullopt where a part is absent, so no case
        // inherits focus from the one before.
        profile->setFocusedWindowTrackingID(testCase.window ? std::optional(trackingIDNumber(*testCase.window)) : std::nullopt);
        profile->setFocusedWorkAreaID(testCase.workArea);
        EXPECT_EQ(violations(), testCase.expected);
    }
}

TEST_F(InvariantValidator, LayerTextsArePrefixedOnlyWhenTheProfileHasSeveralLayers) {
    write(*profile->activeLayer(), pool, {{{1, assigned(1)}}, {}, {}, {}, {}});
    EXPECT_EQ(violations(), Texts{"placement-projection-mismatch"});

    // The second layer also changes the text of the first: the same breach that was reported bare
    // above now carries a layer prefix. Both layers are checked, in list order.
    const auto second = addLayer(*profile, "Second");
    write(*second, pool, {{{2, assigned(1)}}, {{1, {2}}, {2, {2}}}, {}, {}, {}});
    const std::string mainPrefix = "layer:" + profile->layers()[0]->id().uuidString() + ":";
    const std::string secondPrefix = "layer:" + second->id().uuidString() + ":";
    EXPECT_EQ(violations(), (Texts{mainPrefix + "placement-projection-mismatch", secondPrefix + "workArea:1,workArea:2"}));
}

// Calls the overload that takes a bare list of layers, the active id, the focused window and the
// profile key, so lists can be judged without being installed in a profile.
TEST_F(InvariantValidator, ProfileChecksOfLayerListsALiveProfileRefuses) {
    const auto main = DesktopLayer::make(Uuid(), "Main", true, kValidatorKey);
    const auto other = DesktopLayer::make(trackingIDNumber(90), "Other", false, kValidatorKey);
    const auto secondMain = DesktopLayer::make(trackingIDNumber(91), "Main 2", true, kValidatorKey);
    const auto thirdMain = DesktopLayer::make(trackingIDNumber(92), "Main 3", true, kValidatorKey);
    const auto check = [](std::vector<std::shared_ptr<DesktopLayer>> layers, const Uuid& active, std::optional<Uuid> focused = std::nullopt) {
        return WorkspaceInvariantValidator::violations(layers, active, focused, kValidatorKey);
    };

    EXPECT_EQ(check({}, main->id()), Texts{"layers-empty"});
    // A main layer in any later position counts as an extra one, so {other, main} gets both texts
    // although it holds a single main layer. Two extra main layers, as in the next check, still
    // give one text.
    EXPECT_EQ(check({other, main}, main->id()), (Texts{"first-layer-not-main", "multiple-main-layers"}));
    EXPECT_EQ(check({main, secondMain, thirdMain}, main->id()), Texts{"multiple-main-layers"});
    // The copy is a separate layer that reuses the id of main; it is not main itself, so only the
    // duplicate id is reported.
    EXPECT_EQ(check({main, DesktopLayer::make(main->id(), "Copy", false, kValidatorKey)}, main->id()), Texts{"duplicate-layer-id"});
    // Without the active layer, focus is not judged.
    EXPECT_EQ(check({main}, other->id(), trackingIDNumber(1)), Texts{"active-layer-missing:" + other->id().uuidString()});

    // One window held by three layers: two texts.
    for (const auto& layer : {main, other, secondMain}) {
        write(*layer, pool, {{{1, WindowPlacement::pending(PendingReason::stability, 1)}}, {}, {}, {}, {}});
    }
    // The first layer holding the window is not reported, each further one is: three holders give
    // two texts. The list texts come before the window texts.
    EXPECT_EQ(check({main, other, secondMain}, main->id()),
              (Texts{"multiple-main-layers", "tracking-id-in-multiple-layers:" + idText(1), "tracking-id-in-multiple-layers:" + idText(1)}));
}

TEST(WorkspaceInvariantValidatorFocusIndex, MustPointIntoTheStackAndZeroForAnEmptyOne) {
    // With three windows the valid indices are 0 to 2, so 2 and 3 test the upper edge. An empty
    // stack accepts 0 alone, although 0 points at no window there.
    const std::vector<std::tuple<int, std::size_t, bool>> cases{{0, 0, true}, {1, 0, false}, {-1, 0, false}, {0, 3, true},
                                                                {2, 3, true}, {3, 3, false}, {-1, 3, false}};
    for (const auto& [index, size, valid] : cases) {
        EXPECT_EQ(WorkspaceInvariantValidator::isValidFocusIndex(index, size), valid) << index << " in " << size;
    }
}

// Two profiles with a registry beside them. Both take their windows from the same pool, so one
// window number used in both profiles stands for the same window object.
class CrossProfileValidator : public ::testing::Test {
protected:
    CrossProfileValidator() {
        shape(*first, halves());
        shape(*second, halves());
    }

    // A record for every window the profiles hold.
    void registerAll() {
        // Call this after the layers are filled: a window stacked later gets no record. It walks
        // both profiles, so a window held by both would be registered twice; the test with such a
        // window registers from one profile instead.
        for (const auto& profile : {first, second}) {
            for (const auto& window : profile->allRuntimeWindows()) registry.registerNewWindow(window, profile->nativeSpaceID(), 1);
        }
    }

    // Corrupts the registry the only way it can be: through a restored snapshot.
    template <typename Edit>
    void restoreEdited(Edit edit) {
        auto snapshot = registry.snapshot();
        // The snapshot shares its tables as const, so the edit works on a copy, which then
        // replaces the shared pointer before the snapshot is restored.
        auto tables = *snapshot.tables;
        edit(tables);
        snapshot.tables = std::make_shared<const CanonicalWindowRegistry::Tables>(std::move(tables));
        registry.restore(snapshot);
    }

    Texts violations(std::vector<std::shared_ptr<DesktopProfile>> profiles, bool requireOwners = false) const {
        return WorkspaceInvariantValidator::violations(profiles, registry, requireOwners);
    }

    WindowPool pool;
    CanonicalWindowRegistry registry;
    // Listed out of order: the check sorts profiles by key.
    std::shared_ptr<DesktopProfile> second = makeProfile("display:any|space-uuid:B", 8);
    std::shared_ptr<DesktopProfile> first = makeProfile("display:any|space-uuid:A", 9);
};

TEST_F(CrossProfileValidator, ProfileTextsArePrefixedWithTheirKeyInKeyOrder) {
    write(*first->activeLayer(), pool, {{{1, WindowPlacement::assigned(first->nativeSpaceID(), 1)}}, {}, {}, {}, {}});
    write(*second->activeLayer(), pool, {{{2, WindowPlacement::assigned(second->nativeSpaceID(), 1)}}, {}, {}, {}, {}});
    registerAll();
    // The profiles are passed as B, A and the texts come back as A, B.
    EXPECT_EQ(violations({second, first}), (Texts{"display:any|space-uuid:A:placement-projection-mismatch",
                                                  "display:any|space-uuid:B:placement-projection-mismatch"}));

    addLayer(*first, "Second");
    // The profile key comes first and the layer prefix after it. Only the front text is compared
    // here.
    EXPECT_EQ(violations({first}).front(),
              "display:any|space-uuid:A:layer:" + first->layers()[0]->id().uuidString() + ":placement-projection-mismatch");

    // The overload for layers puts no profile key in front of its texts, so "x" doesn't show up in
    // the result.
    const auto empty = WorkspaceInvariantValidator::violations(std::vector<std::shared_ptr<DesktopLayer>>{}, Uuid(), std::nullopt, "x");
    EXPECT_EQ(empty, Texts{"layers-empty"});
}

TEST_F(CrossProfileValidator, EachWindowMustBeItsCanonicalRecordsRuntimeWindow) {
    stack(*first->activeLayer(), pool, 1, {1, 2, 3});
    stack(*second->activeLayer(), pool, 1, {4});
    // Window 5 has no window ID. The check below, made before any damage, shows that such a window
    // passes as long as its record agrees.
    const auto unboundIdentity = pool.add(WindowSpec{.number = 5, .windowID = std::nullopt});
    stack(*second->activeLayer(), pool, 2, {5});
    registerAll();
    EXPECT_EQ(violations({first, second}, true), Texts{});

    // Window 1 is held under a new object; window 2's record loses its
    // identity; window 4 is held by no record.
    const auto stale = makeWindow(WindowSpec{.number = 1, .windowID = 1001});
    // Each edit breaks one window in its own way. The stale object has the same number and window
    // ID as window 1, so only a comparison of the objects themselves can tell them apart. Looking
    // records up with at() makes a missing record throw instead of quietly adding an empty one.
    restoreEdited([&](CanonicalWindowRegistry::Tables& tables) {
        tables.recordsByTrackingID.at(trackingIDNumber(1)).runtimeWindow = stale;
        tables.recordsByTrackingID.at(trackingIDNumber(2)).nativeIdentity.reset();
        tables.recordsByTrackingID.at(trackingIDNumber(3)).nativeIdentity->windowID = 77;
        tables.recordsByTrackingID.erase(trackingIDNumber(4));
    });
    // One text per window, in tracking ID order across both profiles. Window 3, whose record now
    // says 77, is reported for the identity mismatch alone and gets no index text on top.
    EXPECT_EQ(violations({first, second}, false),
              (Texts{"profile-runtime-window-not-canonical:" + idText(1), "record-native-identity-missing:" + idText(2),
                     "runtime-native-identity-mismatch:" + idText(3), "missing-canonical-record:" + idText(4)}));
}

TEST_F(CrossProfileValidator, TheRegistryAgreementAloneIsTheWholeCheckWithoutTheProfileTexts) {
    write(*first->activeLayer(), pool, {{{1, WindowPlacement::assigned(first->nativeSpaceID(), 1)}}, {}, {}, {}, {}});
    stack(*second->activeLayer(), pool, 1, {2, 3});
    registerAll();
    // Window 1 has a placement that no stack backs and window 3 loses its record, so there is one
    // breach of each sort: the full check reports both, the registry check only the second.
    restoreEdited([&](CanonicalWindowRegistry::Tables& tables) { tables.recordsByTrackingID.erase(trackingIDNumber(3)); });

    EXPECT_EQ(violations({second, first}), (Texts{"display:any|space-uuid:A:placement-projection-mismatch", "missing-canonical-record:" + idText(3)}));
    // Requiring owners changes nothing here, because the records that remain, of windows 1 and 2,
    // both belong to windows the profiles hold.
    for (const bool requireOwners : {false, true}) {
        EXPECT_EQ(WorkspaceInvariantValidator::registryAgreementViolations({second, first}, registry, requireOwners),
                  Texts{"missing-canonical-record:" + idText(3)})
            << requireOwners;
    }
}

TEST_F(CrossProfileValidator, WindowsOfAllLayersAreCheckedInTrackingIDOrder) {
    // Fetched before the switch below, since activeLayer() returns the other layer afterwards.
    const auto hidden = first->activeLayer();
    const auto shown = addLayer(*first, "Shown");
    first->installLayers(first->layers(), shown->id());
    stack(*shown, pool, 1, {3});
    stack(*hidden, pool, 1, {1, 2});
    // Nothing was registered, so every window found gives a text. The active layer holds window 3
    // and the other one 1 and 2; the order 1, 2, 3 shows that sorting is by tracking ID and not by
    // layer.
    EXPECT_EQ(violations({first}), (Texts{"missing-canonical-record:" + idText(1), "missing-canonical-record:" + idText(2),
                                          "missing-canonical-record:" + idText(3)}));
}

TEST_F(CrossProfileValidator, TheIdentityIndexAndIdentitiesMustBeUnique) {
    stack(*first->activeLayer(), pool, 1, {1, 2});
    registerAll();
    // The index forgets window 1; window 2's record claims window 1's identity.
    const auto identity1 = *pool(1)->nativeWindowIdentity();
    // Window 1 still agrees with its record, so the missing index entry is what gets reported.
    // Window 2 now differs from its record. Both records then carry identity 1001, and that text
    // follows the ones for single windows.
    restoreEdited([&](CanonicalWindowRegistry::Tables& tables) {
        tables.trackingIDByNativeIdentity.erase(identity1);
        tables.recordsByTrackingID.at(trackingIDNumber(2)).nativeIdentity = identity1;
    });
    EXPECT_EQ(violations({first}), (Texts{"native-index-mismatch:1001", "runtime-native-identity-mismatch:" + idText(2),
                                          "native-identity-in-multiple-records:1001"}));
}

TEST_F(CrossProfileValidator, RecordsWithoutAnOwnerCountOnlyWhenEveryRecordNeedsOne) {
    stack(*first->activeLayer(), pool, 1, {1});
    stack(*second->activeLayer(), pool, 1, {2});
    registerAll();
    // Window 2 has a record, but its profile is left out of the list. The record counts as
    // ownerless only when owners are required.
    EXPECT_EQ(violations({first}, false), Texts{});
    EXPECT_EQ(violations({first}, true), Texts{"canonical-record-without-model-owner:" + idText(2)});
}

TEST_F(CrossProfileValidator, AWindowInTwoProfilesIsReportedButTheSameProfileTwiceIsNot) {
    stack(*first->activeLayer(), pool, 1, {1});
    stack(*second->activeLayer(), pool, 1, {1});
    // Registers from the first profile only, so the shared window gets a single record and the one
    // text left is the one about two profiles.
    for (const auto& window : first->allRuntimeWindows()) registry.registerNewWindow(window, first->nativeSpaceID(), 1);
    EXPECT_EQ(violations({first, second}), Texts{"tracking-id-in-multiple-profiles:" + idText(1)});

    write(*first->activeLayer(), pool, {{{3, WindowPlacement::assigned(first->nativeSpaceID(), 1)}}, {}, {}, {}, {}});
    registry.registerNewWindow(pool(3), first->nativeSpaceID(), 1);
    // Passing a profile twice repeats its own texts, once per entry, but its window 3 is not
    // reported as held by several profiles.
    const Texts twice = violations({first, first});
    EXPECT_EQ(twice, (Texts{"display:any|space-uuid:A:placement-projection-mismatch", "display:any|space-uuid:A:placement-projection-mismatch"}));
}

}  // namespace
}  // namespace corvane
