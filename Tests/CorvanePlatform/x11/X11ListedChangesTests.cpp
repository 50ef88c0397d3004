// A window list rewrites only the rows of what the log says changed since it
// was made: a change the log leaves out is a row shown as it no longer is.

#include "CorvanePlatform/x11/X11ListedChanges.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corvane {
namespace {

// Takes its argument by value, so the lists of a const result can be sorted. The tests compare
// through it and so rest on no order in which the log tells windows.
std::vector<xcb_window_t> sorted(std::vector<xcb_window_t> windows) {
    std::ranges::sort(windows);
    return windows;
}

TEST(X11ListedChangeLog, tellsEachWindowAndProcessChangedAfterAStampOnceWhateverHowOften) {
    X11ListedChangeLog log;
    log.noteWindow(1);
    const auto stamp = log.stamp();
    log.noteWindow(2);
    log.noteProcess(40);
    log.noteWindow(2);
    // Window 1 was already noted before the stamp. Noted again after it, it must be told, so the
    // log may not drop a repeat in favour of the earlier note.
    log.noteWindow(1);
    const auto changes = log.since(stamp);
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(sorted(changes->windows), (std::vector<xcb_window_t>{1, 2}));
    EXPECT_EQ(changes->processes, (std::vector<ProcessID>{40}));
    // Nothing changed since gives a value with empty lists, which differs from nullopt, the answer
    // when the log cannot tell.
    const auto none = log.since(log.stamp());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->windows.empty());
    EXPECT_TRUE(none->processes.empty());
}

TEST(X11ListedChangeLog, tellsNothingForAStampFromBeforeWhatItNoLongerKeeps) {
    struct Case {
        const char* name;
        void (*change)(X11ListedChangeLog&);
    };
    const std::vector<Case> cases{
        {"more windows changed than it keeps", [](X11ListedChangeLog& log) {
             // Windows 10 to 13 are four different ones, one more than the 3 the log below is made
             // with; a repeated id might not fill it.
             for (xcb_window_t window = 10; window < 14; ++window) log.noteWindow(window);
         }},
        {"more processes changed than it keeps", [](X11ListedChangeLog& log) {
             for (ProcessID pid = 10; pid < 14; ++pid) log.noteProcess(pid);
         }},
        {"everything changed at once", [](X11ListedChangeLog& log) { log.noteEverything(); }},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.name);
        X11ListedChangeLog log(3);
        const auto before = log.stamp();
        log.noteWindow(1);
        const auto after = log.stamp();
        change.change(log);
        EXPECT_FALSE(log.since(before).has_value());
        // Even this later stamp, which need not account for window 1, has lost changes that came
        // after it.
        EXPECT_FALSE(log.since(after).has_value());
        EXPECT_TRUE(log.since(log.stamp()).has_value()) << "a stamp taken since is told";
    }
}

}  // namespace
}  // namespace corvane
