/*
 * Computes SHA-256 and SHA-1 digests through GLib's checksum functions. Both public digest
 * functions go through one template, whose array size comes from the digest type they return, and
 * the hex form is built from the SHA-256 bytes.
 */
#include "CorvanePlatform/Digests.hpp"

#include <glib.h>

#include <memory>
#include <stdexcept>

namespace corvane {

namespace {

// The toolkit's event loop already has GLib loaded, so hashing the few short
// names the program hashes costs no library of its own.
template <std::size_t Size>
std::array<std::uint8_t, Size> glibDigest(GChecksumType type, std::string_view bytes) {
    std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(type), &g_checksum_free);
    if (!checksum) throw std::runtime_error("digest failed");
    // The length is passed explicitly, so zero bytes inside the input are hashed like any others.
    g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    std::array<std::uint8_t, Size> digest{};
    // Goes in as the room in the array and comes back as the bytes written; a difference means
    // Size does not fit the checksum type.
    gsize length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &length);
    if (length != digest.size()) throw std::runtime_error("digest failed");
    return digest;
}

}  // namespace

Sha256Digest sha256Digest(std::string_view bytes) { return glibDigest<std::tuple_size_v<Sha256Digest>>(G_CHECKSUM_SHA256, bytes); }

Sha1Digest sha1Digest(std::string_view bytes) { return glibDigest<std::tuple_size_v<Sha1Digest>>(G_CHECKSUM_SHA1, bytes); }

std::string sha256HexDigest(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const Sha256Digest digest = sha256Digest(bytes);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first: 0xA7 gives 'a', then '7', so two characters per byte and leading zeros
        // are kept.
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0F]);
    }
    return hex;
}

}  // namespace corvane
