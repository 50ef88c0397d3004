/*
 * Checks the rules by which a window record is bound to a window number, recognised as the same
 * window as another record, and refreshed from a newer one. The binding and identity rules are
 * tables of named cases, each run on freshly made records. Two ideas run through the tests:
 * evidence for a binding is weak (uniqueFrame) or strong (the other kinds used here), and records
 * from different launches of a process do not match. The refresh tests then show both at work,
 * since a refresh respects a strong binding and ignores a record from another launch.
 */
#include "CorvaneCore/model/ManagedWindow.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/model/ModelTestSupport.hpp"

namespace corvane {
namespace {

using testing::makeWindow;
using testing::WindowSpec;
using Evidence = CGWindowBindingEvidence;

// One row of the binding table: a starting state, one operation, and the complete binding expected
// afterwards. Because the evidence is compared along with the number, a row also catches a change
// in evidence alone.
struct BindingCase {
    std::string name;
    std::optional<CGWindowBinding> initial;
    // When set, the loop records a mismatch of 41 against 43 before the operation and expects to
    // find it unchanged afterwards.
    bool mismatchRecorded = false;
    std::function<void(ManagedWindow&)> operation;
    std::optional<CGWindowBinding> expected;
};

// Captures by value, because the returned function runs later, from the table's loop, when these
// parameters no longer exist.
std::function<void(ManagedWindow&)> bind(std::int64_t windowID, Evidence evidence) {
    return [=](ManagedWindow& window) { window.bindCGWindowID(windowID, evidence); };
}

// The call removes a uniqueFrame binding and leaves an axWindowNumber one in place, as the last
// rows of the table show.
std::function<void(ManagedWindow&)> invalidate() {
    return [](ManagedWindow& window) { window.invalidateStrongCGWindowBinding(); };
}

// A number below 1 is ignored. A weak binding may move to another number, on weak evidence too, or
// be upgraded in place: 41 by uniqueFrame becomes 41 by axPrivateDirect. A strong binding is
// final, so neither another number nor other evidence replaces it. A recorded mismatch blocks
// binding altogether, even for a record that is unbound or only weakly bound.
TEST(ManagedWindowBinding, FollowsTheBindingRules) {
    const CGWindowBinding weak41{41, Evidence::uniqueFrame};
    const std::vector<BindingCase> cases{
        {"an unbound record takes a weak binding", std::nullopt, false, bind(41, Evidence::uniqueFrame), weak41},
        {"window number 0 is ignored", std::nullopt, false, bind(0, Evidence::axWindowNumber), std::nullopt},
        {"a negative window number is ignored", weak41, false, bind(-3, Evidence::axWindowNumber), weak41},
        {"a strong binding is never moved to another number", CGWindowBinding{41, Evidence::activeProbe}, false,
         bind(42, Evidence::axWindowNumber), CGWindowBinding{41, Evidence::activeProbe}},
        {"a weak binding moves to another number", weak41, false, bind(42, Evidence::axWindowNumber),
         CGWindowBinding{42, Evidence::axWindowNumber}},
        {"a weak binding moves even on weak evidence", weak41, false, bind(42, Evidence::uniqueFrame), CGWindowBinding{42, Evidence::uniqueFrame}},
        {"weak evidence is upgraded by strong evidence for the same number", weak41, false, bind(41, Evidence::axPrivateDirect),
         CGWindowBinding{41, Evidence::axPrivateDirect}},
        {"weak evidence for the same number changes nothing", weak41, false, bind(41, Evidence::uniqueFrame), weak41},
        {"strong evidence is never downgraded", CGWindowBinding{41, Evidence::axWindowNumber}, false, bind(41, Evidence::uniqueFrame),
         CGWindowBinding{41, Evidence::axWindowNumber}},
        {"strong evidence is not traded for other strong evidence", CGWindowBinding{41, Evidence::axWindowNumber}, false,
         bind(41, Evidence::activeProbe), CGWindowBinding{41, Evidence::axWindowNumber}},
        {"a recorded mismatch blocks a new binding", std::nullopt, true, bind(41, Evidence::axWindowNumber), std::nullopt},
        {"a recorded mismatch blocks rebinding a weak binding", weak41, true, bind(42, Evidence::axWindowNumber), weak41},
        {"invalidation removes a unique-frame binding", weak41, false, invalidate(), std::nullopt},
        {"invalidation keeps a strong binding", CGWindowBinding{41, Evidence::axWindowNumber}, false, invalidate(),
         CGWindowBinding{41, Evidence::axWindowNumber}},
        {"invalidation of an unbound record changes nothing", std::nullopt, false, invalidate(), std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto window = makeWindow(1);
        std::optional<CGWindowIdentityMismatch> mismatch;
        if (testCase.mismatchRecorded) mismatch = CGWindowIdentityMismatch{41, 43};
        // Sets the starting state directly, past the rules under test. Binding through
        // bindCGWindowID() could not produce a weak binding after a mismatch has been recorded,
        // which one of the rows needs.
        window->restoreIdentityEvidence(testCase.initial, mismatch);

        testCase.operation(*window);

        EXPECT_EQ(window->cgBinding(), testCase.expected);
        // windowID() has no value apart from the binding: it gives the bound number, or nothing
        // for an unbound record.
        EXPECT_EQ(window->windowID(), testCase.expected ? std::optional(testCase.expected->windowID) : std::nullopt);
        EXPECT_EQ(window->cgIdentityMismatch(), mismatch);
    }
}

TEST(ManagedWindowBinding, IsCreatedOnlyForAWindowNumberOfAtLeastOne) {
    const std::vector<std::pair<std::optional<std::int64_t>, bool>> cases{{std::nullopt, false}, {0, false}, {-5, false}, {1, true}, {4711, true}};
    for (const auto& [windowID, bound] : cases) {
        // The value -999 only labels the case without a window ID in a failure message; no row
        // uses it as a real number.
        SCOPED_TRACE(windowID.value_or(-999));
        auto window = makeWindow(WindowSpec{.windowID = windowID, .evidence = Evidence::activeProbe});
        EXPECT_EQ(window->cgBinding().has_value(), bound);
        // The row without a window ID expects no binding, so this check also keeps *windowID from
        // being read when it is empty.
        if (bound) {
            EXPECT_EQ(window->cgBinding(), (CGWindowBinding{*windowID, Evidence::activeProbe}));
        }
    }
}

// An empty argument clears its value and does not mean "leave as it is": the first call removes
// the binding to 7, and the second removes the mismatch.
TEST(ManagedWindowBinding, RestoringIdentityEvidenceSetsExactlyTheGivenValues) {
    auto window = makeWindow(WindowSpec{.windowID = 7});
    window->restoreIdentityEvidence(std::nullopt, CGWindowIdentityMismatch{7, 8});
    EXPECT_EQ(window->cgBinding(), std::nullopt);
    EXPECT_EQ(window->cgIdentityMismatch(), (CGWindowIdentityMismatch{7, 8}));

    window->restoreIdentityEvidence(CGWindowBinding{9, Evidence::uniqueFrame}, std::nullopt);
    EXPECT_EQ(window->cgBinding(), (CGWindowBinding{9, Evidence::uniqueFrame}));
    EXPECT_EQ(window->cgIdentityMismatch(), std::nullopt);
}

struct SameWindowCase {
    std::string name;
    WindowSpec a;
    WindowSpec b;
    bool expected;
};

// Launch dates come first: when they differ, or just one is known, even an equal tracking id or
// element does not match. Two unknown dates are enough for those two signs, but not for an equal
// window number, which needs known, equal dates and the same process ID. The strength of the
// evidence does not matter here, since a weak binding to 7 matches a strong one.
TEST(ManagedWindowIdentity, DecidesWhetherTwoRecordsAreTheSameWindow) {
    // Two launch times for what is otherwise the same process. A process ID can be used again, so
    // the date is what tells the two instances apart.
    const Date launch{500};
    const Date relaunch{900};
    const std::vector<SameWindowCase> cases{
        {"the same tracking id with equal launch dates", {.number = 1}, {.number = 1, .elementObjectID = 99}, true},
        {"the same tracking id with both launch dates unknown", {.number = 1, .launchDate = std::nullopt},
         {.number = 1, .launchDate = std::nullopt, .elementObjectID = 99}, true},
        {"the same tracking id after a relaunch", {.number = 1, .launchDate = launch}, {.number = 1, .launchDate = relaunch}, false},
        {"the same tracking id with a known and an unknown launch date", {.number = 1, .launchDate = launch},
         {.number = 1, .launchDate = std::nullopt}, false},
        {"equal elements of compatible processes", {.number = 1, .elementObjectID = 5}, {.number = 2, .elementObjectID = 5}, true},
        {"equal elements with both launch dates unknown", {.number = 1, .launchDate = std::nullopt, .elementObjectID = 5},
         {.number = 2, .launchDate = std::nullopt, .elementObjectID = 5}, true},
        {"equal elements of another process instance", {.number = 1, .launchDate = launch, .elementObjectID = 5},
         {.number = 2, .launchDate = relaunch, .elementObjectID = 5}, false},
        {"the same window number under a strong epoch, one binding weak",
         {.number = 1, .launchDate = launch, .windowID = 7},
         {.number = 2, .launchDate = launch, .windowID = 7, .evidence = Evidence::uniqueFrame}, true},
        {"the same window number with unknown launch dates", {.number = 1, .launchDate = std::nullopt, .windowID = 7},
         {.number = 2, .launchDate = std::nullopt, .windowID = 7}, false},
        {"the same window number in another process", {.number = 1, .pid = 100, .windowID = 7}, {.number = 2, .pid = 101, .windowID = 7},
         false},
        {"different window numbers under a strong epoch", {.number = 1, .windowID = 7}, {.number = 2, .windowID = 8}, false},
        {"one record unbound", {.number = 1, .windowID = 7}, {.number = 2}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto a = makeWindow(testCase.a);
        auto b = makeWindow(testCase.b);
        EXPECT_EQ(a->isSameWindow(*b), testCase.expected);
        // Asked in both directions, because the answer must not depend on which record is the
        // receiver.
        EXPECT_EQ(b->isSameWindow(*a), testCase.expected);
    }
}

// The tracking id plays no part here, unlike in isSameWindow(): number 2 with element 5 matches,
// while number 1 with element 6 does not. Equal elements still fail when the launch dates differ.
TEST(ManagedWindowIdentity, SameRuntimeWindowNeedsEqualElementsAndCompatibleEpochs) {
    auto window = makeWindow(WindowSpec{.number = 1, .elementObjectID = 5});
    EXPECT_TRUE(window->isSameRuntimeAXWindow(*makeWindow(WindowSpec{.number = 2, .elementObjectID = 5})));
    EXPECT_FALSE(window->isSameRuntimeAXWindow(*makeWindow(WindowSpec{.number = 1, .elementObjectID = 6})));
    EXPECT_FALSE(window->isSameRuntimeAXWindow(*makeWindow(WindowSpec{.number = 2, .launchDate = Date{2}, .elementObjectID = 5})));
}

TEST(ManagedWindowMetadata, RefreshKeepsARealAppNameAndTakesEveryOtherField) {
    auto window = makeWindow(WindowSpec{.number = 1, .windowID = 7, .appName = "Mail", .title = "Inbox"});
    // Belongs to the record being refreshed; the fresh one never sets it, and the refresh must not
    // reset it.
    window->setSubroleRereadUptime(3.5);
    auto fresh = ManagedWindow::make({
        .element = AXElement::uiObject(100, 1),
        .appElement = AXElement::application(100),
        .pid = 100,
        .appName = "pid:100",
        .bundleIdentifier = "",
        .title = "",
        .role = "AXWindow",
        .subrole = "AXDialog",
        .windowID = 8,
        .isModal = true,
        .processLaunchDate = Date{1000},
        .trackingID = testing::trackingIDNumber(2),
    });

    window->refreshMetadata(*fresh);

    EXPECT_EQ(window->appName(), "Mail");
    EXPECT_EQ(window->bundleIdentifier(), "com.example.app");
    EXPECT_EQ(window->title(), "");
    EXPECT_EQ(window->subrole(), "AXDialog");
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->cgBinding(), (CGWindowBinding{7, Evidence::axWindowNumber}));
    EXPECT_EQ(window->subroleRereadUptime(), 3.5);
}

// The reverse of the case above: here the kept name is the "pid:" form, so a real one replaces it.
// The mismatch is copied over and takes the binding to 7 with it, although that binding is strong
// and bindCGWindowID() could not have moved it.
TEST(ManagedWindowMetadata, RefreshTakesARealNameAndAMismatchThatDropsTheBinding) {
    auto window = makeWindow(WindowSpec{.number = 1, .windowID = 7, .appName = "pid:100"});
    auto fresh = makeWindow(WindowSpec{.number = 2, .appName = "Mail", .title = "Drafts"});
    fresh->restoreIdentityEvidence(std::nullopt, CGWindowIdentityMismatch{7, 9});

    window->refreshMetadata(*fresh);

    EXPECT_EQ(window->appName(), "Mail");
    EXPECT_EQ(window->title(), "Drafts");
    EXPECT_EQ(window->cgBinding(), std::nullopt);
    EXPECT_EQ(window->cgIdentityMismatch(), (CGWindowIdentityMismatch{7, 9}));
}

// Launch dates 1 and 2 differ, so nothing is copied. "Other" and "Drafts" are a real name and a
// non-empty title, so it is the launch check alone that keeps them out.
TEST(ManagedWindowMetadata, RefreshFromAnotherLaunchOfTheProcessChangesNothing) {
    auto window = makeWindow(WindowSpec{.number = 1, .launchDate = Date{1}, .title = "Inbox"});
    auto relaunched = makeWindow(WindowSpec{.number = 2, .launchDate = Date{2}, .appName = "Other", .title = "Drafts"});
    window->refreshMetadata(*relaunched);
    EXPECT_EQ(window->appName(), "Mail");
    EXPECT_EQ(window->title(), "Inbox");
}

// Source and target are one object here, so a refresh that cleared a field before copying it would
// lose the value.
TEST(ManagedWindowMetadata, RefreshingFromItselfKeepsItsState) {
    auto window = makeWindow(WindowSpec{.number = 1, .windowID = 7});
    window->refreshMetadata(*window);
    EXPECT_EQ(window->title(), "Inbox");
    EXPECT_EQ(window->windowID(), 7);
}

// Unlike an empty title in a refresh, an empty subrole is treated as no answer, and the known
// value stays.
TEST(ManagedWindowMetadata, AnEmptySubroleNeverReplacesTheOldOne) {
    auto window = makeWindow(1);
    window->refreshSubrole("");
    EXPECT_EQ(window->subrole(), "AXStandardWindow");
    window->refreshSubrole("AXDialog");
    EXPECT_EQ(window->subrole(), "AXDialog");
}

// App name and title are each cut to 256 characters, followed by an ellipsis and the full length.
// The byte E9 is not valid UTF-8 before a space and becomes one replacement character, so the long
// title counts 5 + 65536 = 65541 characters and keeps 5 + 251 of them.
TEST(ManagedWindowMetadata, DisplayNameJoinsAppNameAndTitle) {
    EXPECT_EQ(makeWindow(WindowSpec{.appName = "Mail", .title = ""})->displayName(), "Mail");
    EXPECT_EQ(makeWindow(WindowSpec{.appName = "Mail", .title = "Inbox"})->displayName(), "Mail - Inbox");
    // What a program sets goes into messages and log lines valid and cut.
    EXPECT_EQ(makeWindow(WindowSpec{.appName = std::string(128 * 1024, 'C'), .title = "caf\xE9 " + std::string(64 * 1024, 't')})->displayName(),
              std::string(256, 'C') + "\u2026 (131072 characters) - caf\uFFFD " + std::string(251, 't') + "\u2026 (65541 characters)");
    // A title read from the window now takes the kept one's place, made
    // valid and cut the same way.
    const auto inbox = makeWindow(WindowSpec{.appName = "Mail", .title = "Inbox"});
    EXPECT_EQ(inbox->displayName("Outbox"), "Mail - Outbox");
    // An empty argument is a title in its own right: it drops the separator and does not fall back
    // to the kept "Inbox".
    EXPECT_EQ(inbox->displayName(""), "Mail");
    // Counts 5 + 300 = 305 characters, so 49 of the 300 letters are cut.
    EXPECT_EQ(inbox->displayName("caf\xE9 " + std::string(300, 't')), "Mail - caf\uFFFD " + std::string(251, 't') + "\u2026 (305 characters)");
}

}  // namespace
}  // namespace corvane
