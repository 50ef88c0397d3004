/*
 * Exercises identifier text, generation, ordering and fork behaviour first, then the reading of
 * numbers and fields from parsed JSON. The identifier tests compare parsed text, generator output
 * and hand-built byte arrays, so each property is checked without relying on the others. The
 * reader tests expect failures as thrown DecodingError values and inspect their kind and coding
 * path.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "CorvaneCore/model/JSONValueReader.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

#include <sys/wait.h>
#include <unistd.h>

namespace corvane {
namespace {

TEST(Uuid, TextIsUpperCaseAndParsesInEitherCase) {
    const auto uuid = Uuid::fromString("f313fdf6-910d-5122-8db0-a7bd136d97c6");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->uuidString(), "F313FDF6-910D-5122-8DB0-A7BD136D97C6");
    // Both sides are optionals, so this also fails if the upper-case text does not parse back.
    EXPECT_EQ(Uuid::fromString(uuid->uuidString()), uuid);
    // The malformed forms drop the hyphens, drop one digit, use a digit outside A to F, add a
    // trailing space or put a plus where a hyphen belongs. A parser must therefore check the full
    // length, each separator and each digit.
    for (const char* malformed : {"", "F313FDF6910D51228DB0A7BD136D97C6", "F313FDF6-910D-5122-8DB0-A7BD136D97C", "G313FDF6-910D-5122-8DB0-A7BD136D97C6",
                                  "F313FDF6-910D-5122-8DB0-A7BD136D97C6 ", "F313FDF6+910D-5122-8DB0-A7BD136D97C6"}) {
        EXPECT_EQ(Uuid::fromString(malformed), std::nullopt) << malformed;
    }
}

TEST(Uuid, GeneratedIdentifiersAreVersion4AndSeededOnesRepeat) {
    SeededUuidGenerator first(42);
    SeededUuidGenerator second(42);
    RandomUuidGenerator system;
    // Shared by both generators, so a repeat within one or between the two makes insert report
    // false.
    std::set<Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const auto seeded = first.makeUuid();
        EXPECT_EQ(seeded, second.makeUuid());
        for (const auto& uuid : {seeded, system.makeUuid()}) {
            const auto text = uuid.uuidString();
            // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version
            // digit. Index 19 opens the fourth group, whose top two bits are fixed to 10, leaving
            // only 8, 9, A or B.
            EXPECT_EQ(text[14], '4');
            EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
            EXPECT_TRUE(seen.insert(uuid).second);
        }
    }
}

// Ordered maps and saved lists rely on identifiers sorting by their bytes,
// first byte most significant, each byte unsigned.
TEST(Uuid, OrderIsTheOrderOfTheBytes) {
    // Sets every byte to fill, then overwrites the one at index.
    const auto at = [](std::size_t index, std::uint8_t value, std::uint8_t fill = 0) {
        Uuid::Bytes bytes{};
        bytes.fill(fill);
        bytes[index] = value;
        return Uuid(bytes);
    };
    // 0x7F before 0x80 fails if bytes are compared as signed. Byte 8 before byte 7 checks the step
    // between the two 64-bit halves, and 0x01 at byte 8 must outrank 0x80 at byte 15.
    const std::vector<Uuid> ascending{at(15, 0x01), at(15, 0x7F), at(15, 0x80), at(8, 0x01), at(7, 0x01, 0x00), at(7, 0xFF),
                                      at(0, 0x01),  at(0, 0x80),  at(0, 0xFF, 0x00), at(0, 0xFF, 0xFF)};
    for (std::size_t first = 0; first < ascending.size(); ++first) {
        for (std::size_t second = 0; second < ascending.size(); ++second) {
            const auto& a = ascending[first];
            const auto& b = ascending[second];
            EXPECT_EQ(a <=> b, a.bytes() <=> b.bytes()) << a.uuidString() << " vs " << b.uuidString();
            // List position is the expected rank, so every pair is checked in both directions and
            // against itself.
            EXPECT_EQ(a <=> b, first <=> second) << a.uuidString() << " vs " << b.uuidString();
            EXPECT_EQ(a == b, first == second);
        }
    }
}

// Identifiers are drawn from a batch of random bytes; a forked child must not
// hand out the rest of its parent's batch.
TEST(Uuid, AForkedChildDoesNotRepeatItsParentsIdentifiers) {
    RandomUuidGenerator system;
    // Drawing once before the fork fills the parent's batch. Without it the child would have
    // nothing to inherit and the test would prove nothing.
    system.makeUuid();
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only reports its bytes and leaves through _exit, so it neither runs the remaining
    // tests nor flushes output buffered by the parent.
    if (child == 0) {
        const Uuid::Bytes bytes = system.makeUuid().bytes();
        const bool written = ::write(pipeEnds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Uuid::Bytes childBytes{};
    // The parent has closed its own write end, so a child that dies early yields end of file here
    // instead of blocking forever.
    const ssize_t count = ::read(pipeEnds[0], childBytes.data(), childBytes.size());
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked after the child is reaped, because a failed ASSERT returns from the test at once.
    ASSERT_EQ(count, static_cast<ssize_t>(childBytes.size()));
    // This is the parent's first draw since the fork, the same place in the batch that the child
    // drew from.
    EXPECT_NE(Uuid(childBytes), system.makeUuid());
}

TEST(JSONValueReader, IntegersMustBeExactAndFitTheirType) {
    struct Case {
        const char* number;
        bool fitsInt32;
        bool fitsInt64;
        bool fitsUInt64;
    };
    // The limits are met from both sides: 2147483648 is one above the int32 maximum and
    // 18446744073709551615 is the uint64 maximum. A whole value written as 7.0 is accepted, while
    // 1e300 is whole but fits no type.
    const std::vector<Case> cases{
        {"7", true, true, true},
        {"7.0", true, true, true},
        {"-1", true, true, false},
        {"7.5", false, false, false},
        {"2147483648", false, true, true},
        {"-2147483649", false, true, false},
        {"9223372036854775807", false, true, true},
        {"18446744073709551615", false, false, true},
        {"1e300", false, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.number);
        const auto json = nlohmann::json::parse(testCase.number);
        const JSONValueReader reader(json);
        // Only DecodingError counts as a refusal; another exception type would escape the lambda
        // and fail the test.
        EXPECT_EQ(testCase.fitsInt32, [&] { try { reader.int32(); return true; } catch (const DecodingError&) { return false; } }());
        EXPECT_EQ(testCase.fitsInt64, [&] { try { reader.int64(); return true; } catch (const DecodingError&) { return false; } }());
        EXPECT_EQ(testCase.fitsUInt64, [&] { try { reader.uint64(); return true; } catch (const DecodingError&) { return false; } }());
    }
}

TEST(JSONValueReader, ErrorsNameThePathOfTheBadValue) {
    const auto json = nlohmann::json::parse(R"({"layers": [{"name": "Main"}, {"name": 4}], "gone": null})");
    const JSONValueReader reader(json);
    try {
        // Array steps appear in the path as "Index 1", counted from zero, between the names of the
        // enclosing fields.
        reader.field("layers").elements()[1].field("name").string();
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
        EXPECT_EQ(codingPathText(error.codingPath()), "layers.Index 1.name");
    }
    // An explicit null and an absent key both read as no value here, whereas field() below rejects
    // the null with valueNotFound.
    EXPECT_EQ(reader.optionalField("gone"), std::nullopt);
    EXPECT_EQ(reader.optionalField("absent"), std::nullopt);
    try {
        reader.field("gone");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::valueNotFound);
    }
}

}  // namespace
}  // namespace corvane
