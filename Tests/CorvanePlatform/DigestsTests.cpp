/*
 * Checks the SHA-256 and SHA-1 functions against fixed expected digests. Raw digests are turned
 * into lower-case hex before the comparison, and the function that returns SHA-256 hex directly
 * must give the same text.
 */
#include "CorvanePlatform/Digests.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace corvane {
namespace {

template <std::size_t Size>
std::string hexOf(const std::array<std::uint8_t, Size>& digest) {
    std::string hex;
    for (const std::uint8_t byte : digest) {
        // Two hex digits and the terminating zero: 0x0a becomes "0a", while an unpadded format
        // would give "a" and shorten the text.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// Stored names and identifiers are these digests: they must never drift.
TEST(Digests, MatchTheStandardsVectorsForEveryByte) {
    struct Case {
        const char* name;
        // Carries its own length, so the last case really is 8 bytes; a C string would end after
        // "desk".
        std::string input;
        const char* sha256;
        const char* sha1;
    };
    // The third input is 56 bytes: with one padding byte and the 8-byte length it comes to 65,
    // just past a 64-byte block.
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"two blocks once padded", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"a zero byte inside", std::string("desk\0top", 8), "a977b9d3e565ab3fd3482802094adcf5c4bfb028b75c1dec9ce407bf0a972eaa",
         "06faa3cacde344c9b6a80c04497804cf3c9c5f40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexOf(sha256Digest(c.input)), c.sha256);
        EXPECT_EQ(sha256HexDigest(c.input), c.sha256);
        EXPECT_EQ(hexOf(sha1Digest(c.input)), c.sha1);
    }
}

}  // namespace
}  // namespace corvane
