#pragma once

// Observers of the main run loop's activities: the moment the loop wakes up
// to handle what arrived, and the moment it is about to sleep again. Between
// the two lies one turn of the main thread, which is what a person feels as
// lag when it runs long.

#include <cstdint>
#include <functional>
#include <limits>

namespace corvane {

enum class RunLoopActivity {
    // The loop has just woken up and is about to handle what woke it.
    afterWaiting,
    // The loop has handled everything and is about to sleep.
    beforeWaiting,
};

// Among the observers of one activity, lower orders run first; observers
// of equal order run in the order they were added.
inline constexpr std::int64_t kRunLoopObserverFirstOrder = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kRunLoopObserverLastOrder = std::numeric_limits<std::int64_t>::max();

// Identifies one added observer; 0 is never handed out.
struct RunLoopObserverToken {
    std::uint64_t value = 0;
    bool isValid() const { return value != 0; }
    friend bool operator==(const RunLoopObserverToken&, const RunLoopObserverToken&) = default;
};

class MainRunLoopObservers {
public:
    virtual ~MainRunLoopObservers() = default;

    // Adds a repeating observer of the activity in every run-loop mode (so
    // it also runs while menus track). Its handler runs on the main thread.
    virtual RunLoopObserverToken addObserver(RunLoopActivity activity, std::int64_t order, std::function<void()> handler) = 0;
    // Removing an unknown or already removed token does nothing.
    virtual void removeObserver(RunLoopObserverToken token) = 0;
};

}  // namespace corvane
