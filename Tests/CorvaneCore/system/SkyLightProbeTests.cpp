#include "CorvaneCore/system/PlistNumbers.hpp"
#include "CorvaneCore/system/SkyLightProbe.hpp"
#include "Support/system/FakeSpaceFramework.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using testing::FakeSpaceFramework;
using testing::FakeSpaceImage;
using IDs = std::set<std::uint64_t>;

struct SpaceSpec {
    std::uint64_t id64 = 0;
    std::string uuid{};
    std::uint64_t type = 0;
};

PlistValue space(const SpaceSpec& spec) {
    PlistMap entries{{"id64", spec.id64}, {"ManagedSpaceID", spec.id64}, {"type", spec.type}};
    if (!spec.uuid.empty()) entries.emplace("uuid", spec.uuid);
    return PlistValue(std::move(entries));
}

PlistValue display(const std::string& identifier, std::optional<PlistValue> current, PlistList spaces) {
    PlistMap entries{{"Display Identifier", identifier}, {"Spaces", std::move(spaces)}};
    if (current) entries.emplace("Current Space", std::move(*current));
    return PlistValue(std::move(entries));
}

std::vector<int> desktopIndexes(const std::vector<NativeSpaceInfo>& spaces) {
    std::vector<int> result;
    for (const auto& info : spaces) result.push_back(info.desktopIndex);
    return result;
}

std::vector<std::uint64_t> spaceIDs(const std::vector<NativeSpaceInfo>& spaces) {
    std::vector<std::uint64_t> result;
    for (const auto& info : spaces) result.push_back(info.id64);
    return result;
}

// Two displays: "MAIN" with Desktops 1, 2, a full-screen Space and Desktop 3
// showing Desktop 2; "SIDE" with Desktops 4, a Space of kind 7 and
// Desktop 5, showing Desktop 5.
PlistValue twoDisplays() {
    return PlistValue(PlistList{
        display("MAIN", space({.id64 = 2, .uuid = "U2"}),
                {space({.id64 = 1, .uuid = "U1"}), space({.id64 = 2, .uuid = "U2"}), space({.id64 = 30, .uuid = "FS", .type = 4}),
                 space({.id64 = 3, .uuid = "U3"})}),
        "not a display",
        display("SIDE", space({.id64 = 5, .uuid = "U5"}),
                {space({.id64 = 4, .uuid = "U4"}), space({.id64 = 70, .uuid = "O7", .type = 7}), space({.id64 = 5, .uuid = "U5"})}),
    });
}

