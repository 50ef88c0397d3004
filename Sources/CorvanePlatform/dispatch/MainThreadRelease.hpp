#pragma once

// Shared ownership of an object that may only be destroyed on the main
// thread, because it owns windows of the UI toolkit. Work on other queues
// holds such objects for a moment (a weak reference locked for one block),
// so the last reference can go anywhere: on the main thread the object is
// deleted at once, elsewhere its deletion is queued on the main queue.
// Should the main loop never turn again (the program is ending, and the
// toolkit may be gone with it), the object is left to the end of the
// process rather than deleted under another thread.

#include <memory>

#include "CorvanePlatform/dispatch/Runtime.hpp"

namespace corvane {

template <class T>
std::shared_ptr<T> releasedOnMainThread(Runtime& runtime, T* object) {
    return std::shared_ptr<T>(object, [&runtime](T* released) {
        if (runtime.isMainThread()) {
            delete released;
            return;
        }
        runtime.mainQueue()->async([released] { delete released; });
    });
}

}  // namespace corvane
