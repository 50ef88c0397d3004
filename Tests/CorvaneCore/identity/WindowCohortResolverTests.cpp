/*
 * Checks how WindowCohortResolver decides that two windows belong to one run of a process, how it
 * counts such windows, and how it finds the tracked window that a fresh wrapper stands for. The
 * first two tests call the pairwise check and the capacity count directly. The rest go through a
 * fixture that fills the runtime registry of a profile's active layer and then calls resolve,
 * which answers the resolver's callbacks from fixture members. A test therefore has to place its
 * windows and set exact, frames and shownTitles before it resolves.
 */
#include "CorvaneCore/identity/WindowCohortResolver.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CorvaneCore/identity/IdentityTestSupport.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using testing::row;
using testing::RowSpec;
using testing::trackingIDNumber;

// The defaults describe one ordinary window, and a test names just the fields in which its window
// differs. Designated initializers must follow the order of declaration, so reordering these
// fields breaks the callers.
struct CohortSpec {
    std::uint32_t number = 1;
    std::int32_t pid = 100;
    std::string bundle = "com.example.mail";
    // The same pid with Date{2000} stands for another launch of the application, and std::nullopt
    // for a launch date that is not known.
    std::optional<Date> launch = Date{1000};
    std::string title = "Inbox";
    // When unset, the number doubles as the element's object id, so windows with different numbers
    // get different elements. Two specs with the same explicit value, such as 77, describe two
    // wrappers of one element.
    std::optional<std::uint64_t> element{};
    std::optional<std::int64_t> windowID{};
};

// Each call makes a new object, but the tracking id follows from the number alone. Two calls with
// number 1 thus give distinct wrappers with equal tracking ids, which the wrapper tests rely on.
std::shared_ptr<ManagedWindow> cohortWindow(const CohortSpec& spec) {
    return ManagedWindow::make({
        .element = AXElement::uiObject(spec.pid, spec.element.value_or(spec.number)),
        .appElement = AXElement::application(spec.pid),
        .pid = spec.pid,
        .appName = "Mail",
        .bundleIdentifier = spec.bundle,
        .title = spec.title,
        .windowID = spec.windowID,
        .processLaunchDate = spec.launch,
        .trackingID = trackingIDNumber(spec.number),
    });
}

TEST(WindowCohortResolver, WhichWindowsCanShareALiveProcessCohort) {
    struct Case {
        const char* name;
        CohortSpec other;
        bool expected;
    };
    // An empty bundle identifier is no contradiction, yet it does not excuse a different launch
    // date: Date{1000} against Date{2000} still separates the windows. The last case leaves both
    // the bundle and the launch date of the other window open.
    const std::vector<Case> cases{
        {"same process launch", {.number = 2}, true},
        {"another pid", {.number = 2, .pid = 101}, false},
        {"another bundle identifier", {.number = 2, .bundle = "com.example.notes"}, false},
        {"an empty bundle identifier", {.number = 2, .bundle = ""}, true},
        {"another launch date", {.number = 2, .launch = Date{2000}}, false},
        {"an empty bundle identifier and another launch date", {.number = 2, .bundle = "", .launch = Date{2000}}, false},
        {"an unknown launch date", {.number = 2, .bundle = "", .launch = std::nullopt}, true},
    };
    const WindowCohortResolver resolver;
    const auto first = cohortWindow({});
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto other = cohortWindow(testCase.other);
        EXPECT_EQ(resolver.canShareLiveProcessCohort(*first, *other), testCase.expected);
        // Asked again with the windows swapped, because the answer must not depend on which of the
        // two comes first.
        EXPECT_EQ(resolver.canShareLiveProcessCohort(*other, *first), testCase.expected);
    }
}

// Measured against window 9 (pid 100, launch 1000), windows 1 and 4 are in the cohort, while 2 has
// another pid and 3 another launch date. That gives two tracked windows, one from each work area,
// so the count has to span the stacks.
TEST(WindowCohortResolver, CapacityCountsTrackedCohortWindowsAgainstListedOnes) {
    auto profile = testing::makeProfile();
    testing::shape(*profile, testing::halves());
    const auto layer = profile->activeLayer();
    const std::vector<std::shared_ptr<ManagedWindow>> left{cohortWindow({.number = 1}), cohortWindow({.number = 2, .pid = 101})};
    layer->runtimeWindowRegistry()->replaceStack(left, 0, std::nullopt, 1, layer->profileID());
    layer->runtimeWindowRegistry()->replaceStack({cohortWindow({.number = 3, .launch = Date{2000}}), cohortWindow({.number = 4})}, 0, std::nullopt, 2,
                                                 layer->profileID());

    // Rows 1 and 2 count. Row 3 has no width, row 6 no height, row 4 is on layer 3 and row 5
    // belongs to pid 101, so two listed windows remain.
    const std::vector<DebugWindowSnapshot> rows{
        row({.windowID = 1}),
        row({.windowID = 2}),
        row({.windowID = 3, .bounds = Rect(0, 0, 0, 300)}),
        row({.windowID = 4, .layer = 3}),
        row({.windowID = 5, .pid = 101}),
        row({.windowID = 6, .bounds = Rect(0, 0, 300, 0)}),
    };
    // The pair {3, 1} is supplied by the caller and comes back as the last two fields of the
    // capacity. It has no part in the two counts before it.
    const auto capacity = WindowCohortResolver{}.processCohortCapacity(*cohortWindow({.number = 9}), *profile, rows, {3, 1});
    EXPECT_EQ(capacity, (WindowCohortCapacity{2, 2, 3, 1}));
}

