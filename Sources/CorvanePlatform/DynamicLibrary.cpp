#include "CorvanePlatform/DynamicLibrary.hpp"

#include <dlfcn.h>

namespace corvane {

std::expected<DynamicLibrary, std::string> DynamicLibrary::open(const char* soname) {
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return std::unexpected(reason != nullptr ? std::string(reason) : std::string(soname) + " could not be loaded");
    }
    return DynamicLibrary(handle);
}

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace corvane
