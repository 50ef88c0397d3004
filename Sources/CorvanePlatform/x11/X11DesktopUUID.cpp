#include "CorvanePlatform/x11/X11DesktopUUID.hpp"

#include <openssl/evp.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace corvane {

std::string x11NameBasedUUID(const X11UUIDBytes& nameSpace, std::string_view name) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool digested = context != nullptr && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1 &&
                          EVP_DigestUpdate(context, nameSpace.data(), nameSpace.size()) == 1 &&
                          EVP_DigestUpdate(context, name.data(), name.size()) == 1 && EVP_DigestFinal_ex(context, digest.data(), &length) == 1;
    EVP_MD_CTX_free(context);
    if (!digested || length < 16) throw std::runtime_error("SHA-1 digest failed");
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
