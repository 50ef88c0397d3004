#include "SimDesktopFixture.hpp"

#include <functional>

namespace corvane::testing {
namespace {

PlistValue spaceEntry(SpaceID id, const std::string& uuid, std::int64_t type) {
    PlistMap entry{{"id64", static_cast<std::int64_t>(id)}, {"ManagedSpaceID", static_cast<std::int64_t>(id)}, {"type", type}};
    if (!uuid.empty()) entry["uuid"] = uuid;
    return PlistValue(std::move(entry));
}

class SimSpaceFrameworkTest : public SimDesktopTest {
protected:
    std::shared_ptr<SpaceFrameworkImage> image() { return services.spaceFramework->openFramework(kSpaceFrameworkPath); }
    std::string spaceUUID(SpaceID id) { return world().snapshot().spaces.at(id).uuid; }
};

TEST_F(SimSpaceFrameworkTest, FrameworkProcessImageOrNothingCanBeOpened) {
    struct Case {
        SimSpaceFrameworkLoad load;
        bool framework;
        bool processImage;
    };
    for (const auto& [load, framework, processImage] : {Case{SimSpaceFrameworkLoad::framework, true, true},
                                                        Case{SimSpaceFrameworkLoad::processImageOnly, false, true},
                                                        Case{SimSpaceFrameworkLoad::unavailable, false, false}}) {
        world().configure([&](SimDesktopState& state) { state.spaceFrameworkLoad = load; });
        EXPECT_EQ(services.spaceFramework->openFramework(kSpaceFrameworkPath) != nullptr, framework) << static_cast<int>(load);
        EXPECT_EQ(services.spaceFramework->openProcessImage() != nullptr, processImage) << static_cast<int>(load);
    }
    world().configure([](SimDesktopState& state) { state.spaceFrameworkLoad = SimSpaceFrameworkLoad::framework; });
    EXPECT_EQ(services.spaceFramework->openFramework("/System/Library/Frameworks/Other.framework/Other"), nullptr);
}

TEST_F(SimSpaceFrameworkTest, FunctionsGoMissingOneByOneAtEveryLookup) {
    auto opened = image();
    ASSERT_TRUE(opened->mainConnectionID());
    world().configure([](SimDesktopState& state) {
        state.missingSpaceFunctions = {std::string(space_function::kMainConnectionID), std::string(space_function::kCopySpacesForWindows)};
    });
    EXPECT_FALSE(opened->mainConnectionID());
    EXPECT_FALSE(opened->copySpacesForWindows());
    EXPECT_TRUE(opened->copySpacesForWindowsFallback());
    EXPECT_TRUE(opened->copyManagedDisplaySpaces());
    EXPECT_TRUE(opened->disableUpdate());
}

TEST_F(SimSpaceFrameworkTest, ManagedDisplaySpacesDescribeEveryDisplayInServerOrder) {
    const auto second = world().addDisplay({.uuid = std::string("6A3A0C1E-0000-4000-8000-0000000000B2"), .bounds = Rect(1440, 0, 1920, 1080)});
    const auto secondDesktop = world().addSpace(second);
    const auto fullScreen = world().addSpace(second, {.type = kSpaceTypeFullScreen});
    world().showSpace(fullScreen);
    auto opened = image();
    const auto connection = (*opened->mainConnectionID())();

    const auto firstUUID = *services.windowServer->displayUUID(desktop.displayID(0));
    const auto expected = PlistValue::list({
        PlistValue::map({{"Display Identifier", firstUUID},
                         {"Current Space", spaceEntry(1, "", 0)},
                         {"Spaces", PlistValue::list({spaceEntry(1, "", 0), spaceEntry(2, spaceUUID(2), 0)})}}),
        PlistValue::map({{"Display Identifier", "6A3A0C1E-0000-4000-8000-0000000000B2"},
                         {"Current Space", spaceEntry(fullScreen, spaceUUID(fullScreen), 4)},
                         {"Spaces", PlistValue::list({spaceEntry(secondDesktop, spaceUUID(secondDesktop), 0),
                                                      spaceEntry(fullScreen, spaceUUID(fullScreen), 4)})}}),
    });
    EXPECT_EQ((*opened->copyManagedDisplaySpaces())(connection), expected);
    EXPECT_EQ((*opened->copyActiveMenuBarDisplayIdentifier())(connection), PlistValue("6A3A0C1E-0000-4000-8000-0000000000B2"));
    EXPECT_EQ((*opened->managedDisplayGetCurrentSpace())(connection, "6A3A0C1E-0000-4000-8000-0000000000B2"), fullScreen);
    EXPECT_EQ((*opened->managedDisplayGetCurrentSpace())(connection, firstUUID), desktop.desktop(1));
    EXPECT_EQ((*opened->managedDisplayGetCurrentSpace())(connection, "no such display"), 0u);
}

TEST_F(SimSpaceFrameworkTest, TheDisplayListIsBuiltAnewOnlyWhenADisplayOrOneOfItsSpacesChanged) {
    auto opened = image();
    const auto connection = (*opened->mainConnectionID())();
    const auto displays = [&] { return *(*opened->copyManagedDisplaySpaces())(connection); };
    const auto before = displays();
    EXPECT_EQ(displays().listValue(), before.listValue());

    const SpaceID second = desktop.desktop(2);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"shown Space", [&] { world().showSpace(second); }},
        {"Space added", [&] { world().addSpace(desktop.displayID(0)); }},
        {"Space renamed", [&] { world().configure([&](SimDesktopState& state) { state.spaces.at(second).uuid = "6A3A0C1E-0000-4000-8000-00000000C0DE"; }); }},
        {"display added", [&] { world().addDisplay({.bounds = Rect(1440, 0, 1920, 1080)}); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const auto previous = displays();
        change();
        const auto after = displays();
        EXPECT_NE(after.listValue(), previous.listValue());
        EXPECT_NE(after, previous);
    }
    EXPECT_NE(describe(displays()).find("00000000C0DE"), std::string::npos);
}

TEST_F(SimSpaceFrameworkTest, AnswersCanBeReplacedByMalformedOnesOrByNoAnswer) {
    auto opened = image();
    world().configure([](SimDesktopState& state) {
        state.spaceAnswerOverrides[std::string(space_function::kCopyManagedDisplaySpaces)] = PlistValue("not a list");
        state.spaceAnswerOverrides[std::string(space_function::kCopySpacesForWindows)] = PlistValue::list({3, "x"});
        state.spaceAnswerOverrides[std::string(space_function::kCopyActiveMenuBarDisplayIdentifier)] = std::nullopt;
    });
    EXPECT_EQ((*opened->copyManagedDisplaySpaces())(1), PlistValue("not a list"));
    EXPECT_EQ((*opened->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {number("Start")}), PlistValue::list({3, "x"}));
    EXPECT_EQ((*opened->copySpacesForWindowsFallback())(1, kSpacesForWindowsAllMask, {number("Start")}),
              PlistValue::list({static_cast<std::int64_t>(desktop.desktop(1))}));
    EXPECT_EQ((*opened->copyActiveMenuBarDisplayIdentifier())(1), std::nullopt);
}

TEST_F(SimSpaceFrameworkTest, BridgedMoveReportsTheNewSpaceOnlyAfterTheServersDelay) {
    auto opened = image();
    auto spacesOf = [&](WindowNumber window) { return (*opened->copySpacesForWindows())(1, kSpacesForWindowsAllMask, {window}); };
    const auto desktop1 = static_cast<std::int64_t>(desktop.desktop(1));
    const auto desktop2 = static_cast<std::int64_t>(desktop.desktop(2));
    EXPECT_EQ(spacesOf(number("Draft")), PlistValue::list({desktop2}));
    EXPECT_EQ(spacesOf(0), PlistValue::list({}));

    world().configure([](SimDesktopState& state) { state.spaceMoveDelay = 0.1; });
    (*opened->bridgedMoveWindowsOperation())({number("Start")}, desktop.desktop(2));
    EXPECT_EQ(spacesOf(number("Start")), PlistValue::list({desktop1}));
    runtime.advance(0.1);
    EXPECT_EQ(spacesOf(number("Start")), PlistValue::list({desktop2}));
    EXPECT_EQ(world().effects().back().kind, SimEffectKind::spaceMove);
    EXPECT_EQ(world().effects().back().space, desktop.desktop(2));
}

TEST_F(SimSpaceFrameworkTest, ScreenUpdateSuppressionIsCountedInPairs) {
    auto opened = image();
    auto disable = *opened->disableUpdate();
    auto reenable = *opened->reenableUpdate();
    EXPECT_EQ(disable(1), 0);
    EXPECT_EQ(disable(1), 0);
    EXPECT_EQ(world().screenUpdateDisableDepth(), 2);
    EXPECT_EQ(reenable(1), 0);
    EXPECT_EQ(reenable(1), 0);
    EXPECT_EQ(world().screenUpdateDisableDepth(), 0);

    world().configure([](SimDesktopState& state) { state.disableUpdateResult = 1000; });
    EXPECT_EQ(disable(1), 1000);
    EXPECT_EQ(world().screenUpdateDisableDepth(), 0) << "a refused disable suspends nothing";
    reenable(1);
    EXPECT_EQ(world().screenUpdateDisableDepth(), -1) << "an unpaired re-enable shows";
}

TEST_F(SimSpaceFrameworkTest, OneDisplaysEntryCanBeMalformedWhileTheOthersStayIntact) {
    const auto second = world().addDisplay({.uuid = std::string("6A3A0C1E-0000-4000-8000-0000000000B2"), .bounds = Rect(1440, 0, 1920, 1080)});
    world().addSpace(second);
    world().configure([&](SimDesktopState& state) { state.displays.front().malformedSpacesEntry = true; });
    auto opened = image();
    const auto answer = (*opened->copyManagedDisplaySpaces())(1);
    ASSERT_TRUE(answer && answer->listValue());
    ASSERT_EQ(answer->listValue()->size(), 2u);
    EXPECT_EQ(answer->listValue()->at(0), PlistValue("malformed"));
    EXPECT_EQ(*answer->listValue()->at(1).find("Display Identifier"), PlistValue("6A3A0C1E-0000-4000-8000-0000000000B2"));
}

TEST_F(SimSpaceFrameworkTest, ARemovedDisplaysWindowsGatherOnTheMainDisplaysShownSpace) {
    const auto second = world().addDisplay({.uuid = std::string("6A3A0C1E-0000-4000-8000-0000000000B2"), .bounds = Rect(1440, 0, 1920, 1080)});
    const auto side = world().addSpace(second);
    const auto moved = world().openWindow({.pid = pid("Safari"), .title = "Side", .frame = Rect(1500, 100, 600, 400), .spaces = {side}});
    world().removeDisplay(second);

    const auto state = world().snapshot();
    ASSERT_EQ(state.displays.size(), 1u);
    EXPECT_FALSE(state.spaces.contains(side));
    EXPECT_EQ(state.windows.at(moved).spaces, std::set<SpaceID>{desktop.desktop(1)});
    EXPECT_TRUE(state.displays.front().bounds.contains(Point(world().windowFrame(moved).minX(), world().windowFrame(moved).minY())));
    const auto answer = (*image()->copyManagedDisplaySpaces())(1);
    EXPECT_EQ(answer->listValue()->size(), 1u);
    EXPECT_THROW(world().removeDisplay(desktop.displayID(0)), std::invalid_argument) << "the last display stays";
}

}  // namespace
}  // namespace corvane::testing