TEST(SkyLightProbeCapability, ReportsTheFirstMissingPieceInOrder) {
    struct Case {
        std::string name;
        std::function<void(FakeSpaceFramework&)> setUp;
        NativeSpaceCapability expected;
    };
    const std::vector<Case> cases{
        {"nothing can be opened", [](FakeSpaceFramework& framework) { framework.framework = nullptr; },
         NativeSpaceCapability::unavailable("SkyLight could not be loaded")},
        {"no connection function, nor anything else", [](FakeSpaceFramework&) {},
         NativeSpaceCapability::unavailable("SkyLight symbol SLSMainConnectionID is unavailable")},
        {"a connection without the display list",
         [](FakeSpaceFramework& framework) { framework.framework->mainConnection = [] { return SpaceConnectionID{7}; }; },
         NativeSpaceCapability::unavailable("SkyLight symbol SLSCopyManagedDisplaySpaces is unavailable")},
        {"two displays and no active display", [](FakeSpaceFramework& framework) { framework.framework->answerDisplays(twoDisplays()); },
         NativeSpaceCapability::unavailable("The active native Space could not be identified")},
        {"an active display",
         [](FakeSpaceFramework& framework) {
             framework.framework->answerDisplays(twoDisplays());
             framework.framework->answerActiveDisplay("SIDE");
         },
         NativeSpaceCapability::available()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeSpaceFramework framework;
        testCase.setUp(framework);
        EXPECT_EQ(SkyLightProbe(framework).capability(), testCase.expected);
    }
}

TEST(SkyLightProbe, WorksFromTheProcessImageWhenTheFrameworkIsMissing) {
    FakeSpaceFramework framework;
    framework.framework = nullptr;
    framework.processImage = std::make_shared<FakeSpaceImage>();
    framework.processImage->answerDisplays(twoDisplays());
    framework.processImage->answerActiveDisplay("MAIN");

    const SkyLightProbe probe(framework);

    EXPECT_EQ(framework.openedPaths, std::vector<std::string>{std::string(kSpaceFrameworkPath)});
    EXPECT_TRUE(probe.capability().isAvailable());
    EXPECT_EQ(probe.spaceSnapshot().allSpaces.size(), 5u);
}

TEST(SkyLightProbe, NumbersDesktopsAcrossDisplaysAndLeavesOtherKindsUnnumbered) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(twoDisplays());
    // The active display shows its full-screen Space.
    framework.framework->answerActiveDisplay("MAIN", 30);

    const auto snapshot = SkyLightProbe(framework).spaceSnapshot();

    EXPECT_EQ(spaceIDs(snapshot.allSpaces), (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(desktopIndexes(snapshot.allSpaces), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(snapshot.allSpaces[3], (NativeSpaceInfo{4, 4, "U4", "SIDE", 4, NativeSpaceKind::desktop()}));
    // The active Space replaces its display's entry; sorting puts the
    // unnumbered full-screen Space first.
    const NativeSpaceInfo fullScreen{30, 30, "FS", "MAIN", 0, NativeSpaceKind::fullScreen()};
    EXPECT_EQ(snapshot.currentSpaces, (std::vector<NativeSpaceInfo>{fullScreen, {5, 5, "U5", "SIDE", 5, NativeSpaceKind::desktop()}}));
    EXPECT_EQ(snapshot.selectedSpace, fullScreen);
}

TEST(SkyLightProbe, ADisplayWithoutACurrentSpaceStillCountsItsDesktops) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(PlistValue(PlistList{
        display("MAIN", std::nullopt, {space({.id64 = 1, .uuid = "U1"}), space({.id64 = 2, .uuid = "U2"})}),
        display("SIDE", space({.id64 = 3, .uuid = "U3"}), {space({.id64 = 3, .uuid = "U3"})}),
    }));

    const auto snapshot = SkyLightProbe(framework).spaceSnapshot();

    EXPECT_EQ(snapshot.currentSpaces, (std::vector<NativeSpaceInfo>{{3, 3, "U3", "SIDE", 3, NativeSpaceKind::desktop()}}));
    EXPECT_EQ(snapshot.selectedSpace, std::nullopt);
}

TEST(SkyLightProbe, TheActiveSpaceReplacesItsDisplaysEntryWhateverTheLetterCase) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(PlistValue(PlistList{
        display("a1b2-main", space({.id64 = 1, .uuid = "U1"}), {space({.id64 = 1, .uuid = "U1"}), space({.id64 = 2, .uuid = "U2"})}),
    }));
    framework.framework->answerActiveDisplay("A1B2-MAIN", 2);

    const SkyLightProbe probe(framework);
    const auto snapshot = probe.spaceSnapshot();

    const NativeSpaceInfo selected{2, 2, "U2", "a1b2-main", 2, NativeSpaceKind::desktop()};
    EXPECT_EQ(snapshot.currentSpaces, std::vector<NativeSpaceInfo>{selected});
    EXPECT_EQ(snapshot.selectedSpace, selected);
    EXPECT_EQ(probe.activeSpaceInfo(), selected);
}

TEST(SkyLightProbe, ASingleDisplayNeedsNoActiveDisplayAndAnUnknownActiveSpaceLeavesItsCurrentOne) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(
        PlistValue(PlistList{display("MAIN", space({.id64 = 2}), {space({.id64 = 1, .uuid = "U1"}), space({.id64 = 2, .uuid = "U2"})})}));
    EXPECT_EQ(SkyLightProbe(framework).activeSpaceInfo()->id64, 2u);

    framework.framework->answerActiveDisplay("MAIN", 0);
    EXPECT_EQ(SkyLightProbe(framework).activeSpaceInfo()->id64, 2u);
}

