/*
 * Exercises the saving of window placements to a JSON file and the matching of live windows to
 * saved entries. Most round trips save through one store and read through a second one opened on
 * the same file, so the reader knows only what reached the disk. A window is matched by its
 * number, pid and launch date, with a separate restart slot as the second source of an answer. The
 * fake process start times decide which saved windows still count as belonging to a running
 * process. Rejected files and failed writes are observed through messages in the "layout" log.
 */
#include "CorvaneCore/retirement/WindowPlacementStore.hpp"
#include "CorvaneCore/shell/AppLog.hpp"
#include "CorvaneCore/shell/SessionHealthMonitor.hpp"
#include "CorvanePlatform/dispatch/DeterministicRuntime.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/RecordingSystemLog.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/system/FakeApplications.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

using testing::readFile;
using testing::writeFile;

const char* const kDesktopKey = "display:any|space-uuid:SPACE-1";
const Uuid kMainLayer = *Uuid::fromString("11111111-1111-4111-8111-111111111111");
const Uuid kBackLayer = *Uuid::fromString("22222222-2222-4222-8222-222222222222");
// Quarter and half seconds are exact in a double, so these launch times bring no rounding of their
// own into the comparisons.
constexpr double kEditorStart = 1'700'000'000.25;
constexpr double kViewerStart = 1'700'000'100.5;

NativeWindowIdentity editorWindow(std::int64_t number, double start = kEditorStart) {
    return {{700, Date::fromSecondsSince1970(start)}, number};
}
NativeWindowIdentity viewerWindow(std::int64_t number, double start = kViewerStart) {
    return {{800, Date::fromSecondsSince1970(start)}, number};
}

// The selected work area comes last here so that it can have a default, although it is the third
// member of the struct.
SavedLayerPlacements layerOf(std::optional<Uuid> id, bool isMain, std::vector<SavedWindowPlacement> windows, std::int64_t selected = 1) {
    return {id, isMain, selected, std::move(windows)};
}

std::string unreadableMessage() { return "[placements] Ignoring unreadable saved window placements."; }

// `file` is built from `folder`, and the log from the runtime's clock, so the order of the members
// matters.
class WindowPlacementStoreTest : public ::testing::Test {
protected:
    WindowPlacementStoreTest() {
        // The second part is in microseconds: 250'000 is the .25 of kEditorStart and 500'000 the
        // .5 of kViewerStart. Windows built with the default start therefore belong to processes
        // that count as running.
        processes->setStartTime(700, ProcessStartTime{1'700'000'000, 250'000});
        processes->setStartTime(800, ProcessStartTime{1'700'000'100, 500'000});
        // Some tests write the file by hand before any store has saved, so its folder has to exist
        // already.
        std::filesystem::create_directories(file.parent_path());
    }

    std::shared_ptr<WindowPlacementStore> open() { return std::make_shared<WindowPlacementStore>(runtime, log, processes, file); }
    // A store that read the file this snapshot was saved to.
    std::shared_ptr<WindowPlacementStore> reopenedWith(const SavedDesktopPlacementMap& desktops) {
        open()->saveSynchronously({desktops, {}});
        return open();
    }
    std::vector<std::string> layoutMessages() const { return systemLog.messages("layout"); }

    DeterministicRuntime runtime{deterministicTestOptions()};
    RecordingSystemLog systemLog;
    SessionHealthMonitor sessionHealth;
    AppLog log{runtime.clock(), systemLog, sessionHealth};
    std::shared_ptr<testing::FakeProcessServices> processes = std::make_shared<testing::FakeProcessServices>();
    testing::ScratchFolder folder;
    std::filesystem::path file = folder / "Corvane" / "window-placements.json";
};

TEST_F(WindowPlacementStoreTest, AnEmptyStoreWritesTheBareEnvelopeInAPrivateFolder) {
    open()->saveSynchronously({});
    // The comparison covers the whole file, so added whitespace or a trailing newline would fail
    // it.
    EXPECT_EQ(readFile(file), R"({"desktopsByNativeSpaceID":{},"schemaVersion":2})");
    // The fixture has already created this folder with default permissions, so 0700 has to be
    // applied to an existing folder and not just to a new one.
    EXPECT_EQ(testing::permissionsOf(folder / "Corvane"), 0700u);
}

