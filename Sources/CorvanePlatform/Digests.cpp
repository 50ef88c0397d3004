#include "CorvanePlatform/Digests.hpp"

#include <openssl/sha.h>

#include <stdexcept>

namespace corvane {

// These hash with the library's digest functions themselves. Its general
// digest interface would first start its provider machinery (configuration,
// algorithm tables, a random generator), which stays resident, about 2 MB,
// for the rest of the run; the program hashes a few short names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

Sha256Digest sha256Digest(std::string_view bytes) {
    Sha256Digest digest{};
    SHA256_CTX context;
    if (SHA256_Init(&context) != 1 || SHA256_Update(&context, bytes.data(), bytes.size()) != 1 ||
        SHA256_Final(digest.data(), &context) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    return digest;
}

Sha1Digest sha1Digest(std::string_view bytes) {
    Sha1Digest digest{};
    SHA_CTX context;
    if (SHA1_Init(&context) != 1 || SHA1_Update(&context, bytes.data(), bytes.size()) != 1 || SHA1_Final(digest.data(), &context) != 1) {
        throw std::runtime_error("SHA-1 digest failed");
    }
    return digest;
}

#pragma GCC diagnostic pop

std::string sha256HexDigest(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    const Sha256Digest digest = sha256Digest(bytes);
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0x0F]);
    }
    return hex;
}

}  // namespace corvane
