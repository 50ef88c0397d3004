#include "CorvaneCore/shell/CurlLibrary.hpp"

#include <dlfcn.h>

#include <optional>

namespace corvane {

namespace {

// The major version the program is built against: its calls and options.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

template <typename Function>
bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

std::optional<CurlLibrary> loadCurlLibrary() {
    void* handle = dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return std::nullopt;
    CurlLibrary library{};
    decltype(&curl_global_init) globalInit = nullptr;
    const bool resolved = resolve(handle, "curl_global_init", globalInit) && resolve(handle, "curl_easy_init", library.easyInit) &&
                          resolve(handle, "curl_easy_setopt", library.easySetopt) &&
                          resolve(handle, "curl_easy_getinfo", library.easyGetinfo) &&
                          resolve(handle, "curl_easy_perform", library.easyPerform) &&
                          resolve(handle, "curl_easy_cleanup", library.easyCleanup) &&
                          resolve(handle, "curl_easy_strerror", library.easyStrerror) &&
                          resolve(handle, "curl_slist_append", library.slistAppend) &&
                          resolve(handle, "curl_slist_free_all", library.slistFreeAll);
    // libcurl's global state is set up once and never torn down: its set-up
    // is not safe to run beside other calls, and a task may outlive its
    // transport.
    if (!resolved || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return library;
}

}  // namespace

const CurlLibrary* loadedCurlLibrary() {
    static const std::optional<CurlLibrary> library = loadCurlLibrary();
    return library ? &*library : nullptr;
}

}  // namespace corvane