TEST_F(WindowPlacementStoreTest, ASavedSnapshotIsWrittenCompactWithSortedKeysAndReadBackExactly) {
    const SavedDesktopPlacementMap desktops{
        {kDesktopKey,
         {{layerOf(kMainLayer, true, {{editorWindow(12), 1, 0, true}, {editorWindow(13), 1, 2, false}}, 1),
           layerOf(kBackLayer, false, {{viewerWindow(21), 3, 0, true}}, 3)}}}};
    const auto store = reopenedWith(desktops);
    EXPECT_EQ(store->previousDesktops(), desktops);
    const auto text = readFile(file);
    // nlohmann::json keeps object keys sorted and dump() without an indent adds no whitespace, so
    // parsing and dumping gives back the same text only if the store wrote it sorted and compact.
    EXPECT_EQ(text, nlohmann::json::parse(text).dump());
    // The round trip and the dump comparison would both still pass if a key were renamed. These
    // two searches fix the names themselves, on which files already saved depend.
    EXPECT_NE(text.find(R"({"identity":{"process":{"launchDate":)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("isMain":true,"layerID":"11111111-1111-4111-8111-111111111111","selectedWorkAreaID":1,"windows")"), std::string::npos)
        << text;
}

TEST_F(WindowPlacementStoreTest, ALayerlessFileReadsAsOneMainLayerWithoutID) {
    // In this older shape the selected work area and the windows sit directly under the desktop,
    // with no list of layers.
    writeFile(file, nlohmann::json{{"schemaVersion", 1},
                                   {"desktopsByNativeSpaceID",
                                    {{kDesktopKey,
                                      {{"selectedWorkAreaID", 4},
                                       {"windows", {{{"identity", editorWindow(12).toJSON()}, {"workAreaID", 4}, {"stackIndex", 1}, {"isFront", true}}}}}}}}}
                        .dump());
    const auto store = open();
    EXPECT_EQ(store->previousDesktops().at(kDesktopKey).layers, (std::vector{layerOf(std::nullopt, true, {{editorWindow(12), 4, 1, true}}, 4)}));
    // The saved layer has no id, so the main flag alone decides a match. It answers for kMainLayer
    // here and for kBackLayer when that is asked about as main, but not for kBackLayer as a
    // non-main layer.
    EXPECT_EQ(store->previousPlacement(editorWindow(12), kDesktopKey, {kMainLayer, true}), (SavedWindowPlacement{editorWindow(12), 4, 1, true}));
    EXPECT_EQ(store->savedSelectedWorkAreaID(kDesktopKey, {kBackLayer, true}), 4);
    EXPECT_EQ(store->previousPlacement(editorWindow(12), kDesktopKey, {kBackLayer, false}), std::nullopt);
    EXPECT_EQ(store->previousLayer(editorWindow(12), kDesktopKey), (WindowPlacementStore::PreviousLayer{std::nullopt, true}));
    EXPECT_TRUE(layoutMessages().empty());
}

TEST_F(WindowPlacementStoreTest, AnotherSchemaVersionIsIgnoredAndTheFileKeptUntilTheNextSave) {
    // Apart from the version number this is the envelope the store itself writes, so nothing else
    // can be the reason for ignoring it.
    const std::string later = R"({"desktopsByNativeSpaceID":{},"schemaVersion":3})";
    writeFile(file, later);
    const auto store = open();
    EXPECT_TRUE(store->previousDesktops().empty());
    EXPECT_EQ(layoutMessages(), std::vector{unreadableMessage()});
    // Opening a store leaves an ignored file as it was. Only the save below replaces it.
    EXPECT_EQ(readFile(file), later);
    store->saveSynchronously({});
    EXPECT_EQ(readFile(file), R"({"desktopsByNativeSpaceID":{},"schemaVersion":2})");
}

