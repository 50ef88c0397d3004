/*
 * Checks when the server's off-screen record of a window may count as a leftover that its
 * application no longer has. A small fake system is built in which the sources agree, and the
 * first test runs it nearly as it stands. The table test then spoils one source per row, or
 * changes an answer between two reads, and expects the verifier to refuse. confirms() builds a new
 * verifier over the same fakes at each call, so whatever a case changed beforehand is what that
 * verifier sees. The last test counts calls on the fakes to show that a passed deadline stops the
 * check early.
 */
#include "CorvaneCore/system/DetachedWindowBackingVerifier.hpp"
#include "CorvaneCore/system/SystemTestSupport.hpp"
#include "Support/TestClock.hpp"
#include "Support/system/FakeAccessibility.hpp"
#include "Support/system/FakeApplications.hpp"
#include "Support/system/FakeSpaceFramework.hpp"
#include "Support/system/FakeWindowServer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using testing::RowSpec;
using testing::windowRow;

constexpr ProcessID kPID = 700;
constexpr std::int64_t kWindow = 42;

// Gives two displays with a single Space each, which is also the current one. displays(1, 5) shows
// Space 1 on MAIN and Space 5 on SIDE, with the uuids U1 and U5.
PlistValue displays(std::uint64_t mainSpace, std::uint64_t sideSpace) {
    const auto display = [](const std::string& identifier, std::uint64_t current) {
        const PlistValue space = PlistValue::map({{"id64", current}, {"uuid", "U" + std::to_string(current)}});
        return PlistValue::map({{"Display Identifier", identifier}, {"Current Space", space}, {"Spaces", PlistValue::list({space})}});
    };
    return PlistValue::list({display("MAIN", mainSpace), display("SIDE", sideSpace)});
}

// Editor (pid 700) still has windows 43 and 44; the server keeps an
// off-screen record of its window 42 on both shown Spaces, 1 and 5.
struct DetachedBackingWorld {
    // Time stands at 100 until a case advances it, so the default deadline of 100.75 leaves 0.75
    // seconds.
    TestClock clock{100};
    testing::FakeProcessServices processServices;
    testing::FakeApplicationWorkspace applications;
    testing::FakeAccessibility accessibility;
    testing::FakeWindowServer windowServer;
    testing::FakeSpaceFramework spaceFramework;
    std::shared_ptr<testing::FakeRunningApplication> editor = applications.add(kPID, "com.example.editor");
    const AXElement firstWindow = AXElement::uiObject(kPID, 1);
    const AXElement secondWindow = AXElement::uiObject(kPID, 2);
    // The first window answers 43 and the other one 44. Neither is 42, which is what shows that
    // the application has let window 42 go.
    std::function<AXPrivateWindowNumberAnswer(const AXElement&)> privateNumber = [this](const AXElement& element) {
        return AXPrivateWindowNumberAnswer{AXError::success, element == firstWindow ? 43u : 44u};
    };
    std::function<std::optional<PlistValue>()> displayAnswer = [] { return std::optional(displays(1, 5)); };
    // Space 9 is shown on no display. The window may be on more Spaces than the shown ones, as
    // long as 1 and 5 are both among them.
    std::function<std::optional<PlistValue>()> windowSpacesAnswer = [] { return std::optional(PlistValue::list({1, 5, 9})); };
    bool privateLookupInstalled = true;
    bool privateWindowIDEnabled = true;

