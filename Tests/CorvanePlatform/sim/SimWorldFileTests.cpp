// The simulated world kept in a file: a second desktop over the file finds
// the first one's applications and windows as they were left, a file that
// is not a whole world is refused without being touched, and a held
// minimise lets the test act between two minimises.

#include "CorvanePlatform/sim/SimWorldFile.hpp"
#include "SimDesktopFixture.hpp"
#include "Support/ScratchFolder.hpp"

#include <nlohmann/json.hpp>

namespace corvane::testing {
namespace {

// A file that cannot be read gives an empty text instead of failing the test here.
std::string fileText(const std::filesystem::path& file) { return SimWorldFile(file).read().value_or(""); }

TEST_F(SimDesktopTest, ASecondDesktopOverTheWorldFileFindsTheWorldAsTheFirstLeftIt) {
    ScratchFolder folder;
    const auto file = folder / "world.json";
    world().keepWorldInFile(file);
    // Changes after the file was chosen reach it too; this process's own
    // windows end with it and are left out.
    world().setWindowMinimized(number("News"), true);
    world().moveWindow(number("Notes"), Rect(300, 200, 500, 400));
    world().quitApplication(pid("TextEdit"));
    // The world's own pid marks the application launched next as this process, which is what keeps
    // it and its window out of the file.
    const ProcessID own = world().snapshot().ownPID;
    world().launchApplication({.pid = own, .name = "Corvane"});
    world().openWindow({.pid = own, .title = "Panel", .focused = false});
    // Taken after the last change, so it still includes the Panel window that the file leaves out.
    const SimDesktopState first = world().snapshot();

    // A runtime of its own: the two desktops share nothing but the file.
    DeterministicRuntime secondRuntime{deterministicTestOptions()};
    const auto second = SimDesktop::make(secondRuntime, {.ownPID = 700});
    second->keepWorldInFile(file);
    const SimDesktopState found = second->snapshot();

    // One window fewer, which is Panel. The windows of TextEdit are still counted although it has
    // quit, and the loop below compares their presence too.
    ASSERT_EQ(found.windows.size(), first.windows.size() - 1);
    for (const auto& [windowNumber, window] : found.windows) {
        const SimWindow& before = first.windows.at(windowNumber);
        EXPECT_EQ(window.pid, before.pid);
        EXPECT_EQ(window.title, before.title);
        EXPECT_EQ(window.frame, before.frame);
        EXPECT_EQ(window.minimized, before.minimized);
        EXPECT_EQ(window.spaces, before.spaces);
        EXPECT_EQ(window.presence, before.presence);
    }
    EXPECT_TRUE(found.windows.at(number("News")).minimized);
    EXPECT_EQ(found.windows.at(number("Notes")).frame, Rect(300, 200, 500, 400));
    // This process's own application is missing from these two. Each one's process has to be alive
    // exactly when the application is not terminated, so a quit survives the file as well.
    ASSERT_EQ(found.applications.size(), 2u);
    for (const auto& app : found.applications) {
        const auto process = found.processes.at(app.pid);
        EXPECT_EQ(process.startTime, first.processes.at(app.pid).startTime) << "launch dates identify windows across runs";
        EXPECT_EQ(process.alive, !app.terminated);
    }
    EXPECT_EQ(second->runningApplication(pid("Safari"))->processIdentifier(), pid("Safari"));
    // News was minimised and TextEdit has quit, so Start is the one window left to show.
    EXPECT_EQ(second->onScreenOrder(), std::vector<WindowNumber>{number("Start")});
    EXPECT_EQ(found.displays.size(), first.displays.size());
    EXPECT_EQ(found.spaces.size(), first.spaces.size());

    // The second desktop goes on where the first stopped, and writes through.
    const auto elementAnswer = second->services().accessibility->copyAttributeValue(second->element(number("Start")), "AXTitle");
    ASSERT_TRUE(elementAnswer.has_value());
    EXPECT_EQ(elementAnswer->stringValue(), std::optional<std::string>("Start"));
    // No pid is given, so the second desktop picks one. It must not be one the first world already
    // used, or the two processes would be taken for the same.
    const ProcessID next = second->launchApplication({.name = "Mail"});
    EXPECT_FALSE(first.processes.contains(next));
    // Window numbers continue from the stored counter, so a new window never receives the number
    // of one opened before.
    EXPECT_GE(second->openWindow({.pid = next, .title = "Inbox"}), first.nextWindowNumber);
    second->setWindowMinimized(number("Start"), true);
    // Decoded straight from the file into an empty state, without asking the second desktop: the
    // change must have been written with no separate save.
    SimDesktopState reread;
    decodeSimWorld(fileText(file), reread);
    EXPECT_TRUE(reread.windows.at(number("Start")).minimized);
    // The window more is Inbox, kept because Mail is not the second desktop's own process.
    EXPECT_EQ(reread.windows.size(), found.windows.size() + 1);
}

// Every case starts from a valid encoded world and spoils it in one way, except the first, which
// is no JSON at all. Loading has to be all or nothing: it throws, takes over no window and writes
// nothing.
TEST_F(SimDesktopTest, AWorldFileThatIsNotAWholeWorldIsRefusedAndLeftAsItIs) {
    using Json = nlohmann::json;
    const Json whole = Json::parse(encodeSimWorld(world().snapshot()));
    // Works on a copy, so that no case carries the damage of the one before it.
    const auto changed = [&](const std::function<void(Json&)>& change) {
        Json copy = whole;
        change(copy);
        return copy.dump();
    };
    // The name is used for the trace of a failing case, the text is what the file will hold.
    const std::pair<std::string, std::string> cases[] = {
        {"not JSON", "{\"format\": "},
        {"another format", changed([](Json& j) { j["format"] = "settings"; })},
        {"a later version", changed([](Json& j) { j["version"] = 2; })},
        {"a missing list", changed([](Json& j) { j.erase("windows"); })},
        {"a text for a number", changed([](Json& j) { j["windows"][0]["number"] = "101"; })},
        {"a pid beyond 32 bits", changed([](Json& j) { j["applications"][0]["pid"] = 1ll << 40; })},
        {"a negative pid", changed([](Json& j) { j["processes"][0]["pid"] = -1; })},
        {"a window of no application", changed([](Json& j) { j["windows"][0]["instance"] = 999; })},
        {"a window on no Space", changed([](Json& j) { j["windows"][0]["spaces"] = Json::array({77}); })},
        {"a window twice", changed([](Json& j) { j["windows"].push_back(j["windows"][0]); })},
        {"an order naming no window", changed([](Json& j) { j["zOrder"].push_back(4242); })},
        {"a rectangle of three numbers", changed([](Json& j) { j["windows"][0]["frame"] = Json::array({1, 2, 3}); })},
        {"a negative size", changed([](Json& j) { j["displays"][0]["bounds"] = Json::array({0, 0, -1, 900}); })},
        {"an endless title", changed([](Json& j) { j["windows"][0]["title"] = std::string(5000, 'x'); })},
        {"an unknown presence", changed([](Json& j) { j["windows"][0]["presence"] = "ghost"; })},
        {"a display showing another's Space", changed([](Json& j) { j["displays"][0]["currentSpace"] = 77; })},
        {"no display", changed([](Json& j) {
             j["displays"] = Json::array();
             j["spaces"] = Json::array();
         })},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        ScratchFolder folder;
        const auto file = folder / "world.json";
        writeFile(file, text);
        DeterministicRuntime secondRuntime{deterministicTestOptions()};
        // A new desktop for each case, with no windows of its own, so any window found after the
        // refusal could only have come from the file.
        const auto second = SimDesktop::make(secondRuntime);
        EXPECT_THROW(second->keepWorldInFile(file), SimWorldFileError);
        EXPECT_TRUE(second->snapshot().windows.empty());
        // Keeping a world in a file also writes to it, so a refusal that came too late would have
        // replaced this text.
        EXPECT_EQ(fileText(file), text);
    }
}

// With a hold after one minimise, Start's goes through and News's is the one held: the callback
// runs before it is done and sees Start minimised and News not. The minimise of Notes comes after
// the hold was used, so it adds no second entry.
TEST_F(SimDesktopTest, AHeldMinimiseWaitsForItsHoldWhileTheOnesBeforeItAreDone) {
    std::vector<std::pair<bool, bool>> seenWhileHeld;
    world().holdMinimise(1, [&] {
        const auto state = world().snapshot();
        seenWhileHeld.emplace_back(state.windows.at(number("Start")).minimized, state.windows.at(number("News")).minimized);
    });
    EXPECT_EQ(ax().setAttributeValue(element("Start"), "AXMinimized", false), AXError::success);
    EXPECT_EQ(ax().setAttributeValue(element("Start"), "AXMinimized", true), AXError::success);
    EXPECT_EQ(ax().setAttributeValue(element("News"), "AXMinimized", true), AXError::success);
    EXPECT_EQ(ax().setAttributeValue(element("Notes"), "AXMinimized", true), AXError::success);

    EXPECT_EQ(seenWhileHeld, (std::vector<std::pair<bool, bool>>{{true, false}})) << "an unminimise is not counted; the hold is used once";
    // The held minimise is only delayed: once the callback has returned it is carried out.
    EXPECT_TRUE(world().snapshot().windows.at(number("News")).minimized);
}

}  // namespace
}  // namespace corvane::testing
