#pragma once

// libcrypto, loaded for the first signature check instead of with the
// program: its relocation tables and relocated data alone keep well over a
// megabyte resident, and only the occasional update check verifies a
// signature.

#include <openssl/evp.h>

#include <expected>
#include <string>

namespace corvane {

// The calls an Ed25519 signature check makes.
struct CryptoLibrary {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey;
    decltype(&EVP_PKEY_free) freeKey;
    decltype(&EVP_MD_CTX_new) newDigestContext;
    decltype(&EVP_MD_CTX_free) freeDigestContext;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit;
    decltype(&EVP_DigestVerify) digestVerify;
};

// Loaded on the first call, once for the whole process, and kept; the
// reason when it cannot be loaded.
std::expected<const CryptoLibrary*, std::string> loadedCryptoLibrary();

}  // namespace corvane