class ResolveTrackedWindowTest : public ::testing::Test {
protected:
    // Members with initializers are set up before this body runs, so profile already exists when
    // it is shaped.
    ResolveTrackedWindowTest() { testing::shape(*profile, testing::halves()); }

    // Sets the whole stack of one work area of the active layer, so a second call for the same
    // area takes the place of the first.
    void stack(std::int64_t workAreaID, std::vector<std::shared_ptr<ManagedWindow>> windows) {
        const auto layer = profile->activeLayer();
        layer->runtimeWindowRegistry()->replaceStack(windows, 0, std::nullopt, workAreaID, layer->profileID());
    }
    // Puts the windows in the registry without a work area. The list is replaced as a whole, so a
    // test passes all its unassigned windows in one call.
    void unassigned(std::vector<std::shared_ptr<ManagedWindow>> windows) { profile->activeLayer()->runtimeWindowRegistry()->replaceUnassigned(windows); }

    std::shared_ptr<ManagedWindow> resolve(const std::shared_ptr<ManagedWindow>& live, bool refresh = false, bool semantic = true) {
        // The callbacks are, in order: the caller's exact match, the same-process check, the frame
        // of a window, frame agreement, and the title shown now. Frames agree here when their left
        // edges are at most 12 apart; the other edges are not compared.
        return WindowCohortResolver{}.resolveTrackedWindow(
            live, *profile, refresh, semantic, [this](const ManagedWindow&) { return exact; },
            [this](const ManagedWindow& tracked, const ManagedWindow& candidate) {
                // Counted so that a test can prove a match was made without asking this callback.
                ++sameProcessCalls;
                return tracked.hasStrongProcessEpoch(candidate);
            },
            [this](const ManagedWindow& window) -> std::optional<Rect> {
                const auto found = frames.find(window.trackingID());
                // A window without an entry has no known frame, which differs from having a frame
                // that disagrees.
                if (found == frames.end()) return std::nullopt;
                return found->second;
            },
            [](const Rect& a, const Rect& b) { return std::abs(a.minX() - b.minX()) <= 12; },
            [this](const ManagedWindow& window) {
                const auto found = shownTitles.find(window.trackingID());
                return found == shownTitles.end() ? window.title() : found->second;
            });
    }

    std::shared_ptr<DesktopProfile> profile = testing::makeProfile();
    // Null unless a test sets it, which tells the resolver that the caller has no exact match.
    std::shared_ptr<ManagedWindow> exact;
    // Keyed by tracking id and shared by tracked and live windows, so a live window needs an entry
    // of its own before frames can be compared.
    std::map<Uuid, Rect> frames;
    // What a tracked window shows now where its record holds an older title.
    std::map<Uuid, std::string> shownTitles;
    int sameProcessCalls = 0;
};

// The unassigned window shares the live one's tracking id and element and would match by itself.
// The caller's answer still wins, though that window is in no stack or list of the profile.
TEST_F(ResolveTrackedWindowTest, TheCallersExactMatchWinsFirst) {
    exact = cohortWindow({.number = 5});
    unassigned({cohortWindow({.number = 9})});
    EXPECT_EQ(resolve(cohortWindow({.number = 9})), exact);
}

TEST_F(ResolveTrackedWindowTest, ANewWrapperOfAnUnassignedWindowIsFoundWithoutSemanticRecovery) {
    const auto tracked = cohortWindow({.number = 1, .element = 77});
    const auto bound = cohortWindow({.number = 2, .element = 78, .windowID = 40});
    // The window of pid 101 comes first and has the wanted element 77, so a search by element
    // alone would stop at the wrong process.
    unassigned({cohortWindow({.number = 3, .pid = 101, .element = 77}), tracked, bound});

    // Three separate ties are tried: the element 77, then the window number 40 with a foreign
    // element, then the tracking id of number 1 with a foreign element.
    EXPECT_EQ(resolve(cohortWindow({.number = 9, .element = 77}), false, false), tracked);
    EXPECT_EQ(resolve(cohortWindow({.number = 9, .element = 99, .windowID = 40}), false, false), bound);
    EXPECT_EQ(resolve(cohortWindow({.number = 1, .element = 99}), false, false), tracked);
    EXPECT_EQ(sameProcessCalls, 0);
}

