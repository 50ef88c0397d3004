/*
 * Checks that asking for one process's windows gives what filtering the profile's whole window
 * list would give, in the same order. The first test compares the two answers before and after a
 * range of model changes, going through the profile. The second drives an index directly with a
 * `ProfileModelStamp` and a counting reader, to show that the whole list is read again when the
 * model has changed and not otherwise. The last one makes sure that the cached answers do not
 * extend a window's life.
 */
#include "CorvaneCore/model/ProcessWindowIndex.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/model/LayerTestSupport.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

constexpr std::int32_t kMail = 100;
constexpr std::int32_t kNotes = 200;
constexpr std::int32_t kShell = 300;

// Two layers of two WorkAreas; windows 1-3 (and any other number) belong
// to Mail, 4-5 to Notes, 6 to Shell.
struct ProcessProfile {
    // The members are initialised before this body runs, so `profile` exists when it is shaped.
    // `main` is the layer the profile came with and stays active; `back` is added behind it. Mail
    // ends up with windows in both layers, so its answer has to be gathered across layers.
    ProcessProfile() {
        for (std::uint32_t number = 1; number <= 6; ++number) {
            const std::int32_t pid = number <= 3 ? kMail : number <= 5 ? kNotes : kShell;
            pool.add(WindowSpec{.number = number, .pid = pid, .windowID = 1000 + number});
        }
        shape(*profile, halves());
        main = profile->activeLayer();
        back = profile->makeLayer("Back", *main);
        profile->installLayers({main, back}, main->id());
        fill(*main, pool, 1, {1, 4});
        fill(*main, pool, 2, {2, 6});
        fill(*back, pool, 1, {3, 5});
    }

    // The reference answer: the full list with other processes' windows taken out, which keeps the
    // list's own order.
    std::vector<std::shared_ptr<ManagedWindow>> wholeListOf(std::int32_t pid) const {
        auto windows = profile->allWindows();
        std::erase_if(windows, [pid](const auto& window) { return window->pid() != pid; });
        return windows;
    }

    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile();
    std::shared_ptr<DesktopLayer> main;
    std::shared_ptr<DesktopLayer> back;
};

// `apply` gets a freshly built profile for each change, so the changes do not build on one
// another.
struct ModelChange {
    std::string name;
    std::function<void(ProcessProfile&)> apply;
};

