// Properties are written by other clients: a value of the wrong type,
// format or length must read as absent, never as whatever its bytes make.

#include "CorvanePlatform/x11/X11Properties.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

// Stands in for the UTF-8 string atom, whose number a real server assigns at run time. The number
// itself carries no meaning here; it only has to differ from the predefined atoms the cases use as
// wrong types.
constexpr xcb_atom_t kUTF8 = 300;

// A property reply as the server lays it out: the header, then the value.
class FakePropertyReply {
public:
    FakePropertyReply(xcb_atom_t type, std::uint8_t format, const void* data, std::uint32_t count) {
        // The format is the item width in bits, so four 16-bit items take 8 bytes, as many as two
        // 32-bit ones.
        const std::size_t bytes = count * (format / 8u);
        // The resize fills with zeros, so header fields not set below read as 0, and so do the
        // spare bytes that follow the value.
        buffer_.resize(sizeof(xcb_get_property_reply_t) + bytes + 4);
        auto* header = reinterpret_cast<xcb_get_property_reply_t*>(buffer_.data());
        header->response_type = 1;
        header->type = type;
        header->format = format;
        header->value_len = count;
        // The protocol counts the reply's length in four-byte units, rounded up: a 5-byte text
        // gives (5 + 3) / 4 = 2. The item count above stays 5.
        header->length = static_cast<std::uint32_t>((bytes + 3) / 4);
        if (bytes > 0) std::memcpy(buffer_.data() + sizeof(xcb_get_property_reply_t), data, bytes);
    }
    // The pointer is into this object's buffer and is worked out on each call, so a copied reply
    // gives its own address. A temporary's pointer lasts until the end of the full expression,
    // long enough for the calls below that read one in place.
    const xcb_get_property_reply_t* get() const { return reinterpret_cast<const xcb_get_property_reply_t*>(buffer_.data()); }

private:
    std::vector<unsigned char> buffer_;
};