TEST_F(WindowPlacementStoreTest, HostileBytesAreIgnoredWithoutThrowing) {
    const std::string identity = R"({"process":{"launchDate":10.5,"pid":700},"windowID":12})";
    // Wraps one window in an otherwise complete version 2 file, so that a case built with it is
    // rejected for the window alone.
    const auto envelope = [&](const std::string& window) {
        return R"({"schemaVersion":2,"desktopsByNativeSpaceID":{"k":{"layers":[{"isMain":true,"selectedWorkAreaID":1,"windows":[)" + window +
               "]}]}}}";
    };
    // The NUL case passes its length of 20, because a string built from the bare literal would end
    // at the embedded NUL. The nested case is 200,000 levels deep, enough to exhaust the stack of
    // a reader that recursed once per level. The pid 4294967296 is 2^32, one more than an unsigned
    // 32-bit value can hold.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not JSON", "{\"schemaVersion\":"},
        {"an array", "[]"},
        {"null", "null"},
        {"deeply nested", std::string(200'000, '[') + std::string(200'000, ']')},
        {"invalid UTF-8", "{\"schemaVersion\":2,\"desktopsByNativeSpaceID\":{\"\xff\xfe\":{\"layers\":[]}}}"},
        {"NUL bytes", std::string("{\"schemaVersion\":2\0}", 20)},
        {"desktops not an object", R"({"schemaVersion":2,"desktopsByNativeSpaceID":[]})"},
        {"version as text", R"({"schemaVersion":"2","desktopsByNativeSpaceID":{}})"},
        {"version fractional", R"({"schemaVersion":2.5,"desktopsByNativeSpaceID":{}})"},
        {"WorkArea id beyond 64 bits", envelope(R"({"identity":)" + identity + R"(,"workAreaID":1e400,"stackIndex":0,"isFront":true})")},
        {"pid beyond 32 bits", envelope(R"({"identity":{"process":{"launchDate":1,"pid":4294967296},"windowID":1},"workAreaID":1,"stackIndex":0,"isFront":true})")},
        {"window number as text", envelope(R"({"identity":{"process":{"launchDate":1,"pid":7},"windowID":"1"},"workAreaID":1,"stackIndex":0,"isFront":true})")},
        {"front flag missing", envelope(R"({"identity":)" + identity + R"(,"workAreaID":1,"stackIndex":0})")},
        {"layer id not a UUID", R"({"schemaVersion":2,"desktopsByNativeSpaceID":{"k":{"layers":[{"layerID":"../x","isMain":true,"selectedWorkAreaID":1,"windows":[]}]}}})"},
    };
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        // Cleared for each case, so the check at the end of the loop proves exactly one message
        // per file and not a running total.
        systemLog.clear();
        writeFile(file, hostile.bytes);
        std::shared_ptr<WindowPlacementStore> store;
        // An exception ends the whole test here, because `store` would still be null for the
        // checks that follow.
        ASSERT_NO_THROW(store = open());
        EXPECT_TRUE(store->previousDesktops().empty());
        EXPECT_FALSE(store->holdsExactEntry(editorWindow(12)));
        EXPECT_EQ(layoutMessages(), std::vector{unreadableMessage()});
    }
}

// Three of the five keys name SPACE-1 and fold into the display:any key. The other two have an
// empty display or an empty space part and stay as they are, which leaves three keys.
TEST_F(WindowPlacementStoreTest, KeysNamingOneSpaceMeetUnderTheCanonicalKeyCanonicalLayersFirst) {
    const auto main = [](std::int64_t window) { return layerOf(kMainLayer, true, {{editorWindow(window), 1, 0, true}}); };
    const SavedDesktopPlacementMap stored{
        {"display:B|space-uuid:SPACE-1", {{main(30)}}},
        {"display:A|space-uuid:SPACE-1", {{main(20)}}},
        {kDesktopKey, {{main(10)}}},
        {"display:|space-uuid:SPACE-2", {{main(40)}}},
        {"display:A|space-uuid:", {{main(50)}}},
    };
    const auto canonical = window_placement_file::canonicalized(stored);
    // Window 10 was stored under the canonical key and comes first. The others follow in the order
    // of their old keys, so display A's window 20 precedes display B's 30 although B is listed
    // first.
    EXPECT_EQ(canonical.at(kDesktopKey).layers, (std::vector{main(10), main(20), main(30)}));
    EXPECT_TRUE(canonical.contains("display:|space-uuid:SPACE-2"));
    EXPECT_TRUE(canonical.contains("display:A|space-uuid:"));
    EXPECT_EQ(canonical.size(), 3u);
    // Lookups take the first layer that matches: the canonical key's.
    const auto store = reopenedWith(stored);
    EXPECT_EQ(store->previousLayer(editorWindow(20), kDesktopKey), (WindowPlacementStore::PreviousLayer{kMainLayer, true}));
}

