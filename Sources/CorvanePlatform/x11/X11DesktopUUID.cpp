#include "CorvanePlatform/x11/X11DesktopUUID.hpp"

#include "CorvanePlatform/Digests.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace corvane {

std::string x11NameBasedUUID(const X11UUIDBytes& nameSpace, std::string_view name) {
    std::string input(reinterpret_cast<const char*>(nameSpace.data()), nameSpace.size());
    input += name;
    Sha1Digest digest = sha1Digest(input);
    // The first 16 bytes of the digest, marked as version 5 of the standard variant.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < 16; ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) text += '-';
        text += kHexDigits[digest[index] >> 4];
        text += kHexDigits[digest[index] & 0x0F];
    }
    return text;
}

std::string x11DesktopUUID(std::string_view displayIdentifier, std::uint32_t desktopNumber) {
    // Every reading of the Spaces names every desktop, several times in each
    // auto-tile round; a desktop's UUID never changes, so it is hashed once.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::uint32_t>, std::string, std::less<>> known;
    std::pair<std::string, std::uint32_t> key{displayIdentifier, desktopNumber};
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (const auto found = known.find(key); found != known.end()) return found->second;
    }
    auto uuid = x11NameBasedUUID(kX11DesktopUUIDNamespace, key.first + "|desktop:" + std::to_string(desktopNumber));
    std::lock_guard<std::mutex> guard(mutex);
    known.emplace(std::move(key), uuid);
    return uuid;
}

}  // namespace corvane
