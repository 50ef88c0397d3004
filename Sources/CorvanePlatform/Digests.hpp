#pragma once

// SHA-256 and SHA-1 digests of small inputs: names of files set aside,
// fingerprints and name-based identifiers.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha1Digest = std::array<std::uint8_t, 20>;

Sha256Digest sha256Digest(std::string_view bytes);
Sha1Digest sha1Digest(std::string_view bytes);

// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string sha256HexDigest(std::string_view bytes);

}  // namespace corvane
