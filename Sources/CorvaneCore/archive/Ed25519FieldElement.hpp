#pragma once

// Numbers modulo the prime 2^255 − 19 of the Ed25519 curve: just enough
// arithmetic to tell at start whether the compiled-in key is a point of the
// curve, without loading a cryptography library for it. Not constant time:
// it only ever sees a public key.

#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

class Ed25519FieldElement {
public:
    using Limbs = std::array<std::uint32_t, 8>;  // least significant first

    // Nothing for a number that is not below the prime.
    static std::optional<Ed25519FieldElement> fromLittleEndian(const std::array<std::uint8_t, 32>& bytes);
    static Ed25519FieldElement small(std::uint32_t value);

    Ed25519FieldElement operator+(const Ed25519FieldElement& other) const;
    Ed25519FieldElement operator-(const Ed25519FieldElement& other) const;
    Ed25519FieldElement operator*(const Ed25519FieldElement& other) const;
    // Zero has no inverse and gives zero.
    Ed25519FieldElement inverse() const;
    // Whether the number is a non-zero square (its Legendre symbol is 1).
    bool isNonZeroSquare() const;
    bool isZero() const;
    bool operator==(const Ed25519FieldElement&) const = default;

private:
    explicit Ed25519FieldElement(const Limbs& limbs) : limbs_(limbs) {}
    Ed25519FieldElement power(const Limbs& exponent) const;

    Limbs limbs_;  // always below the prime
};

}  // namespace corvane
