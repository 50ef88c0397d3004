#include "CorvaneCore/shell/Base64URL.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Base64URLTest, DecodesUnpaddedURLSafeTextAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        std::optional<Bytes> expected;
    };
    const Case cases[] = {
        {"", Bytes{}},
        {"QQ", Bytes{'A'}},
        {"QUI", Bytes{'A', 'B'}},
        {"QUJD", Bytes{'A', 'B', 'C'}},
        {"-_8", Bytes{0xFB, 0xFF}},
        {"QR", Bytes{'A'}},        // the unused low bits of a last group are ignored
        {"QUJDRA", Bytes{'A', 'B', 'C', 'D'}},
        {"QUJDR", std::nullopt},   // five characters: no encoding ends that way
        {"QQ==", std::nullopt},    // padding is not part of the alphabet
        {"+_8", std::nullopt},     // the standard alphabet's "+" and "/" are refused
        {"/_8", std::nullopt},
        {"QU I", std::nullopt},
        {"QUJD\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(Base64URL::decode(c.text), c.expected);
    }
}

TEST(Base64URLTest, DecodesA32ByteKey) {
    const auto key = Base64URL::decode("11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo");
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->size(), 32u);
    EXPECT_EQ(key->front(), 0xD7);
    EXPECT_EQ(key->back(), 0x1A);
}

}  // namespace
}  // namespace corvane
