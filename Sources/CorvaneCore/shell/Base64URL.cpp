#include "CorvaneCore/shell/Base64URL.hpp"

#include <openssl/evp.h>

#include <string>

namespace corvane {

namespace {

bool isBase64URLCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::optional<Bytes> Base64URL::decode(std::string_view text) {
    for (char c : text) {
        if (!isBase64URLCharacter(c)) return std::nullopt;
    }
    if (text.size() % 4 == 1) return std::nullopt;

    std::string standard(text);
    for (char& c : standard) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    if (standard.empty()) return Bytes{};

    Bytes decoded(standard.size() / 4 * 3);
    const int length = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const unsigned char*>(standard.data()),
                                       static_cast<int>(standard.size()));
    if (length < 0) return std::nullopt;
    // The block decoder counts the padding as zero bytes.
    decoded.resize(static_cast<std::size_t>(length) - padding);
    return decoded;
}

}  // namespace corvane
