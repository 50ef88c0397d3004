// The UUIDs of EWMH desktops are version 5 UUIDs of the display and the
// desktop number. The expected values were computed independently, with
// Python's uuid.uuid5, so a fault in the hashing, the version and variant
// bits or the text form shows as a different value.

#include "CorvanePlatform/x11/X11DesktopUUID.hpp"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The name-space UUIDs of RFC 4122's appendix.
constexpr X11UUIDBytes kDNSNamespace{0x6B, 0xA7, 0xB8, 0x10, 0x9D, 0xAD, 0x11, 0xD1, 0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};
constexpr X11UUIDBytes kURLNamespace{0x6B, 0xA7, 0xB8, 0x11, 0x9D, 0xAD, 0x11, 0xD1, 0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8};

TEST(X11DesktopUUID, NameBasedUUIDsMatchTheStandardsVectors) {
    struct Case {
        const char* what;
        X11UUIDBytes nameSpace;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"a domain name", kDNSNamespace, "python.org", "886313E1-3B8A-5372-9B90-0C9AEE199E5D"},
        {"a URL", kURLNamespace, "https://www.example.com/", "3D3ED9D2-AA3D-5FA6-90E8-ED662E90F559"},
        {"the empty name in the desktops' name space", kX11DesktopUUIDNamespace, "", "D6E7CF34-EB9C-5A13-BEFC-688D8F8BF835"},
    };
    for (const auto& c : cases) EXPECT_EQ(x11NameBasedUUID(c.nameSpace, c.name), c.expected) << c.what;
}

TEST(X11DesktopUUID, EachDesktopOfEachDisplayHasItsOwnUUID) {
    const std::string display = "8B1F3C2A-0D4E-4F6A-9B7C-1E2D3F4A5B6C";
    const std::string otherDisplay = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
    EXPECT_EQ(x11DesktopUUID(display, 2), "DCD282AA-50A5-5899-885F-3D987391DB42");
    EXPECT_EQ(x11DesktopUUID(display, 3), "671AF7A5-C0AB-5DC2-B0B8-C6BB2D3177B8");
    EXPECT_EQ(x11DesktopUUID(otherDisplay, 2), "BD174163-0630-5438-9EC7-C2FF0C9166A2");
    // Asked again, after another display's desktop of the same number.
    EXPECT_EQ(x11DesktopUUID(display, 2), "DCD282AA-50A5-5899-885F-3D987391DB42");
}

}  // namespace
}  // namespace corvane
