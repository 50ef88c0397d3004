#pragma once

// The parts of an absolute URL that the update check trusts or refuses. The
// parser is strict: anything it cannot take apart unambiguously is no URL,
// so a trusted-looking prefix never hides another host or path.

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct UpdateURL {
    std::string scheme;
    bool hasUserInfo = false;
    std::string host;
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Nothing for text with spaces or control characters, no "scheme://",
    // an empty host, or a port that is not all digits.
    static std::optional<UpdateURL> parse(std::string_view text);

    // https, the given host (letter case aside), no user or password, no
    // port but 443, no fragment; a query is allowed.
    static bool isTrustedHTTPS(std::string_view text, std::string_view host);
    // A path whose segments name no "." or ".." and hide no "/" or "." in
    // percent escapes, so that the prefix it starts with is where it points.
    static bool isPlainPath(std::string_view path);
};

}  // namespace corvane