TEST(ProcessWindowIndex, AfterEveryChangeAProcessHasTheWindowsAndOrderOfTheWholeList) {
    const std::vector<ModelChange> changes{
        {"nothing", [](ProcessProfile&) {}},
        {"a window joins a stack", [](ProcessProfile& p) { fill(*p.main, p.pool, 1, {1, 4, 7}); }},
        {"a stack is reordered", [](ProcessProfile& p) { fill(*p.main, p.pool, 1, {4, 1}); }},
        {"a window moves to another WorkArea",
         [](ProcessProfile& p) { p.profile->setPlacement(WindowPlacement::assigned(p.profile->nativeSpaceID(), 2), p.pool(1)); }},
        {"a window leaves its stack unassigned",
         [](ProcessProfile& p) { p.profile->setPlacement(WindowPlacement::unassigned(UnassignedReason::excluded), p.pool(2)); }},
        {"a window goes", [](ProcessProfile& p) { p.main->runtimeWindowRegistry()->removeWindow(trackingIDNumber(4)); }},
        {"a window moves to the other layer",
         [](ProcessProfile& p) { p.profile->setPlacement(WindowPlacement::assigned(p.profile->nativeSpaceID(), 2), p.pool(6), p.back); }},
        {"the other layer becomes the active one", [](ProcessProfile& p) { p.profile->installLayers({p.main, p.back}, p.back->id()); }},
        {"a tracking id is taken by another process's record",
         [](ProcessProfile& p) {
             // Tracking id 1 stays in its stack but its record now has Shell's pid, so the window
             // must leave Mail's answer and enter Shell's although no stack order changed.
             p.main->runtimeWindowRegistry()->replaceRuntimeWindow(makeWindow(WindowSpec{.number = 1, .pid = kShell, .windowID = 1001}),
                                                                   trackingIDNumber(1));
         }},
        {"the WorkAreas change", [](ProcessProfile& p) { shape(*p.profile, columns()); }},
        {"a registry is put back as it was earlier",
         [](ProcessProfile& p) {
             const auto& registry = *p.main->runtimeWindowRegistry();
             const auto earlier = registry.snapshot();
             // The read that follows this change makes the profile answer for the intermediate
             // state. The restore must then be noticed as one more change, although the contents
             // equal those of an earlier reading.
             fill(*p.main, p.pool, 2, {6});
             (void)p.profile->processWindows(kMail);
             p.main->runtimeWindowRegistry()->restore(earlier);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        ProcessProfile p;
        // Built before the change, so the answers after it show whether the index followed.
        for (const auto pid : {kMail, kNotes, kShell}) ASSERT_EQ(numbersOf(p.profile->processWindows(pid)), numbersOf(p.wholeListOf(pid)));
        change.apply(p);
        // 400 belongs to no window, so an unknown process is checked as well: both sides must be
        // empty.
        for (const auto pid : {kMail, kNotes, kShell, 400}) {
            EXPECT_EQ(numbersOf(p.profile->processWindows(pid)), numbersOf(p.wholeListOf(pid))) << "pid " << pid;
            // The numbers above give readable failures; this compares the window objects
            // themselves, which catches an old wrapper served under the right number.
            EXPECT_EQ(p.profile->processWindows(pid), p.wholeListOf(pid)) << "pid " << pid;
        }
    }
}

TEST(ProcessWindowIndex, WhileTheModelStaysTheWholeListIsReadOnceForEveryProcess) {
    ProcessProfile p;
    ProcessWindowIndex index;
    int reads = 0;
    // Stands in for the expensive full reading, so `reads` shows how often the index asked for it.
    const auto whole = [&] {
        ++reads;
        return p.profile->allWindows();
    };
    EXPECT_EQ(numbersOf(index.windowsOf(kMail, ProfileModelStamp::of(*p.profile), whole)), (Numbers{1, 2, 3}));
    EXPECT_EQ(numbersOf(index.windowsOf(kNotes, ProfileModelStamp::of(*p.profile), whole)), (Numbers{4, 5}));
    EXPECT_TRUE(index.windowsOf(400, ProfileModelStamp::of(*p.profile), whole).empty());
    EXPECT_EQ(numbersOf(index.windowsOf(kShell, ProfileModelStamp::of(*p.profile), whole)), (Numbers{6}));
    // Four questions, one reading. The empty answer for pid 400 must not pass for "not built yet"
    // and cause a second one.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(index.buildCount(), 1u);

    // Window 7 belongs to Mail and joins the second WorkArea of the back layer, so it comes after
    // 3. The changed stamp costs exactly one more reading.
    fill(*p.back, p.pool, 2, {7});
    EXPECT_EQ(numbersOf(index.windowsOf(kMail, ProfileModelStamp::of(*p.profile), whole)), (Numbers{1, 2, 3, 7}));
    EXPECT_EQ(reads, 2);
}

TEST(ProcessWindowIndex, AWindowTheDesktopLetGoIsNotKeptAlive) {
    ProcessProfile p;
    auto passing = makeWindow(WindowSpec{.number = 9, .pid = kMail, .windowID = 1009});
    const std::weak_ptr<ManagedWindow> watched = passing;
    p.profile->setPlacement(WindowPlacement::assigned(p.profile->nativeSpaceID(), 1), passing);
    // Gives up the test's own reference, so that from here the window lives through the model
    // alone.
    passing.reset();
    // This question makes the profile answer while window 9 is present. 9 was appended to WorkArea
    // 1 behind 1 and 4, and 4 belongs to Notes, hence 1, 9, 2, 3.
    EXPECT_EQ(numbersOf(p.profile->processWindows(kMail)), (Numbers{1, 9, 2, 3}));

    p.main->runtimeWindowRegistry()->removeWindow(trackingIDNumber(9));
    // Checked before the next question, because a reading there could refresh the cached answer
    // and hide a reference held since the last one.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(numbersOf(p.profile->processWindows(kMail)), (Numbers{1, 2, 3}));
}

}  // namespace
}  // namespace corvane
