#pragma once

// A shared library opened while the program runs rather than with it, for
// a facility used so seldom that loading it at start would keep its pages
// resident for nothing. It is never closed: a function taken from it may
// still be running on another thread.

#include <expected>
#include <string>

namespace corvane {

class DynamicLibrary {
public:
    // The loader's reason when the library cannot be opened.
    static std::expected<DynamicLibrary, std::string> open(const char* soname);

    // False, leaving `function` empty, when the library lacks the symbol.
    template <typename Function>
    bool resolve(const char* name, Function& function) const {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* symbol(const char* name) const;

    void* handle_;
};

}  // namespace corvane