TEST(SkyLightProbe, OneProbeFollowsEveryChangeOfTheDisplayListAndTheActiveSpace) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(twoDisplays());
    framework.framework->answerActiveDisplay("MAIN", 2);
    const SkyLightProbe probe(framework);
    const auto first = probe.spaceSnapshot();
    EXPECT_EQ(probe.spaceSnapshot(), first);
    EXPECT_EQ(first.selectedSpace->id64, 2u);

    framework.framework->answerActiveDisplay("SIDE", 5);
    EXPECT_EQ(probe.spaceSnapshot().selectedSpace->id64, 5u);
    framework.framework->answerActiveDisplay("MAIN", 3);
    EXPECT_EQ(probe.spaceSnapshot().selectedSpace->id64, 3u);

    framework.framework->answerDisplays(
        PlistValue(PlistList{display("MAIN", space({.id64 = 3, .uuid = "U3"}), {space({.id64 = 3, .uuid = "U3-RENAMED"})})}));
    const auto renamed = probe.spaceSnapshot();
    EXPECT_EQ(spaceIDs(renamed.allSpaces), std::vector<std::uint64_t>{3});
    EXPECT_EQ(renamed.selectedSpace->uuid, "U3-RENAMED");
    // The shared answer is the copied one, read as fresh.
    ASSERT_NE(probe.sharedActiveSpaceInfo(), nullptr);
    EXPECT_EQ(*probe.sharedActiveSpaceInfo(), probe.activeSpaceInfo());
    framework.framework->managedDisplaySpaces = [](SpaceConnectionID) -> std::optional<PlistValue> { return std::nullopt; };
    EXPECT_EQ(probe.sharedActiveSpaceInfo(), nullptr);
}

TEST(SkyLightProbe, WithoutADisplayListTheSnapshotIsEmpty) {
    for (const std::optional<PlistValue>& answer : {std::optional<PlistValue>(), std::optional<PlistValue>(PlistValue("displays"))}) {
        FakeSpaceFramework framework;
        framework.framework->mainConnection = [] { return SpaceConnectionID{7}; };
        framework.framework->managedDisplaySpaces = [answer](SpaceConnectionID) { return answer; };
        framework.framework->answerActiveDisplay("MAIN", 1);
        const SkyLightProbe probe(framework);
        EXPECT_EQ(probe.spaceSnapshot(), NativeSpaceSnapshot{});
        EXPECT_EQ(probe.activeSpaceInfo(), std::nullopt);
    }
}

TEST(SkyLightProbe, ResolvesAMissingUUIDOnlyWhenItIsCertain) {
    const PlistValue noUUID = PlistValue::map({{"id64", 5}});
    struct Case {
        std::string name;
        PlistValue current;
        PlistList spaces;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"the first Desktop of the machine", PlistValue::map({{"id64", 1}}), {PlistValue::map({{"id64", 1}})},
         "00000000-0000-0000-0000-000000000001"},
        {"the first Desktop with a managed id of 1", PlistValue::map({{"id64", 1}}), {PlistValue::map({{"id64", 1}, {"ManagedSpaceID", 1}})},
         "00000000-0000-0000-0000-000000000001"},
        {"id 1 with another managed id is not the first Desktop", PlistValue::map({{"id64", 1}}),
         {PlistValue::map({{"id64", 1}, {"ManagedSpaceID", 9}})}, ""},
        {"the unique current Space borrows the display's current UUID", PlistValue::map({{"id64", 5}, {"uuid", "CURRENT"}}), {noUUID},
         "CURRENT"},
        {"a second Space with the same id prevents borrowing", PlistValue::map({{"id64", 5}, {"uuid", "CURRENT"}}), {noUUID, noUUID}, ""},
        {"a Space of another kind does not borrow", PlistValue::map({{"id64", 5}, {"uuid", "CURRENT"}, {"type", 4}}), {noUUID}, ""},
        {"a current Space without a UUID lends nothing", PlistValue::map({{"id64", 5}, {"uuid", ""}}), {noUUID}, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeSpaceFramework framework;
        framework.framework->answerDisplays(PlistValue(PlistList{display("MAIN", testCase.current, testCase.spaces)}));
        const auto snapshot = SkyLightProbe(framework).spaceSnapshot();
        ASSERT_EQ(snapshot.currentSpaces.size(), 1u);
        EXPECT_EQ(snapshot.currentSpaces.front().uuid, testCase.expected);
    }
}