TEST_F(WindowPlacementStoreTest, LaunchDatesAgreeWithinAMillisecondElseTheRestartSlotAnswers) {
    const auto store = reopenedWith({{kDesktopKey, {{layerOf(kMainLayer, true, {{editorWindow(12), 2, 1, false}})}}}});
    // Half a millisecond either way still counts as the same process instance; this line tries it
    // later and the next one earlier.
    EXPECT_EQ(store->previousPlacement(editorWindow(12, kEditorStart + 0.0005), kDesktopKey, {kMainLayer, true})->workAreaID, 2);
    EXPECT_TRUE(store->holdsExactEntry(editorWindow(12, kEditorStart - 0.0005)));

    // Two milliseconds is past the tolerance, so the same pid and window number now mean another
    // instance, and the saved entry no longer answers.
    const auto later = editorWindow(12, kEditorStart + 0.002);
    EXPECT_EQ(store->previousPlacement(later, kDesktopKey, {kMainLayer, true}), std::nullopt);
    EXPECT_FALSE(store->holdsExactEntry(later));
    // The slot names no layer, so it answers only when the main layer of its own desktop is asked
    // about. The placement it yields carries the identity from the query, with the slot's work
    // area 5 and stack index 3.
    store->noteRestartPlacement({.desktopKey = kDesktopKey, .layerID = std::nullopt, .workAreaID = 5, .stackIndex = 3, .isFront = true}, later);
    EXPECT_EQ(store->previousPlacement(later, kDesktopKey, {kMainLayer, true}), (SavedWindowPlacement{later, 5, 3, true}));
    EXPECT_EQ(store->previousPlacement(later, kDesktopKey, {kBackLayer, false}), std::nullopt);
    EXPECT_EQ(store->previousPlacement(later, "display:any|space-uuid:OTHER", {kMainLayer, true}), std::nullopt);
    EXPECT_EQ(store->previousLayer(later, kDesktopKey), (WindowPlacementStore::PreviousLayer{std::nullopt, true}));
}

TEST_F(WindowPlacementStoreTest, RestartSlotsNoteOnlyChanges) {
    const auto store = open();
    const RestartRestoreSlot slot{.desktopKey = kDesktopKey, .layerID = kBackLayer, .workAreaID = 2, .stackIndex = 0, .isFront = false};
    // The result tells whether anything changed: true for a first note, false for an identical
    // repeat, and true again once the stack index or the launch date differs.
    EXPECT_TRUE(store->noteRestartPlacement(slot, editorWindow(12)));
    EXPECT_FALSE(store->noteRestartPlacement(slot, editorWindow(12)));
    auto moved = slot;
    moved.stackIndex = 1;
    EXPECT_TRUE(store->noteRestartPlacement(moved, editorWindow(12)));
    // The pid and window number are the same but the launch is 60 seconds later. The new instance
    // takes over the slot, so the old identity no longer has one.
    EXPECT_TRUE(store->noteRestartPlacement(moved, editorWindow(12, kEditorStart + 60)));
    EXPECT_FALSE(store->hasRestartPlacement(editorWindow(12)));
    EXPECT_EQ(store->previousLayer(editorWindow(12, kEditorStart + 60), kDesktopKey), (WindowPlacementStore::PreviousLayer{kBackLayer, false}));
    // Forgetting ignores the launch date: the old identity removes the slot that the later
    // instance holds. Looking a slot up does depend on the date, as the check before this shows.
    store->forgetRestartPlacement(editorWindow(12));
    EXPECT_FALSE(store->hasRestartPlacement(editorWindow(12, kEditorStart + 60)));
}

