#include "CorvaneCore/archive/Ed25519FieldElement.hpp"

namespace corvane {

namespace {

using Ed25519Limbs = Ed25519FieldElement::Limbs;

constexpr Ed25519Limbs kEd25519Prime = {0xFFFFFFED, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
// p − 2: by Fermat, x^(p−2) is the inverse of x.
constexpr Ed25519Limbs kEd25519InverseExponent = {0xFFFFFFEB, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF};
// (p − 1) / 2: by Euler, x^((p−1)/2) is 1 exactly for the non-zero squares.
constexpr Ed25519Limbs kEd25519LegendreExponent = {0xFFFFFFF6, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x3FFFFFFF};
// 2^256 = 2 · (2^255 − 19) + 38, so a carry out of the top limb is worth 38.
constexpr std::uint64_t kEd25519CarryValue = 38;

bool ed25519IsBelowPrime(const Ed25519Limbs& value) {
    for (std::size_t i = value.size(); i-- > 0;) {
        if (value[i] != kEd25519Prime[i]) return value[i] < kEd25519Prime[i];
    }
    return false;
}

// a − b modulo 2^256, with the borrow out of the top limb.
std::uint32_t ed25519Subtract(Ed25519Limbs& a, const Ed25519Limbs& b) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t difference = std::uint64_t{a[i]} - b[i] - borrow;
        a[i] = static_cast<std::uint32_t>(difference);
        borrow = (difference >> 32) & 1;
    }
    return static_cast<std::uint32_t>(borrow);
}

// a + b modulo 2^256, with the carry out of the top limb.
std::uint64_t ed25519Add(Ed25519Limbs& a, const Ed25519Limbs& b) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::uint64_t sum = std::uint64_t{a[i]} + b[i] + carry;
        a[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
    return carry;
}

// Folds carries out of the top limb back in until none is left, then brings
// the number below the prime.
Ed25519Limbs ed25519Reduce(Ed25519Limbs value, std::uint64_t carry) {
    while (carry != 0) {
        std::uint64_t sum = carry * kEd25519CarryValue;
        carry = 0;
        for (std::size_t i = 0; i < value.size() && sum != 0; ++i) {
            sum += value[i];
            value[i] = static_cast<std::uint32_t>(sum);
            sum >>= 32;
        }
        carry = sum;
    }
    while (!ed25519IsBelowPrime(value)) ed25519Subtract(value, kEd25519Prime);
    return value;
}

}  // namespace

std::optional<Ed25519FieldElement> Ed25519FieldElement::fromLittleEndian(const std::array<std::uint8_t, 32>& bytes) {
    Limbs limbs{};
    for (std::size_t i = 0; i < bytes.size(); ++i) limbs[i / 4] |= std::uint32_t{bytes[i]} << (8 * (i % 4));
    if (!ed25519IsBelowPrime(limbs)) return std::nullopt;
    return Ed25519FieldElement(limbs);
}

Ed25519FieldElement Ed25519FieldElement::small(std::uint32_t value) { return Ed25519FieldElement(Limbs{value}); }

Ed25519FieldElement Ed25519FieldElement::operator+(const Ed25519FieldElement& other) const {
    Limbs sum = limbs_;
    const std::uint64_t carry = ed25519Add(sum, other.limbs_);
    return Ed25519FieldElement(ed25519Reduce(sum, carry));
}

Ed25519FieldElement Ed25519FieldElement::operator-(const Ed25519FieldElement& other) const {
    Limbs difference = limbs_;
    // Below zero, adding the prime back wraps modulo 2^256 to the answer.
    if (ed25519Subtract(difference, other.limbs_) != 0) ed25519Add(difference, kEd25519Prime);
    return Ed25519FieldElement(difference);
}

Ed25519FieldElement Ed25519FieldElement::operator*(const Ed25519FieldElement& other) const {
    std::array<std::uint64_t, 16> product{};
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
            const std::uint64_t term = std::uint64_t{limbs_[i]} * other.limbs_[j] + product[i + j] + carry;
            product[i + j] = term & 0xFFFFFFFF;
            carry = term >> 32;
        }
        product[i + other.limbs_.size()] = carry;
    }
    // The upper half counts in units of 2^256, each worth 38.
    Limbs folded{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const std::uint64_t term = product[i] + product[i + 8] * kEd25519CarryValue + carry;
        folded[i] = static_cast<std::uint32_t>(term);
        carry = term >> 32;
    }
    return Ed25519FieldElement(ed25519Reduce(folded, carry));
}

Ed25519FieldElement Ed25519FieldElement::power(const Limbs& exponent) const {
    Ed25519FieldElement result = small(1);
    for (std::size_t bit = exponent.size() * 32; bit-- > 0;) {
        result = result * result;
        if ((exponent[bit / 32] >> (bit % 32)) & 1) result = result * *this;
    }
    return result;
}

Ed25519FieldElement Ed25519FieldElement::inverse() const { return power(kEd25519InverseExponent); }

bool Ed25519FieldElement::isNonZeroSquare() const { return power(kEd25519LegendreExponent) == small(1); }

bool Ed25519FieldElement::isZero() const { return *this == small(0); }

}  // namespace corvane
