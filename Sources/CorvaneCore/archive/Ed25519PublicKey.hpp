#pragma once

// An Ed25519 public key that is known to be a point of the curve, and the
// verification of signatures made with its private key.

#include <memory>
#include <optional>

#include "CorvanePlatform/Bytes.hpp"

namespace corvane {

struct CryptoLibrary;

class Ed25519PublicKey {
public:
    // Nothing unless the 32 bytes encode a point of the curve. The verifier
    // takes any 32 bytes as a key, so the point is decoded here: y below the
    // field prime, (y² − 1)/(d·y² + 1) a square, and no sign bit on x = 0.
    static std::optional<Ed25519PublicKey> make(const Bytes& raw);
    static bool isCurvePoint(const Bytes& raw);

    bool verify(const Bytes& signature, const Bytes& message, const CryptoLibrary& crypto) const;

private:
    explicit Ed25519PublicKey(Bytes raw) : raw_(std::move(raw)) {}
    Bytes raw_;
};

}  // namespace corvane