TEST(SkyLightProbe, ReadsSpaceNumbersLeniently) {
    FakeSpaceFramework framework;
    framework.framework->answerDisplays(PlistValue(PlistList{display(
        "MAIN", PlistValue::map({{"ManagedSpaceID", "+12"}}),
        {PlistValue::map({{"id64", "+12"}, {"ManagedSpaceID", -4}, {"uuid", "U12"}, {"type", "4"}}),
         PlistValue::map({{"ManagedSpaceID", 13.0}, {"uuid", "U13"}, {"type", "unknown"}})})}));

    const auto snapshot = SkyLightProbe(framework).spaceSnapshot();

    EXPECT_EQ(snapshot.currentSpaces, (std::vector<NativeSpaceInfo>{{12, 12, "U12", "MAIN", 0, NativeSpaceKind::fullScreen()}}));
    EXPECT_EQ(snapshot.allSpaces, (std::vector<NativeSpaceInfo>{{13, 13, "U13", "MAIN", 1, NativeSpaceKind::desktop()}}));
}

TEST(PlistNumbers, UnsignedReadingAcceptsWhatTheServerMayWrite) {
    struct Case {
        PlistValue value;
        std::optional<std::uint64_t> expected;
    };
    const std::vector<Case> cases{
        {std::uint64_t{18446744073709551615u}, 18446744073709551615u},
        {std::int64_t{7}, 7},
        {std::int64_t{-1}, std::nullopt},
        {9.99, 9},
        {-0.5, 0},
        {-1.5, std::nullopt},
        {"42", 42},
        {"+42", 42},
        {"-42", std::nullopt},
        {"+", std::nullopt},
        {"4 2", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {true, std::nullopt},
        {PlistNull{}, std::nullopt},
    };
    for (const auto& testCase : cases) EXPECT_EQ(plist_numbers::uint64Value(&testCase.value), testCase.expected) << describe(testCase.value);
    EXPECT_EQ(plist_numbers::uint64Value(nullptr), std::nullopt);
}

TEST(NativeSpaceInfo, KeysNameTheSpaceByUUIDWhenItHasOne) {
    struct Case {
        NativeSpaceInfo info;
        std::string key;
        std::optional<std::string> managementKey;
    };
    const std::vector<Case> cases{
        {{7, 7, "U7", "MAIN", 1, NativeSpaceKind::desktop()}, "display:any|space-uuid:U7", "display:any|space-uuid:U7"},
        {{7, 7, "", "MAIN", 1, NativeSpaceKind::desktop()}, "display:MAIN|space-id:7", std::nullopt},
        {{7, 7, "U7", "", 1, NativeSpaceKind::desktop()}, "display:any|space-uuid:U7", std::nullopt},
        {{7, 7, "U7", "MAIN", 0, NativeSpaceKind::fullScreen()}, "display:any|space-uuid:U7", std::nullopt},
        {{18446744073709551615u, 1, "", "", 0, NativeSpaceKind::other(7)}, "display:|space-id:18446744073709551615", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.info.key(), testCase.key);
        EXPECT_EQ(testCase.info.desktopManagementKey(), testCase.managementKey) << testCase.key;
        // Comparing without building the key answers as comparing the key does.
        for (const auto& other : cases) EXPECT_EQ(testCase.info.hasKey(other.key), testCase.key == other.key) << testCase.key << " vs " << other.key;
        for (const std::string_view near : {"", "display:any|space-uuid:", "display:MAIN|space-id:", "display:MAIN|space-id:70", "display:any|space-uuid:U"}) {
            EXPECT_EQ(testCase.info.hasKey(near), testCase.key == near) << testCase.key << " vs " << near;
        }
    }
    EXPECT_NE(NativeSpaceKind::other(7), NativeSpaceKind::other(8));
    EXPECT_EQ(NativeSpaceKind::other(7), NativeSpaceKind::other(7));
}

struct SpacesForWindowsCase {
    std::string name;
    std::optional<std::optional<PlistValue>> primary;
    std::optional<std::optional<PlistValue>> fallback;
    std::optional<IDs> expected;
};

TEST(SkyLightProbeWindowSpaces, DecodesTheFirstUsableAnswer) {
    const PlistValue numbers = PlistValue::list({3, std::uint64_t{4}});
    const std::vector<SpacesForWindowsCase> cases{
        {"a list of numbers", numbers, std::nullopt, IDs{3, 4}},
        {"only the fallback function", std::nullopt, numbers, IDs{3, 4}},
        {"the fallback after no answer", std::optional<PlistValue>(), numbers, IDs{3, 4}},
        {"a list wrapped in a list", PlistValue::list({numbers}), std::nullopt, IDs{3, 4}},
        {"Space maps by id, else by managed id",
         PlistValue::list({PlistValue::map({{"id64", 3}}), PlistValue::map({{"id64", "x"}, {"ManagedSpaceID", 4}})}), std::nullopt, IDs{3, 4}},
        {"an empty list is the empty set", PlistValue(PlistList{}), numbers, IDs{}},
        {"one unreadable entry spoils the answer", PlistValue::list({3, "x"}), PlistValue::list({PlistValue::map({{"uuid", "U"}})}),
         std::nullopt},
        {"an unreadable answer falls through", PlistValue("3"), numbers, IDs{3, 4}},
        {"two wrapped lists are no Spaces", PlistValue::list({numbers, numbers}), std::nullopt, std::nullopt},
        {"no function", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FakeSpaceFramework framework;
        framework.framework->mainConnection = [] { return SpaceConnectionID{7}; };
        std::vector<std::string> calls;
        const auto install = [&](const std::optional<std::optional<PlistValue>>& answer, const std::string& label) {
            std::optional<CopySpacesForWindowsFunction> function;
            if (answer) {
                function = [&calls, label, answer = *answer](SpaceConnectionID connection, std::int32_t mask, const std::vector<WindowNumber>& windows) {
                    EXPECT_EQ(connection, 7);
                    EXPECT_EQ(mask, 7);
                    EXPECT_EQ(windows, std::vector<WindowNumber>{42});
                    calls.push_back(label);
                    return answer;
                };
            }
            return function;
        };
        framework.framework->spacesForWindows = install(testCase.primary, "primary");
        framework.framework->spacesForWindowsFallback = install(testCase.fallback, "fallback");

        EXPECT_EQ(SkyLightProbe(framework).spaceIDs(42), testCase.expected);
        if (testCase.primary && !calls.empty()) {
            EXPECT_EQ(calls.front(), "primary");
        }
    }
}

TEST(SkyLightProbeWindowSpaces, WithoutAConnectionOrAFrameworkThereIsNoAnswer) {
    FakeSpaceFramework framework;
    int calls = 0;
    framework.framework->spacesForWindows = [&](SpaceConnectionID, std::int32_t, const std::vector<WindowNumber>&) {
        ++calls;
        return std::optional<PlistValue>(PlistValue::list({1}));
    };
    EXPECT_EQ(SkyLightProbe(framework).spaceIDs(42), std::nullopt);
    EXPECT_EQ(calls, 0);

    framework.framework = nullptr;
    EXPECT_EQ(SkyLightProbe(framework).spaceIDs(42), std::nullopt);
}

}  // namespace
}  // namespace corvane
