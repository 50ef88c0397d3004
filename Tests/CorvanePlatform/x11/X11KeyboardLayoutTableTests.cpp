// The one table between stored key codes and X keys, read through real
// keyboard maps: a stored binding names a physical key, whatever the layout;
// the character shown for it follows the layout.

#include "CorvanePlatform/KeyboardLayout.hpp"
#include "CorvanePlatform/x11/X11KeyCodes.hpp"
#include "CorvanePlatform/x11/X11Keymap.hpp"

#include <gtest/gtest.h>

#include <map>

namespace corvane {

namespace {

// A layout over one compiled map, as the live service reads the server's.
class KeymapLayout final : public KeyboardLayout {
public:
    explicit KeymapLayout(std::shared_ptr<const X11Keymap> keymap) : keymap_(std::move(keymap)) {}
    std::optional<std::string> characters(std::uint32_t keyCode) override { return keymap_->characters(keyCode, 0); }

private:
    std::shared_ptr<const X11Keymap> keymap_;
};

struct LayoutCase {
    const char* name;
    X11KeymapNames names;
};

const LayoutCase kUS{"US", {"us"}};
const LayoutCase kDvorak{"Dvorak", {"us", "dvorak"}};
const LayoutCase kGerman{"German", {"de"}};

KeymapLayout layoutOf(const LayoutCase& layout) {
    auto keymap = X11Keymap::fromNames(layout.names);
    if (!keymap) throw std::runtime_error(std::string("no keyboard data for ") + layout.name);
    return KeymapLayout(std::move(keymap));
}

// Virtual key codes of the ANSI positions used below.
constexpr std::uint32_t kKeyH = 0x04, kKeyJ = 0x26, kKeyZ = 0x06, kKeyY = 0x10, kKeyQ = 0x0C, kKey1 = 0x12, kKey0 = 0x1D;
constexpr std::uint32_t kKeySlash = 0x2C, kKeyLeftBracket = 0x21, kKeyMinus = 0x1B, kKeySemicolon = 0x29, kKeySpace = 0x31;
constexpr std::uint32_t kKeypadDivide = 0x4B;
constexpr std::uint32_t kLeftArrow = 0x7B, kUpArrow = 0x7E, kF1 = 0x7A, kF12 = 0x6F, kReturn = 0x24;

TEST(X11KeyboardLayoutTable, everyPositionIsOneXKeyAndBack) {
    std::map<std::uint8_t, std::uint32_t> seen;
    for (std::uint32_t position = 0; position < kTranslatedKeyCodeCount; ++position) {
        const auto key = x11KeyCode(position);
        if (!key) continue;
        EXPECT_TRUE(seen.emplace(*key, position).second) << "positions " << seen[*key] << " and " << position << " share X key " << int(*key);
        EXPECT_EQ(x11VirtualKeyCode(*key), position);
    }
    // The physical keys do not move with the layout: evdev numbers plus 8.
    struct Fixed {
        std::uint32_t position;
        std::uint8_t xKey;
    };
    for (const auto& fixed : {Fixed{kKeyH, 43}, Fixed{kKey1, 10}, Fixed{kLeftArrow, 113}, Fixed{kUpArrow, 111}, Fixed{kF1, 67}, Fixed{kF12, 96},
                              Fixed{kKeySlash, 61}, Fixed{kKeySpace, 65}}) {
        EXPECT_EQ(x11KeyCode(fixed.position), fixed.xKey) << fixed.position;
    }
    EXPECT_EQ(x11KeyCode(kTranslatedKeyCodeCount), std::nullopt);
    EXPECT_EQ(x11KeyCode(0x34), std::nullopt);  // no key at this position
}

TEST(X11KeyboardLayoutTable, charactersFollowTheLayoutOnFixedKeys) {
    struct Case {
        std::uint32_t position;
        std::optional<std::string> us, dvorak, german;
    };
    const Case cases[] = {
        {kKeyH, "h", "d", "h"},
        {kKeyJ, "j", "h", "j"},
        {kKeyZ, "z", ";", "y"},
        {kKeyY, "y", "f", "z"},
        {kKeyQ, "q", "'", "q"},
        {kKey1, "1", "1", "1"},
        {kKey0, "0", "0", "0"},
        {kKeySlash, "/", "z", "-"},
        {kKeyLeftBracket, "[", "/", "ü"},
        {kKeyMinus, "-", "[", "ß"},
        {kKeySemicolon, ";", "s", "ö"},
        {kKeySpace, " ", " ", " "},
        {kLeftArrow, std::nullopt, std::nullopt, std::nullopt},
        {kF1, std::nullopt, std::nullopt, std::nullopt},
        {kReturn, std::nullopt, std::nullopt, std::nullopt},
    };
    auto us = layoutOf(kUS);
    auto dvorak = layoutOf(kDvorak);
    auto german = layoutOf(kGerman);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.position);
        EXPECT_EQ(us.characters(row.position), row.us);
        EXPECT_EQ(dvorak.characters(row.position), row.dvorak);
        EXPECT_EQ(german.characters(row.position), row.german);
    }
}

TEST(X11KeyboardLayoutTable, aCharacterResolvesToTheKeyThatTypesItUnmodified) {
    struct Case {
        const char* character;
        std::optional<std::uint32_t> us, dvorak, german;
    };
    const Case cases[] = {
        // The default of "focus WorkArea left" (H) moves with the layout.
        {"H", kKeyH, kKeyJ, kKeyH},
        {"h", kKeyH, kKeyJ, kKeyH},
        {"Z", kKeyZ, kKeySlash, kKeyY},
        {"1", kKey1, kKey1, kKey1},
        // "/" needs Shift on the German main keys; the keypad's divide key
        // types it unmodified and is the only one.
        {"/", kKeySlash, kKeyLeftBracket, kKeypadDivide},
        // Needs Shift everywhere.
        {"(", std::nullopt, std::nullopt, std::nullopt},
        {"Ü", std::nullopt, std::nullopt, kKeyLeftBracket},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"hj", std::nullopt, std::nullopt, std::nullopt},
    };
    auto us = layoutOf(kUS);
    auto dvorak = layoutOf(kDvorak);
    auto german = layoutOf(kGerman);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.character);
        EXPECT_EQ(us.keyCode(row.character), row.us);
        EXPECT_EQ(dvorak.keyCode(row.character), row.dvorak);
        EXPECT_EQ(german.keyCode(row.character), row.german);
    }
}

}  // namespace

}  // namespace corvane
