/*
 * Opens libcrypto at run time and looks up six of its functions by name, giving callers one shared
 * table of pointers. The loader returns either a full table or a reason, and the accessor keeps
 * that outcome in a function-local static.
 */
#include "CorvaneCore/archive/CryptoLibrary.hpp"

#include "CorvanePlatform/DynamicLibrary.hpp"

namespace corvane {

namespace {

// The major version the program is built against.
constexpr const char* kCryptoLibraryName = "libcrypto.so.3";

std::expected<CryptoLibrary, std::string> loadCryptoLibrary() {
    const auto crypto = DynamicLibrary::open(kCryptoLibraryName);
    if (!crypto) return std::unexpected(crypto.error());
    CryptoLibrary library{};
    // The chain stops at the first name that does not resolve, so a partly filled table never
    // leaves this function.
    const bool resolved = crypto->resolve("EVP_PKEY_new_raw_public_key", library.newRawPublicKey) &&
                          crypto->resolve("EVP_PKEY_free", library.freeKey) &&
                          crypto->resolve("EVP_MD_CTX_new", library.newDigestContext) &&
                          crypto->resolve("EVP_MD_CTX_free", library.freeDigestContext) &&
                          crypto->resolve("EVP_DigestVerifyInit", library.digestVerifyInit) &&
                          crypto->resolve("EVP_DigestVerify", library.digestVerify);
    if (!resolved) return std::unexpected(std::string(kCryptoLibraryName) + " lacks the Ed25519 verification calls");
    return library;
}

}  // namespace

std::expected<const CryptoLibrary*, std::string> loadedCryptoLibrary() {
    // Concurrent first callers wait for a single load. A failure is kept as well, so later calls
    // repeat the same reason without trying again.
    static const std::expected<CryptoLibrary, std::string> library = loadCryptoLibrary();
    if (!library) return std::unexpected(library.error());
    return &*library;
}

}  // namespace corvane
