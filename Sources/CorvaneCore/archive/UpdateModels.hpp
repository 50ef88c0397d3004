#pragma once

// The records of the update check: versions, the verified manifest, its
// fixed configuration and its errors.

#include <compare>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Three dot-separated decimal numbers, each fitting a signed 64-bit integer.
struct SemanticVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    friend auto operator<=>(const SemanticVersion&, const SemanticVersion&) = default;

    static std::optional<SemanticVersion> parse(std::string_view text);
};

// The running system's version, or the lowest one a release runs on:
// "14.2" and "14.2.1"; the patch is 0 when not given.
struct MacOSVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    friend auto operator<=>(const MacOSVersion&, const MacOSVersion&) = default;

    static std::optional<MacOSVersion> parse(std::string_view text);
};

struct VerifiedUpdateRelease {
    SemanticVersion version;
    // As the manifest spelt it.
    std::string versionString;
    std::string build;
    MacOSVersion minimumSystemVersion;
    // Seconds since 1970.
    double releasedAt = 0;
    std::string downloadURL;
    std::string sha256;
    bool operator==(const VerifiedUpdateRelease&) const = default;
};

struct VerifiedUpdateFeed {
    double generatedAt = 0;
    std::vector<VerifiedUpdateRelease> releases;
    bool operator==(const VerifiedUpdateFeed&) const = default;
};

struct UpdateConfiguration {
    std::string manifestURL;
    std::string productSlug = "corvane";
    std::string channel = "stable";
    // 16 lower-case hexadecimal digits, compared with the envelope's "key_id".
    std::string keyID;
    // The Ed25519 public key, 43 base64url characters without padding.
    std::string publicKeyBase64URL;
    std::string trustedDownloadHost;

    // From the build settings; the repository holds no production key, so a
    // build without them has an invalid configuration and never checks.
    static UpdateConfiguration production();
};

class UpdateError : public std::exception {
public:
    enum class Code { invalidConfiguration, invalidResponse, invalidSignature, invalidPayload, network };

    explicit UpdateError(Code code) : code_(code) {}
    Code code() const { return code_; }
    // The text the user sees.
    const char* what() const noexcept override;

private:
    Code code_;
};

}  // namespace corvane
