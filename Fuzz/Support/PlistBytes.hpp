#pragma once

// Turns fuzz bytes into a property-list value and back. Every byte string
// reads as some value, so the fuzzer spends its executions on the decoder
// under test instead of on a syntax, and reaches deep rows rather than
// stopping at the outer type.
//
// Each value starts with a kind byte (taken modulo the number of kinds):
// null, Boolean (one byte), signed and unsigned integer and floating point
// (eight bytes, little-endian), text (up to a zero byte), list (a count byte,
// then the items), map (a count byte, then text key and value pairs),
// Accessibility element (a kind byte, four pid bytes and eight object bytes),
// point and size (two floating-point numbers) and Accessibility error (four
// bytes). Missing bytes read as zero; a list or map ends early when the
// input does. Nesting stops at a fixed depth.

#include "CorvanePlatform/PropertyList.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane::fuzzing {

class PlistByteReader {
public:
    explicit PlistByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return offset_ >= bytes_.size(); }
    PlistValue value(int depth = 0);
    // A list without its kind byte: for answers that are lists by type.
    PlistList list(int depth = 0);
    std::uint8_t byte();
    std::uint64_t word(std::size_t count);
    std::string text();

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

// The inverse of the reader, call for call, so that seeds can be written
// from known answers.
class PlistByteWriter {
public:
    void value(const PlistValue& value);
    void list(const PlistList& list);
    void byte(std::uint8_t byte);
    void word(std::uint64_t word, std::size_t count);
    void text(const std::string& text);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace corvane::fuzzing
