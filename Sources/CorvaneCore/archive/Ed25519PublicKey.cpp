#include "CorvaneCore/archive/Ed25519PublicKey.hpp"

#include "CorvaneCore/archive/CryptoLibrary.hpp"
#include "CorvaneCore/archive/Ed25519FieldElement.hpp"

#include <algorithm>
#include <array>
#include <memory>

namespace corvane {

bool Ed25519PublicKey::isCurvePoint(const Bytes& raw) {
    if (raw.size() != 32) {
        return false;
    }
    std::array<std::uint8_t, 32> yBytes{};
    std::copy(raw.begin(), raw.end(), yBytes.begin());
    const bool xIsOdd = (yBytes[31] & 0x80) != 0;
    yBytes[31] &= 0x7f;
    const auto y = Ed25519FieldElement::fromLittleEndian(yBytes);
    if (!y) {
        return false;
    }
    using Element = Ed25519FieldElement;
    const Element one = Element::small(1);
    // d = −121665 / 121666
    const Element d = (Element::small(0) - Element::small(121665)) * Element::small(121666).inverse();
    const Element ySquared = *y * *y;
    const Element u = ySquared - one;
    const Element v = d * ySquared + one;
    if (u.isZero()) {
        // x = 0 has no negative twin to point at.
        return !xIsOdd;
    }
    if (v.isZero()) {
        return false;
    }
    // x² = u / v must be a square.
    return (u * v.inverse()).isNonZeroSquare();
}

std::optional<Ed25519PublicKey> Ed25519PublicKey::make(const Bytes& raw) {
    if (!isCurvePoint(raw)) {
        return std::nullopt;
    }
    return Ed25519PublicKey(raw);
}

bool Ed25519PublicKey::verify(const Bytes& signature, const Bytes& message, const CryptoLibrary& crypto) const {
    if (signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(crypto.freeKey)> key(crypto.newRawPublicKey(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()),
                                                            crypto.freeKey);
    std::unique_ptr<EVP_MD_CTX, decltype(crypto.freeDigestContext)> context(crypto.newDigestContext(), crypto.freeDigestContext);
    if (!key || !context || crypto.digestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return crypto.digestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace corvane
