// Verifies an arbitrary update manifest as the update check does. Half the
// inputs are whole response bodies; the other half are payload texts that
// the fuzzer signs with its own fixed key, so that the payload and release
// checks behind the signature are reached too. Every input either fails
// with the check's own error or yields releases that keep every promise the
// check makes.

#include "CorvaneCore/archive/UpdateFeedClient.hpp"
#include "CorvaneCore/archive/UpdateURL.hpp"
#include "Support/FuzzCheck.hpp"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

using namespace corvane;

namespace {

struct UpdateManifestFuzzKey {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    std::string publicKeyText;
};

std::string updateManifestFuzzBase64URL(const Bytes& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    for (char& character : text) {
        if (character == '+') character = '-';
        if (character == '/') character = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

// A fixed key, so a finding replays with the same signatures.
const UpdateManifestFuzzKey& updateManifestFuzzKey() {
    static const UpdateManifestFuzzKey fixed = [] {
        UpdateManifestFuzzKey made;
        std::array<unsigned char, 32> seed{};
        for (std::size_t index = 0; index < seed.size(); ++index) seed[index] = static_cast<unsigned char>(index * 7 + 3);
        made.key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(made.key.get(), raw.data(), &length);
        made.publicKeyText = updateManifestFuzzBase64URL(raw);
        return made;
    }();
    return fixed;
}

std::string updateManifestFuzzSigned(const std::string& payloadText) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, updateManifestFuzzKey().key.get());
    Bytes signature(64);
    std::size_t length = signature.size();
    EVP_DigestSign(context.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(payloadText.data()), payloadText.size());
    return nlohmann::json{{"algorithm", "Ed25519"}, {"key_id", "0123456789abcdef"}, {"payload", payloadText},
                          {"signature", updateManifestFuzzBase64URL(signature)}}
        .dump();
}

const UpdateFeedClient& updateManifestFuzzClient() {
    static const UpdateFeedClient client = [] {
        UpdateConfiguration configuration;
        configuration.manifestURL = "https://downloads.example.com/corvane/stable/manifest.json";
        configuration.keyID = "0123456789abcdef";
        configuration.publicKeyBase64URL = updateManifestFuzzKey().publicKeyText;
        configuration.trustedDownloadHost = "downloads.example.com";
        // 2026-02-01T00:00:00Z
        return UpdateFeedClient(configuration, nullptr, nullptr, [] { return 1'769'904'000.0; });
    }();
    return client;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Odd first bytes sign the rest as a payload; the payload is signed as
    // its base64url text when the second bit is set, as raw text otherwise.
    const bool signs = (data[0] & 1) != 0;
    std::string body;
    try {
        body = !signs ? rest : updateManifestFuzzSigned((data[0] & 2) ? updateManifestFuzzBase64URL(bytesOf(rest)) : rest);
    } catch (const nlohmann::json::type_error&) {
        // A payload text that is not UTF-8 has no envelope to travel in.
        return 0;
    }
    const UpdateFeedClient& client = updateManifestFuzzClient();
    VerifiedUpdateFeed feed;
    try {
        feed = client.verify(bytesOf(body));
    } catch (const UpdateError& error) {
        CORVANE_FUZZ_CHECK(error.code() == UpdateError::Code::invalidSignature || error.code() == UpdateError::Code::invalidPayload);
        return 0;
    }
    CORVANE_FUZZ_CHECK(!feed.releases.empty());
    std::set<SemanticVersion> versions;
    for (const auto& release : feed.releases) {
        CORVANE_FUZZ_CHECK(versions.insert(release.version).second);
        CORVANE_FUZZ_CHECK(SemanticVersion::parse(release.versionString) == release.version);
        CORVANE_FUZZ_CHECK(!release.build.empty());
        CORVANE_FUZZ_CHECK(release.releasedAt <= feed.generatedAt);
        CORVANE_FUZZ_CHECK(release.sha256.size() == 64);
        CORVANE_FUZZ_CHECK(UpdateURL::isTrustedHTTPS(release.downloadURL, "downloads.example.com"));
        const auto url = UpdateURL::parse(release.downloadURL);
        CORVANE_FUZZ_CHECK(url && url->path.starts_with("/corvane/releases/") && UpdateURL::isPlainPath(url->path));
    }
    return 0;
}