    DetachedBackingWorld() {
        processServices.setStartTime(kPID, ProcessStartTime{1000, 0});
        accessibility.setAttribute(AXElement::application(kPID), "AXWindows", PlistValue::list({firstWindow, secondWindow}));
        // Window 44 has no row here although the application reports it, and the confirmation
        // still holds: the record that matters is the one of window 42.
        windowServer.setWindowList(window_list_option::kAll, PlistValue::list({windowRow({.windowID = 43, .onScreen = true}),
                                                                               windowRow({.windowID = kWindow, .onScreen = false})}));
        spaceFramework.framework->mainConnection = [] { return SpaceConnectionID{7}; };
        // The answer is looked up through displayAnswer at each call, so a case can replace it
        // after the world is built.
        spaceFramework.framework->managedDisplaySpaces = [this](SpaceConnectionID) { return displayAnswer(); };
        spaceFramework.framework->answerActiveDisplay("MAIN");
        spaceFramework.framework->spacesForWindows = [this](SpaceConnectionID, std::int32_t, const std::vector<WindowNumber>& windows) {
            // Runs in each test that gets this far: the Spaces must be asked for window 42 alone.
            EXPECT_EQ(windows, std::vector<WindowNumber>{kWindow});
            return windowSpacesAnswer();
        };
    }

    // The lookup is installed before the identity and the verifier are built, because resolving it
    // is part of building them; installed later, it would come too late to be found.
    bool confirms(double deadline = 100.75) {
        if (privateLookupInstalled) {
            accessibility.setPrivateLookup([this](const AXElement& element) { return privateNumber(element); });
        }
        const AXPrivateWindowIdentity privateIdentity(accessibility);
        const DetachedWindowBackingVerifier verifier({clock, processServices, applications, accessibility, windowServer, spaceFramework},
                                                     privateIdentity, privateWindowIDEnabled);
        // The launch date of 1000 seconds matches the start time set in the constructor. With a
        // start time of 2000 the pid still agrees, but the process is another one.
        const NativeWindowIdentity identity{{kPID, Date::fromSecondsSince1970(1000)}, kWindow};
        return verifier.confirmsDetachedBacking(identity, deadline);
    }

    void setBacking(RowSpec row) {
        windowServer.setWindowList(window_list_option::kAll, PlistValue::list({windowRow({.windowID = 43, .onScreen = true}), windowRow(row)}));
    }
    // The answer changes after the first look.
    static std::function<std::optional<PlistValue>()> changingAfterFirstCall(PlistValue first, PlistValue later) {
        // The count lives in the closure: call 1 gives `first`, and call 2 and later ones give
        // `later`.
        return [first, later, calls = 0]() mutable { return std::optional(++calls == 1 ? first : later); };
    }
};

TEST(DetachedWindowBacking, ConfirmsAnOffScreenRecordOnEveryShownSpaceThatTheApplicationNoLongerHas) {
    DetachedBackingWorld world;
    EXPECT_TRUE(world.confirms());

    // This row leaves .onScreen unset instead of giving false, and the answer must stay yes.
    DetachedBackingWorld withoutOnScreenFlag;
    withoutOnScreenFlag.setBacking({.windowID = kWindow});
    EXPECT_TRUE(withoutOnScreenFlag.confirms());
}

