#include "CorvaneCore/archive/Ed25519PublicKey.hpp"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <array>
#include <memory>

namespace corvane {

namespace {

using Ed25519Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using Ed25519Context = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Ed25519Number ed25519Number() { return Ed25519Number(BN_new(), &BN_free); }

Ed25519Number ed25519Word(BN_ULONG value) {
    auto number = ed25519Number();
    BN_set_word(number.get(), value);
    return number;
}

}  // namespace

bool Ed25519PublicKey::isCurvePoint(const Bytes& raw) {
    if (raw.size() != 32) {
        return false;
    }
    std::array<unsigned char, 32> yBytes{};
    std::copy(raw.begin(), raw.end(), yBytes.begin());
    const bool xIsOdd = (yBytes[31] & 0x80) != 0;
    yBytes[31] &= 0x7f;

    Ed25519Context context(BN_CTX_new(), &BN_CTX_free);
    auto p = ed25519Number();
    auto y = ed25519Number();
    // p = 2^255 − 19
    BN_set_bit(p.get(), 255);
    BN_sub_word(p.get(), 19);
    BN_lebin2bn(yBytes.data(), static_cast<int>(yBytes.size()), y.get());
    if (BN_cmp(y.get(), p.get()) >= 0) {
        return false;
    }
    // d = −121665 / 121666 mod p
    auto d = ed25519Number();
    auto inverse = ed25519Number();
    auto numerator = ed25519Number();
    BN_sub(numerator.get(), p.get(), ed25519Word(121665).get());
    BN_mod_inverse(inverse.get(), ed25519Word(121666).get(), p.get(), context.get());
    BN_mod_mul(d.get(), numerator.get(), inverse.get(), p.get(), context.get());

    auto ySquared = ed25519Number();
    auto u = ed25519Number();
    auto v = ed25519Number();
    BN_mod_sqr(ySquared.get(), y.get(), p.get(), context.get());
    BN_mod_sub(u.get(), ySquared.get(), BN_value_one(), p.get(), context.get());
    BN_mod_mul(v.get(), d.get(), ySquared.get(), p.get(), context.get());
    BN_mod_add(v.get(), v.get(), BN_value_one(), p.get(), context.get());
    if (BN_is_zero(u.get())) {
        // x = 0 has no negative twin to point at.
        return !xIsOdd;
    }
    // x² = u / v is a square exactly when its Legendre symbol is 1.
    auto xSquared = ed25519Number();
    auto vInverse = ed25519Number();
    if (BN_mod_inverse(vInverse.get(), v.get(), p.get(), context.get()) == nullptr) {
        return false;
    }
    BN_mod_mul(xSquared.get(), u.get(), vInverse.get(), p.get(), context.get());
    auto exponent = ed25519Number();
    auto symbol = ed25519Number();
    BN_sub(exponent.get(), p.get(), BN_value_one());
    BN_rshift1(exponent.get(), exponent.get());
    BN_mod_exp(symbol.get(), xSquared.get(), exponent.get(), p.get(), context.get());
    return BN_is_one(symbol.get());
}

std::optional<Ed25519PublicKey> Ed25519PublicKey::make(const Bytes& raw) {
    if (!isCurvePoint(raw)) {
        return std::nullopt;
    }
    return Ed25519PublicKey(raw);
}

bool Ed25519PublicKey::verify(const Bytes& signature, const Bytes& message) const {
    if (signature.size() != 64) {
        return false;
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()),
                                                            &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace corvane