TEST_F(ResolveTrackedWindowTest, ARelaunchedApplicationIsNeverTheSameWrapper) {
    unassigned({cohortWindow({.number = 1, .element = 77, .windowID = 40}), cohortWindow({.number = 2, .launch = std::nullopt, .windowID = 41})});
    // Tracking id, element and window number all agree with the first window, but the launch dates
    // 2000 and 1000 do not, and that outweighs the three.
    EXPECT_EQ(resolve(cohortWindow({.number = 1, .launch = Date{2000}, .element = 77, .windowID = 40}), false, false), nullptr);
    // Unknown launch dates match each other, but never by window number.
    EXPECT_EQ(resolve(cohortWindow({.number = 9, .launch = std::nullopt, .element = 99, .windowID = 41}), false, false), nullptr);
}

TEST_F(ResolveTrackedWindowTest, SemanticRecoveryDecidesOnlyWhenOneWindowQualifies) {
    const auto first = cohortWindow({.number = 1, .title = "Inbox"});
    const auto second = cohortWindow({.number = 2, .title = "Inbox"});
    const auto drafts = cohortWindow({.number = 3, .title = "Drafts"});
    // The candidates are spread over two work areas, and the Inbox window of pid 101 must not
    // count as a third window with that title.
    stack(1, {first, drafts});
    stack(2, {second, cohortWindow({.number = 4, .pid = 101, .title = "Inbox"})});
    const auto live = cohortWindow({.number = 9, .title = "Inbox", .element = 99});
    frames[live->trackingID()] = Rect(100, 0, 10, 10);

    struct Case {
        const char* name;
        std::map<Uuid, Rect> trackedFrames;
        std::shared_ptr<ManagedWindow> expected;
    };
    // The live window's left edge is at 100. Edges at 95 and 105 are 5 away and agree, while 300
    // is 200 away and does not. Two agreeing windows settle nothing, and a single one is enough
    // even when its title differs, as with the drafts window.
    const std::vector<Case> cases{
        {"one of the titled windows agrees by frame", {{first->trackingID(), Rect(300, 0, 10, 10)}, {second->trackingID(), Rect(105, 0, 10, 10)}}, second},
        {"both agree", {{first->trackingID(), Rect(95, 0, 10, 10)}, {second->trackingID(), Rect(105, 0, 10, 10)}}, nullptr},
        {"neither agrees", {{first->trackingID(), Rect(300, 0, 10, 10)}}, nullptr},
        {"another title's window agrees alone", {{drafts->trackingID(), Rect(100, 0, 10, 10)}}, drafts},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Held as a copy, because the assignment to frames below replaces the entire map and with
        // it the live window's entry.
        auto liveFrame = frames.at(live->trackingID());
        frames = testCase.trackedFrames;
        frames[live->trackingID()] = liveFrame;
        EXPECT_EQ(resolve(live), testCase.expected);
    }

    // Window 8 has no frame, so the title alone has to decide, and just one tracked window of this
    // process is called Drafts. The next two lines show that this needs semantic recovery and the
    // same launch.
    EXPECT_EQ(resolve(cohortWindow({.number = 8, .title = "Drafts", .element = 98})), drafts);
    EXPECT_EQ(resolve(cohortWindow({.number = 8, .title = "Drafts", .element = 98}), false, /*semantic=*/false), nullptr);
    EXPECT_EQ(resolve(cohortWindow({.number = 8, .launch = Date{2000}, .title = "Drafts", .element = 98})), nullptr);

    // The titles compared are those the tracked windows show now: the
    // drafts window retitled since its record was made is found by its new
    // title, and no longer by the old one.
    shownTitles[drafts->trackingID()] = "Outbox";
    EXPECT_EQ(resolve(cohortWindow({.number = 8, .title = "Outbox", .element = 98})), drafts);
    EXPECT_EQ(resolve(cohortWindow({.number = 8, .title = "Drafts", .element = 98})), nullptr);
}

// The titles differ, so the window is found by its shared element 77. With refresh set, the live
// title is written into the tracked object itself, which the test sees through its own pointer.
TEST_F(ResolveTrackedWindowTest, TheFoundWindowTakesTheLiveMetadataOnlyWhenAsked) {
    const auto tracked = cohortWindow({.number = 1, .title = "Inbox", .element = 77});
    unassigned({tracked});
    resolve(cohortWindow({.number = 9, .title = "Inbox (3)", .element = 77}), /*refresh=*/false);
    EXPECT_EQ(tracked->title(), "Inbox");
    resolve(cohortWindow({.number = 9, .title = "Inbox (3)", .element = 77}), /*refresh=*/true);
    EXPECT_EQ(tracked->title(), "Inbox (3)");
}

}  // namespace
}  // namespace corvane
