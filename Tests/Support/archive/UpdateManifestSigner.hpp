/*
 * Builds signed update manifests in memory, so that signature checking runs on real Ed25519
 * signatures. The payload JSON becomes base64url text, that text is signed, and text and signature
 * go into an envelope with the key id. The configuration carries the public half of the same key,
 * so a configuration and a body match only when they come from the same signer object. The free
 * functions supply release and payload JSON to feed into it.
 */
#pragma once

// A signing key made at run time (the repository holds no private key) and
// the manifests signed with it, as the update check receives them.

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CorvaneCore/archive/UpdateModels.hpp"
#include "CorvanePlatform/Bytes.hpp"

namespace corvane::testing {

// EVP_EncodeBlock writes whole groups of four plus a closing NUL, hence the extra byte, which the
// resize drops again. A 32-byte key needs 45 bytes, gives 44 characters and ends as 43 once its
// one '=' is removed. The padded form returns early and so keeps the standard alphabet with '+'
// and '/'.
inline std::string base64URLText(const Bytes& bytes, bool padded = false) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    if (padded) return text;
    for (char& character : text) {
        if (character == '+') character = '-';
        if (character == '/') character = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

class UpdateManifestSigner {
public:
    static constexpr const char* keyID = "0123456789abcdef";

    UpdateManifestSigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("no Ed25519 key");
    }

    std::string publicKeyBase64URL() const {
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        return base64URLText(raw);
    }

    UpdateConfiguration configuration() const {
        UpdateConfiguration configuration;
        configuration.manifestURL = "https://downloads.example.com/corvane/stable/manifest.json";
        configuration.keyID = keyID;
        configuration.publicKeyBase64URL = publicKeyBase64URL();
        // The same host as in the download_url that updateRelease writes; change the two together.
        configuration.trustedDownloadHost = "downloads.example.com";
        return configuration;
    }

    // Ed25519 hashes internally, so no digest is named, and it signs only in one call over the
    // whole message. The signature has 64 bytes.
    Bytes sign(const std::string& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        Bytes signature(64);
        std::size_t length = signature.size();
        EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        return signature;
    }

    // The envelope of a payload text exactly as given, signed over that text.
    nlohmann::json envelopeOfPayloadText(const std::string& payloadText) const {
        return {{"algorithm", "Ed25519"}, {"key_id", keyID}, {"payload", payloadText}, {"signature", base64URLText(sign(payloadText))}};
    }
    // The signature covers the base64url text, not the JSON inside it, so a verifier must check
    // the text before decoding it.
    nlohmann::json envelope(const nlohmann::json& payload) const { return envelopeOfPayloadText(base64URLText(bytesOf(payload.dump()))); }
    Bytes body(const nlohmann::json& payload) const { return bytesOf(envelope(payload).dump()); }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

inline nlohmann::json updateRelease(const std::string& version, const std::string& minimumSystem = "14.0") {
    nlohmann::json release = {{"version", version},
                              {"build", "100"},
                              {"released_at", "2026-01-01T00:00:00Z"},
                              {"download_url", "https://downloads.example.com/corvane/releases/Corvane-" + version + ".zip"},
                              {"sha256", std::string(64, 'a')}};
    // An empty string leaves the key out altogether, which gives a release without a minimum
    // system.
    if (!minimumSystem.empty()) release["minimum_system_version"] = minimumSystem;
    return release;
}

// A list, so that one release is not taken for the release itself.
inline nlohmann::json updatePayload(const std::vector<nlohmann::json>& releases, int schema = 2) {
    return {{"schema_version", schema}, {"product", "corvane"}, {"channel", "stable"}, {"generated_at", "2026-02-01T00:00:00Z"}, {"releases", releases}};
}

}  // namespace corvane::testing
