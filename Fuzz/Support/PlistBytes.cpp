/*
 * Converts property-list values to a compact byte form and back. Writing passes through
 * appendPlistBytes, which visits the value with PlistBytesWriter; lists and maps call it again for
 * their items. Reading starts in PlistByteReader::value, which takes a kind byte and then the
 * payload of that kind, recursing for nested items. The reader's offset moves only in byte(), so
 * the order of calls decides which bytes each part gets, and both directions must keep the same
 * order.
 */
#include "Support/PlistBytes.hpp"

#include <bit>
#include <string>

namespace corvane::fuzzing {
namespace {

// A kind's position is the byte written for it, so reordering changes what existing bytes mean. A
// new kind also needs the count below raised, because the reader reduces the kind byte modulo that
// count: 14 reads as 2, a signedInteger.
enum class PlistByteKind : std::uint8_t { null, boolean, signedInteger, unsignedInteger, real, text, list, map, element, point, size, error };
constexpr std::uint8_t kPlistByteKindCount = 12;
// Bounds the reader's recursion. A list or map at depth 24 still consumes its count byte but takes
// no items. The writer applies no limit, so a value must stay within this depth to read back the
// same.
constexpr int kPlistByteMaximumDepth = 24;

double plistBytesReal(std::uint64_t bits) { return std::bit_cast<double>(bits); }

void appendPlistBytesWord(std::vector<std::uint8_t>& out, std::uint64_t word, std::size_t count) {
    // Lowest byte first: 0x0102 with a count of 2 gives 02 01. The count must not exceed 8, since
    // a shift by 64 bits is undefined.
    for (std::size_t index = 0; index < count; ++index) out.push_back(static_cast<std::uint8_t>(word >> (8 * index)));
}

void appendPlistBytesText(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    // The zero ends the text for the reader, so text that itself holds a zero byte would read back
    // cut short there.
    out.push_back(0);
}

void appendPlistBytesKind(std::vector<std::uint8_t>& out, PlistByteKind kind) { out.push_back(static_cast<std::uint8_t>(kind)); }

void appendPlistBytes(std::vector<std::uint8_t>& out, const PlistValue& value);

void appendPlistListBytes(std::vector<std::uint8_t>& out, const PlistList& list) {
    // The count is a single byte, so a list must hold at most 255 items to read back the same.
    out.push_back(static_cast<std::uint8_t>(list.size()));
    for (const auto& item : list) appendPlistBytes(out, item);
}

// The visitor holds a reference to the output, so nested values land in the same buffer directly
// behind their container's count.
struct PlistBytesWriter {
    std::vector<std::uint8_t>& out;

