#pragma once

// An X server's reply, freed as xcb asks once it goes out of scope.

#include <cstdlib>
#include <memory>

namespace corvane::testing {

template <class T>
struct FreeX11Reply {
    void operator()(T* pointer) const { std::free(pointer); }
};
template <class T>
using X11Reply = std::unique_ptr<T, FreeX11Reply<T>>;

}  // namespace corvane::testing
