#pragma once

// A 128-bit universally unique identifier. New ones are random (version 4);
// the text form is the upper-case 8-4-4-4-12 hexadecimal form that every
// settings file and trace line uses.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero bits); real identifiers come from a generator.
    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // Accepts the 36-character hyphenated form in either case.
    static std::optional<Uuid> fromString(std::string_view text);

    std::string uuidString() const;
    const Bytes& bytes() const { return bytes_; }

    // The byte-wise order, compared as two big-endian 64-bit halves: ids key
    // the registries' ordered maps, where comparing byte by byte costs most.
    friend constexpr std::strong_ordering operator<=>(const Uuid& a, const Uuid& b) {
        if (const auto high = a.half(0) <=> b.half(0); high != 0) return high;
        return a.half(8) <=> b.half(8);
    }
    friend constexpr bool operator==(const Uuid& a, const Uuid& b) { return a.half(0) == b.half(0) && a.half(8) == b.half(8); }

private:
    constexpr std::uint64_t half(std::size_t offset) const {
        std::uint64_t value = 0;
        for (std::size_t index = offset; index < offset + 8; ++index) value = (value << 8) | bytes_[index];
        return value;
    }

    Bytes bytes_{};
};

// Where new identifiers come from; components take one so that tests can
// make their identifiers reproducible.
class UuidGenerator {
public:
    virtual ~UuidGenerator() = default;
    virtual Uuid makeUuid() = 0;
};

// Version 4 identifiers from the system's cryptographic random source.
class RandomUuidGenerator final : public UuidGenerator {
public:
    Uuid makeUuid() override;
};

// Version 4 identifiers from a seeded pseudo-random sequence: the same seed
// gives the same identifiers. For tests; not safe for concurrent use.
class SeededUuidGenerator final : public UuidGenerator {
public:
    explicit SeededUuidGenerator(std::uint64_t seed);
    SeededUuidGenerator(const SeededUuidGenerator& other);
    SeededUuidGenerator& operator=(const SeededUuidGenerator& other);
    ~SeededUuidGenerator() override;
    Uuid makeUuid() override;

private:
    // The engine lives in the .cpp so that users of Uuid do not compile
    // <random>; a copy continues the same sequence independently.
    struct Engine;
    std::unique_ptr<Engine> engine_;
};

// Marks raw random bytes as a version 4, standard-variant identifier.
Uuid makeVersion4Uuid(Uuid::Bytes randomBytes);

}  // namespace corvane

template <>
struct std::hash<corvane::Uuid> {
    std::size_t operator()(const corvane::Uuid& uuid) const noexcept;
};
