// A hot key that another X client grabbed before Corvane started: the user
// is told once, in X11's words and key names, which key could not be taken.

#include "Support/CorvaneProcess.hpp"
#include "Support/VirtualKeyCodes.hpp"
#include "Support/X11TestDisplay.hpp"
#include "X11PaletteDriver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace corvane::testing::hot_key_refusal {

constexpr const char* kPaletteRefusal = "Could not register 'Show Command Palette': Super+/ is already grabbed by another program.";

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The palette's chord, held by the test's own connection for as long as the
// case runs: the display is shared with the other cases.
class HeldPaletteChord {
public:
    explicit HeldPaletteChord(X11TestDisplay& display) : display_(display) {
        held_ = display_.grabKeyAsAnotherClient(settingsDriverKey(kVirtualKeySlash), XCB_MOD_MASK_4);
    }
    ~HeldPaletteChord() {
        if (held_) display_.ungrabKeyAsAnotherClient(settingsDriverKey(kVirtualKeySlash), XCB_MOD_MASK_4);
    }
    bool held() const { return held_; }

private:
    X11TestDisplay& display_;
    bool held_ = false;
};

TEST(HotKeyRefusalOnX11, APaletteChordAnotherClientGrabbedIsLoggedOnceInX11Words) {
    X11TestDisplay& display = sharedX11TestDisplay();
    display.showDesktop(0);
    const HeldPaletteChord chord(display);
    ASSERT_TRUE(chord.held()) << "the test could not grab Super+/";
    CorvaneProcess corvane({}, {}, {"DISPLAY=" + display.displayName()});
    ASSERT_TRUE(corvane.waitForError("Corvane started.\n")) << corvane.errorText();
    // The start registers the interface hot keys more than once.
    const std::string log = corvane.readAvailableError();
    EXPECT_EQ(occurrences(log, kPaletteRefusal), 1u) << log;
    EXPECT_EQ(log.find("-9878"), std::string::npos) << log;
}

}  // namespace corvane::testing::hot_key_refusal