TEST_F(WindowPlacementStoreTest, TheSameBytesAreWrittenOnce) {
    const auto store = open();
    const WindowPlacementSnapshot snapshot{{{kDesktopKey, {{layerOf(kMainLayer, true, {{editorWindow(12), 1, 0, true}})}}}}, {kDesktopKey}};
    store->saveSynchronously(snapshot);
    // Deleting the file behind the store's back shows that it compares with the bytes it remembers
    // writing and not with the disk. The second save finds nothing new and creates no file.
    std::filesystem::remove(file);
    store->saveSynchronously(snapshot);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Unlike saveSynchronously(), save() leaves its work to the runtime, so the file can be read
    // only after the runtime has run until idle.
    store->save(WindowPlacementSnapshot{{}, {kDesktopKey}});
    runtime.runUntilIdle();
    EXPECT_EQ(readFile(file), R"({"desktopsByNativeSpaceID":{},"schemaVersion":2})");
}

TEST_F(WindowPlacementStoreTest, AFailedWriteIsLoggedAndTheNextIdenticalSaveWritesAgain) {
    // A file where the settings folder should be.
    const auto blocked = folder / "blocked";
    // A regular file stands where a directory is needed, so nothing can be created beneath it and
    // the write fails.
    writeFile(blocked, "");
    const auto store = std::make_shared<WindowPlacementStore>(runtime, log, processes, blocked / "window-placements.json");
    store->saveSynchronously({});
    const auto messages = layoutMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("[placements] Could not save window placements: ")) << messages[0];
    // Some text has to follow the prefix, so that the message also gives a reason.
    EXPECT_GT(messages[0].size(), std::string("[placements] Could not save window placements: ").size());

    std::filesystem::remove(blocked);
    // The bytes are the same as in the failed attempt. They are written now because only a
    // successful write may count as already saved; otherwise this save would be skipped as a
    // repeat. The missing folder is created on the way.
    store->saveSynchronously({});
    EXPECT_EQ(readFile(blocked / "window-placements.json"), R"({"desktopsByNativeSpaceID":{},"schemaVersion":2})");
}

TEST_F(WindowPlacementStoreTest, OldDesktopsKeepOnlyWindowsOfProcessesStillRunningAsTheSameInstance) {
    const char* const initializedNowEmpty = "display:any|space-uuid:EMPTIED";
    const char* const notYetInitialized = "display:any|space-uuid:ASLEEP";
    const char* const allQuit = "display:any|space-uuid:QUIT";
    // The store reads these entries while the viewer still has its first start time. The change
    // below comes after that, so the save has to look at the processes as they are then. Pids 900
    // and 901 never get a start time and count as not running.
    const auto store = reopenedWith({
        {initializedNowEmpty, {{layerOf(kMainLayer, true, {{editorWindow(1), 1, 0, true}})}}},
        {notYetInitialized,
         {{layerOf(kMainLayer, true, {{editorWindow(2), 1, 0, true}, {viewerWindow(3), 1, 1, false}, {{{900, Date{5}}, 4}, 1, 2, false}}, 7),
           layerOf(kBackLayer, false, {{viewerWindow(5), 2, 0, true}}, 2)}}},
        {allQuit, {{layerOf(kMainLayer, true, {{{{901, Date{5}}, 6}, 1, 0, true}})}}},
    });
    // The viewer was relaunched under its old pid; process 900 and 901 quit.
    processes->setStartTime(800, ProcessStartTime{1'700'009'000, 0});
    // The snapshot holds no desktops but lists EMPTIED as initialized. That desktop's old entry is
    // therefore dropped even though editor window 1 is still running, while desktops not listed
    // are carried over from the earlier file.
    store->saveSynchronously({{}, {initializedNowEmpty}});

    const auto reread = open();
    // Only editor window 2 is left on ASLEEP: viewer windows 3 and 5 fail on the changed start
    // time and window 4 on its missing process. The back layer loses its only window and goes with
    // it, as does the whole QUIT desktop. The main layer keeps its selected work area 7.
    EXPECT_EQ(reread->previousDesktops(),
              (SavedDesktopPlacementMap{{notYetInitialized, {{layerOf(kMainLayer, true, {{editorWindow(2), 1, 0, true}}, 7)}}}}));
}

}  // namespace
}  // namespace corvane