// Each row departs from the confirming world in one respect and gets a world of its own, so a yes
// points straight at the source that was not heeded.
TEST(DetachedWindowBacking, AnyMissingOrDisagreeingSourceLeavesTheRemovalUnproven) {
    struct Case {
        std::string name;
        std::function<void(DetachedBackingWorld&)> change;
    };
    const std::vector<Case> cases{
        {"the window is listed on screen", [](auto& world) { world.setBacking({.windowID = kWindow, .onScreen = true}); }},
        {"the record belongs to another process", [](auto& world) { world.setBacking({.windowID = kWindow, .pid = 701}); }},
        {"the server has no record of the window",
         [](auto& world) { world.windowServer.setWindowList(window_list_option::kAll, PlistValue::list({windowRow({.windowID = 43})})); }},
        {"the server gives no list", [](auto& world) { world.windowServer.setWindowList(window_list_option::kAll, std::nullopt); }},
        {"the application was relaunched under the same pid",
         [](auto& world) { world.processServices.setStartTime(kPID, ProcessStartTime{2000, 0}); }},
        {"the process is gone", [](auto& world) { world.processServices.setStartTime(kPID, std::nullopt); }},
        {"the application is hidden", [](auto& world) { world.editor->hidden = true; }},
        {"the application terminated", [](auto& world) { world.editor->terminated = true; }},
        {"the system has no private window-number lookup", [](auto& world) { world.privateLookupInstalled = false; }},
        {"the private window-number lookup is switched off", [](auto& world) { world.privateWindowIDEnabled = false; }},
        {"one of the application's windows cannot be numbered",
         [](auto& world) {
             // The second window answers with success but the number 0. It could be window 42
             // itself, so the list no longer proves that 42 is gone.
             world.privateNumber = [&world](const AXElement& element) {
                 return AXPrivateWindowNumberAnswer{AXError::success, element == world.firstWindow ? 43u : 0u};
             };
         }},
        {"the application still has the window",
         [](auto& world) { world.privateNumber = [](const AXElement&) { return AXPrivateWindowNumberAnswer{AXError::success, 42}; }; }},
        {"the application's windows cannot be read",
         [](auto& world) { world.accessibility.setAttribute(AXElement::application(kPID), "AXWindows", std::unexpected(AXError::cannotComplete)); }},
        {"the application's windows are not all elements",
         [](auto& world) {
             world.accessibility.setAttribute(AXElement::application(kPID), "AXWindows", PlistValue::list({world.firstWindow, "window"}));
         }},
        {"the window is on the Space of only one display", [](auto& world) { world.windowSpacesAnswer = [] { return std::optional(PlistValue::list({1})); }; }},
        {"the window's Spaces cannot be read", [](auto& world) { world.windowSpacesAnswer = [] { return std::optional<PlistValue>(); }; }},
        {"no Space is shown", [](auto& world) { world.displayAnswer = [] { return std::optional(PlistValue(PlistList{})); }; }},
        {"the Space framework is missing", [](auto& world) { world.spaceFramework.framework = nullptr; }},
        {"the shown Spaces change between the two looks",
         [](auto& world) { world.displayAnswer = DetachedBackingWorld::changingAfterFirstCall(displays(1, 5), displays(1, 6)); }},
        {"the window's Spaces change between the two looks",
         [](auto& world) {
             // Only Space 9 disappears, and the shown Spaces 1 and 5 stay. Either answer would
             // pass by itself; it is the difference between them that must refuse.
             world.windowSpacesAnswer = DetachedBackingWorld::changingAfterFirstCall(PlistValue::list({1, 5, 9}), PlistValue::list({1, 5}));
         }},
        {"the application hides while its windows are read",
         [](auto& world) {
             // The application hides in the middle of the check, so looking at its state only at
             // the start would miss it.
             world.privateNumber = [&world](const AXElement&) {
                 world.editor->hidden = true;
                 return AXPrivateWindowNumberAnswer{AXError::success, 43};
             };
         }},
        {"the deadline passes while the windows are read",
         [](auto& world) {
             // Each read costs 0.5 seconds: the first ends at 100.5, within the deadline of
             // 100.75, and a second one at 101, past it.
             world.privateNumber = [&world](const AXElement&) {
                 world.clock.advance(0.5);
                 return AXPrivateWindowNumberAnswer{AXError::success, 43};
             };
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DetachedBackingWorld world;
        testCase.change(world);
        EXPECT_FALSE(world.confirms());
    }
}

// The deadline of 100 equals the clock's reading, so a deadline just reached already counts as
// passed.
TEST(DetachedWindowBacking, APassedDeadlineAnswersNoWithoutAskingTheSystem) {
    DetachedBackingWorld world;
    const int accessibilityCallsBefore = world.accessibility.callCount();

    EXPECT_FALSE(world.confirms(100));

    EXPECT_EQ(world.processServices.callCount(), 0);
    EXPECT_EQ(world.applications.callCount(), 0);
    // Only the private lookup's resolution when the verifier was built.
    EXPECT_EQ(world.accessibility.callCount(), accessibilityCallsBefore + 1);
    EXPECT_TRUE(world.windowServer.requestedOptions().empty());
    EXPECT_EQ(world.spaceFramework.opens, 0);
}

}  // namespace
}  // namespace corvane
