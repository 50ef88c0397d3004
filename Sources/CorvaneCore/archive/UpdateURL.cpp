/*
 * Takes a URL apart with plain string searches and judges addresses by the resulting parts. The
 * host check goes through parse, so text that fails to parse is refused there too, while the path
 * check works on a bare path and splits it itself. Nothing is decoded or normalised: the parts
 * keep the letter case and percent escapes of the text.
 */
#include "CorvaneCore/archive/UpdateURL.hpp"

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

std::string updateURLLowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Compares bytes as unsigned values, so each byte of a non-ASCII UTF-8 character is refused as
// well.
bool updateURLHasUnsafeCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f || c >= 0x80 || c == '\\'; });
}

}  // namespace

std::optional<UpdateURL> UpdateURL::parse(std::string_view text) {
    if (updateURLHasUnsafeCharacter(text)) {
        return std::nullopt;
    }
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
        return std::nullopt;
    }
    UpdateURL url;
    url.scheme = std::string(text.substr(0, schemeEnd));
    if (!std::all_of(url.scheme.begin(), url.scheme.end(), [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(schemeEnd + 3);
    // The fragment is cut off before the query, because a '?' after '#' belongs to the fragment:
    // "h/p#a?b" has the fragment "a?b" and no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
    // The last '@' ends the user part, so "a@b@c" has the host "c", not "b@c".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        url.hasUserInfo = true;
        authority = authority.substr(at + 1);
    }
    // A colon with a ']' after it lies inside a bracketed IPv6 address: "[::1]" has no port, while
    // "[::1]:8443" has the port "8443".
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) {
            return std::nullopt;
        }
        url.port = std::string(port);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    url.host = std::string(authority);
    return url;
}

bool UpdateURL::isTrustedHTTPS(std::string_view text, std::string_view host) {
    const auto url = parse(text);
    if (!url || updateURLLowered(url->scheme) != "https" || updateURLLowered(url->host) != updateURLLowered(host)) {
        return false;
    }
    if (url->hasUserInfo || url->fragment) {
        return false;
    }
    if (url->port) {
        const std::string& port = *url->port;
        // Compared as text without leading zeros, so "0443" passes, "000" does not, and a very
        // long number cannot overflow.
        const auto significant = port.find_first_not_of('0');
        if (significant == std::string::npos || port.substr(significant) != "443") {
            return false;
        }
    }
    return true;
}

bool UpdateURL::isPlainPath(std::string_view path) {
    const std::string lowered = updateURLLowered(path);
    if (lowered.find("%2f") != std::string::npos || lowered.find("%2e") != std::string::npos || lowered.find("%5c") != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The bound includes path.size() so that the last segment is checked: "/a/.." gives "", "a"
    // and "..", and is refused at the third.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace corvane
