#include "CorvaneCore/shell/CurlLibrary.hpp"

#include "CorvanePlatform/DynamicLibrary.hpp"

#include <optional>

namespace corvane {

namespace {

// The major version the program is built against: its calls and options.
constexpr const char* kCurlLibraryName = "libcurl.so.4";

std::optional<CurlLibrary> loadCurlLibrary() {
    const auto curl = DynamicLibrary::open(kCurlLibraryName);
    if (!curl) return std::nullopt;
    CurlLibrary library{};
    decltype(&curl_global_init) globalInit = nullptr;
    const bool resolved = curl->resolve("curl_global_init", globalInit) && curl->resolve("curl_easy_init", library.easyInit) &&
                          curl->resolve("curl_easy_setopt", library.easySetopt) &&
                          curl->resolve("curl_easy_getinfo", library.easyGetinfo) &&
                          curl->resolve("curl_easy_perform", library.easyPerform) &&
                          curl->resolve("curl_easy_cleanup", library.easyCleanup) &&
                          curl->resolve("curl_easy_strerror", library.easyStrerror) &&
                          curl->resolve("curl_slist_append", library.slistAppend) &&
                          curl->resolve("curl_slist_free_all", library.slistFreeAll);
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