    void operator()(const PlistNull&) const { appendPlistBytesKind(out, PlistByteKind::null); }
    void operator()(bool flag) const {
        appendPlistBytesKind(out, PlistByteKind::boolean);
        out.push_back(flag ? 1 : 0);
    }
    void operator()(std::int64_t number) const {
        appendPlistBytesKind(out, PlistByteKind::signedInteger);
        appendPlistBytesWord(out, static_cast<std::uint64_t>(number), 8);
    }
    void operator()(std::uint64_t number) const {
        appendPlistBytesKind(out, PlistByteKind::unsignedInteger);
        appendPlistBytesWord(out, number, 8);
    }
    void operator()(double number) const {
        appendPlistBytesKind(out, PlistByteKind::real);
        // Copies the bit pattern instead of converting the number, which keeps negative zero,
        // infinities and NaN payloads intact.
        appendPlistBytesWord(out, std::bit_cast<std::uint64_t>(number), 8);
    }
    void operator()(const std::string& text) const {
        appendPlistBytesKind(out, PlistByteKind::text);
        appendPlistBytesText(out, text);
    }
    void operator()(const PlistList& list) const {
        appendPlistBytesKind(out, PlistByteKind::list);
        appendPlistListBytes(out, list);
    }
    void operator()(const PlistMap& map) const {
        appendPlistBytesKind(out, PlistByteKind::map);
        out.push_back(static_cast<std::uint8_t>(map.size()));
        for (const auto& [key, item] : map) {
            appendPlistBytesText(out, key);
            appendPlistBytes(out, item);
        }
    }
    void operator()(const AXElement& element) const {
        appendPlistBytesKind(out, PlistByteKind::element);
        out.push_back(static_cast<std::uint8_t>(element.kind()));
        // Process and object ids are written for every element kind, giving a fixed length that
        // the reader relies on.
        appendPlistBytesWord(out, static_cast<std::uint32_t>(element.creatorPID()), 4);
        appendPlistBytesWord(out, element.objectID(), 8);
    }
    void operator()(const Point& point) const {
        appendPlistBytesKind(out, PlistByteKind::point);
        appendPlistBytesWord(out, std::bit_cast<std::uint64_t>(point.x), 8);
        appendPlistBytesWord(out, std::bit_cast<std::uint64_t>(point.y), 8);
    }
    void operator()(const Size& size) const {
        appendPlistBytesKind(out, PlistByteKind::size);
        appendPlistBytesWord(out, std::bit_cast<std::uint64_t>(size.width), 8);
        appendPlistBytesWord(out, std::bit_cast<std::uint64_t>(size.height), 8);
    }
    void operator()(AXError error) const {
        appendPlistBytesKind(out, PlistByteKind::error);
        appendPlistBytesWord(out, static_cast<std::uint32_t>(code(error)), 4);
    }
};

void appendPlistBytes(std::vector<std::uint8_t>& out, const PlistValue& value) { value.visit(PlistBytesWriter{out}); }

}  // namespace

std::uint8_t PlistByteReader::byte() { return atEnd() ? 0 : bytes_[offset_++]; }

std::uint64_t PlistByteReader::word(std::size_t count) {
    std::uint64_t result = 0;
    // Widening to 64 bits comes before the shift; a plain byte would promote to int, where
    // shifting by 32 or more is undefined.
    for (std::size_t index = 0; index < count; ++index) result |= std::uint64_t{byte()} << (8 * index);
    return result;
}

std::string PlistByteReader::text() {
    std::string result;
    while (!atEnd()) {
        const std::uint8_t next = byte();
        if (next == 0) break;
        result.push_back(static_cast<char>(next));
    }
    return result;
}

PlistList PlistByteReader::list(int depth) {
    PlistList items;
    const std::uint8_t count = byte();
    // The end test keeps a large count from padding the list with nulls: a count of 5 followed by
    // 00 00 gives two nulls, not five.
    for (std::uint8_t index = 0; index < count && !atEnd() && depth < kPlistByteMaximumDepth; ++index) items.push_back(value(depth + 1));
    return items;
}

PlistValue PlistByteReader::value(int depth) {
    const auto kind = static_cast<PlistByteKind>(byte() % kPlistByteKindCount);
    switch (kind) {
        case PlistByteKind::null:
            return PlistNull{};
        case PlistByteKind::boolean:
            return (byte() & 1) != 0;
        case PlistByteKind::signedInteger:
            return static_cast<std::int64_t>(word(8));
        case PlistByteKind::unsignedInteger:
            return word(8);
        case PlistByteKind::real:
            return plistBytesReal(word(8));
        case PlistByteKind::text:
            return text();
        case PlistByteKind::list:
            return list(depth);
        case PlistByteKind::map: {
            PlistMap map;
            const std::uint8_t count = byte();
            for (std::uint8_t index = 0; index < count && !atEnd() && depth < kPlistByteMaximumDepth; ++index) {
                // The key is read in its own statement because the order in which call arguments
                // are evaluated is unspecified, and the value's bytes could be taken first. A
                // repeated key keeps the later value.
                std::string key = text();
                map.insert_or_assign(std::move(key), value(depth + 1));
            }
            return map;
        }
        case PlistByteKind::element: {
            const auto elementKind = static_cast<AXElementKind>(byte() % 3);
            // Both ids are consumed before the kind is examined, so the next value starts at the
            // same offset even when an id goes unused.
            const auto pid = static_cast<ProcessID>(word(4));
            const std::uint64_t objectID = word(8);
            if (elementKind == AXElementKind::systemWide) return AXElement::systemWide();
            if (elementKind == AXElementKind::application) return AXElement::application(pid);
            return AXElement::uiObject(pid, objectID);
        }
        case PlistByteKind::point: {
            const double x = plistBytesReal(word(8));
            return Point{x, plistBytesReal(word(8))};
        }
        case PlistByteKind::size: {
            const double width = plistBytesReal(word(8));
            return Size{width, plistBytesReal(word(8))};
        }
        case PlistByteKind::error:
            // The signed cast restores negative codes: FF FF FF FF reads as 4294967295 and becomes
            // -1.
            return axErrorFromCode(static_cast<std::int32_t>(word(4)));
    }
    return PlistNull{};
}

void PlistByteWriter::value(const PlistValue& value) { appendPlistBytes(bytes_, value); }
// Leaves out the kind byte, so these bytes must be read with the reader's list() and not with
// value().
void PlistByteWriter::list(const PlistList& list) { appendPlistListBytes(bytes_, list); }
void PlistByteWriter::byte(std::uint8_t byte) { bytes_.push_back(byte); }
void PlistByteWriter::word(std::uint64_t word, std::size_t count) { appendPlistBytesWord(bytes_, word, count); }
void PlistByteWriter::text(const std::string& text) { appendPlistBytesText(bytes_, text); }

}  // namespace corvane::fuzzing