TEST(X11Properties, numbersOfTheWrongTypeFormatOrLengthAreAbsent) {
    const std::uint32_t four[4] = {1, 2, 3, 4};
    const std::uint16_t shorts[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        FakePropertyReply reply;
        std::size_t minimumCount;
        std::optional<std::vector<std::uint32_t>> expected;
    };
    // Each absent row breaks one condition. The 16-bit row asks for just one item, so its four
    // items cannot be refused for their number, only for their format.
    const Case cases[] = {
        {"well formed", FakePropertyReply(XCB_ATOM_CARDINAL, 32, four, 4), 4, std::vector<std::uint32_t>{1, 2, 3, 4}},
        {"too short for the decoration's four edges", FakePropertyReply(XCB_ATOM_CARDINAL, 32, four, 2), 4, std::nullopt},
        {"another type", FakePropertyReply(XCB_ATOM_WINDOW, 32, four, 4), 4, std::nullopt},
        {"16-bit items", FakePropertyReply(XCB_ATOM_CARDINAL, 16, shorts, 4), 1, std::nullopt},
        {"empty where one is needed", FakePropertyReply(XCB_ATOM_CARDINAL, 32, four, 0), 1, std::nullopt},
        {"empty list allowed", FakePropertyReply(XCB_ATOM_CARDINAL, 32, four, 0), 0, std::vector<std::uint32_t>{}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(x11Items32(row.reply.get(), XCB_ATOM_CARDINAL, row.minimumCount), row.expected);
        // A single value read in place answers as the list of at least one does.
        const auto atLeastOne = x11Items32(row.reply.get(), XCB_ATOM_CARDINAL, 1);
        // The row that allows an empty list is where the two differ: a minimum of 0 gives an empty
        // list, but there is no first item to give.
        EXPECT_EQ(x11FirstItem32(row.reply.get(), XCB_ATOM_CARDINAL), atLeastOne ? std::optional(atLeastOne->front()) : std::nullopt);
    }
    EXPECT_EQ(x11Items32(nullptr, XCB_ATOM_CARDINAL), std::nullopt);
    EXPECT_EQ(x11FirstItem32(nullptr, XCB_ATOM_CARDINAL), std::nullopt);
}

TEST(X11Properties, textsAndWindowClassesAreReadOnlyInTheirOwnShape) {
    const char title[] = "caf\xc3\xa9";
    const std::uint32_t number = 7;
    // The length of 5 counts bytes, not characters: three letters and the two bytes of the
    // accented one, without the terminator.
    EXPECT_EQ(x11Text(FakePropertyReply(kUTF8, 8, title, 5).get(), kUTF8), "caf\xc3\xa9");
    EXPECT_EQ(x11Text(FakePropertyReply(XCB_ATOM_CARDINAL, 32, &number, 1).get(), kUTF8), std::nullopt);
    EXPECT_EQ(x11Text(FakePropertyReply(XCB_ATOM_STRING, 8, title, 5).get(), kUTF8), std::nullopt);
    // All 7 bytes are in the value, yet the text ends at the first zero byte.
    EXPECT_EQ(x11Text(FakePropertyReply(kUTF8, 8, "one\0two", 7).get(), kUTF8), "one");

    const char both[] = "xterm\0XTerm";
    // Here sizeof takes in the literal's closing zero, 12 bytes in all, so both names are
    // terminated as clients write them.
    auto windowClass = x11WindowClass(FakePropertyReply(XCB_ATOM_STRING, 8, both, sizeof(both)).get());
    ASSERT_TRUE(windowClass.has_value());
    EXPECT_EQ(windowClass->instance, "xterm");
    EXPECT_EQ(windowClass->className, "XTerm");
    // Six bytes with no zero among them hold no second name, so the whole class is absent rather
    // than half filled.
    EXPECT_EQ(x11WindowClass(FakePropertyReply(XCB_ATOM_STRING, 8, "lonely", 6).get()), std::nullopt);
    EXPECT_EQ(x11WindowClass(FakePropertyReply(kUTF8, 8, both, sizeof(both)).get()), std::nullopt);
}

TEST(X11Properties, sizeHintsGiveOnlyTheSizesTheirFlagsName) {
    // Flags, position, size, minimum, maximum, increments, aspects, base, gravity.
    const auto hints = [](std::uint32_t flags, std::vector<std::uint32_t> sizes) {
        // The flags come first, then four zeros for position and size, so the sizes passed in
        // start at item 5.
        std::vector<std::uint32_t> items{flags, 0, 0, 0, 0};
        items.insert(items.end(), sizes.begin(), sizes.end());
        items.resize(std::max<std::size_t>(items.size(), 15), 0);
        return items;
    };
    constexpr std::uint32_t kMinimum = 16, kMaximum = 32, kIncrements = 64, kBase = 256;
    // Counting from item 0, the minimum is at 5 and 6, the maximum at 7 and 8, the increments at 9
    // and 10, and the base at 15 and 16.
    const auto full = hints(kMinimum | kMaximum | kIncrements | kBase, {300, 200, 300, 200, 6, 13, 0, 0, 0, 0, 4, 2, 1});
    const auto minimumOnly = hints(kMinimum, {300, 200, 900, 900});
    const auto noMaximum = hints(kMaximum, {0, 0, 0, 0});
    // The base flag is set, but a 15-item reply ends at item 14, before the base size, so the flag
    // alone must not produce one.
    const auto oldClient = hints(kMinimum | kBase, {50, 40});
    struct Case {
        const char* name;
        FakePropertyReply reply;
        X11SizeHints expected;
        bool isFixedSize;
    };
    // The 14-item row is one short of the smallest accepted form, and even the minimum it does
    // contain is not given.
    const Case cases[] = {
        {"every size, the minimum equal to the maximum", FakePropertyReply(XCB_ATOM_WM_SIZE_HINTS, 32, full.data(), 18),
         X11SizeHints{Size{300, 200}, Size{300, 200}, Size{6, 13}, Size{4, 2}}, true},
        {"a size whose flag is off is not given", FakePropertyReply(XCB_ATOM_WM_SIZE_HINTS, 32, minimumOnly.data(), 18),
         X11SizeHints{.minimum = Size{300, 200}}, false},
        {"a maximum of nothing is no maximum", FakePropertyReply(XCB_ATOM_WM_SIZE_HINTS, 32, noMaximum.data(), 18), X11SizeHints{}, false},
        {"a client without the base size sends 15 items", FakePropertyReply(XCB_ATOM_WM_SIZE_HINTS, 32, oldClient.data(), 15),
         X11SizeHints{.minimum = Size{50, 40}}, false},
        {"too short", FakePropertyReply(XCB_ATOM_WM_SIZE_HINTS, 32, full.data(), 14), X11SizeHints{}, false},
        {"another type", FakePropertyReply(XCB_ATOM_CARDINAL, 32, full.data(), 18), X11SizeHints{}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto read = x11SizeHints(row.reply.get());
        EXPECT_EQ(read, row.expected);
        EXPECT_EQ(read.isFixedSize(), row.isFixedSize);
    }
    // Unlike the readers above, no reply gives hints with every size absent, not an absent result.
    EXPECT_EQ(x11SizeHints(nullptr), X11SizeHints{});
}

}  // namespace

}  // namespace corvane
