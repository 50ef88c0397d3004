#include "CorvaneCore/archive/Ed25519PublicKey.hpp"

#include "CorvaneCore/archive/CryptoLibrary.hpp"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <memory>

namespace corvane {

namespace {

// The curve check runs at start wherever updates are configured, so its big
// numbers come from libgcrypt, which the system log's library already keeps
// in the process, rather than from libcrypto, which only a signature check
// loads. libgcrypt wants to be set up once before its first use; whoever
// set it up first keeps their settings.
void ed25519PrepareNumbers() {
    static const bool prepared = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    (void)prepared;
}

struct Ed25519NumberRelease {
    void operator()(gcry_mpi_t number) const { gcry_mpi_release(number); }
};
using Ed25519Number = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, Ed25519NumberRelease>;

Ed25519Number ed25519Number(unsigned long value = 0) { return Ed25519Number(gcry_mpi_set_ui(nullptr, value)); }

// The 32 little-endian bytes as a number; nothing when they cannot be read.
Ed25519Number ed25519NumberFromLittleEndian(std::array<unsigned char, 32> bytes) {
    std::reverse(bytes.begin(), bytes.end());
    gcry_mpi_t number = nullptr;
    if (gcry_mpi_scan(&number, GCRYMPI_FMT_USG, bytes.data(), bytes.size(), nullptr) != 0) return nullptr;
    return Ed25519Number(number);
}

}  // namespace

bool Ed25519PublicKey::isCurvePoint(const Bytes& raw) {
    if (raw.size() != 32) {
        return false;
    }
    ed25519PrepareNumbers();
    std::array<unsigned char, 32> yBytes{};
    std::copy(raw.begin(), raw.end(), yBytes.begin());
    const bool xIsOdd = (yBytes[31] & 0x80) != 0;
    yBytes[31] &= 0x7f;
    const auto y = ed25519NumberFromLittleEndian(yBytes);
    if (!y) {
        return false;
    }
    // p = 2^255 − 19
    auto p = ed25519Number();
    gcry_mpi_set_bit(p.get(), 255);
    gcry_mpi_sub_ui(p.get(), p.get(), 19);
    if (gcry_mpi_cmp(y.get(), p.get()) >= 0) {
        return false;
    }
    const auto one = ed25519Number(1);
    // d = −121665 / 121666 mod p
    auto d = ed25519Number();
    auto inverse = ed25519Number();
    gcry_mpi_sub_ui(d.get(), p.get(), 121665);
    if (!gcry_mpi_invm(inverse.get(), ed25519Number(121666).get(), p.get())) {
        return false;
    }
    gcry_mpi_mulm(d.get(), d.get(), inverse.get(), p.get());

    auto ySquared = ed25519Number();
    auto u = ed25519Number();
    auto v = ed25519Number();
    gcry_mpi_mulm(ySquared.get(), y.get(), y.get(), p.get());
    gcry_mpi_subm(u.get(), ySquared.get(), one.get(), p.get());
    gcry_mpi_mulm(v.get(), d.get(), ySquared.get(), p.get());
    gcry_mpi_addm(v.get(), v.get(), one.get(), p.get());
    if (gcry_mpi_cmp_ui(u.get(), 0) == 0) {
        // x = 0 has no negative twin to point at.
        return !xIsOdd;
    }
    // x² = u / v is a square exactly when its Legendre symbol is 1.
    auto vInverse = ed25519Number();
    if (!gcry_mpi_invm(vInverse.get(), v.get(), p.get())) {
        return false;
    }
    auto xSquared = ed25519Number();
    gcry_mpi_mulm(xSquared.get(), u.get(), vInverse.get(), p.get());
    auto exponent = ed25519Number();
    auto symbol = ed25519Number();
    gcry_mpi_sub_ui(exponent.get(), p.get(), 1);
    gcry_mpi_rshift(exponent.get(), exponent.get(), 1);
    gcry_mpi_powm(symbol.get(), xSquared.get(), exponent.get(), p.get());
    return gcry_mpi_cmp_ui(symbol.get(), 1) == 0;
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
