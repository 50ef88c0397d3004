// The layer-name prompt opens wholly on its display: on one with room its
// field is 300 × 24; on one narrower than the prompt it is sized down to
// the display, its field and buttons still inside it and its informative
// text wrapped whole. Qt reads its displays
// once per process, so each display is tried by a program of its own that
// prints where the prompt opened.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CorvanePlatform/Geometry.hpp"
#include "Support/ProbeProgram.hpp"
#include "Support/ScratchFolder.hpp"

namespace corvane::testing::layer_name_prompt_fit {
namespace {

struct PromptGeometry {
    Rect available;
    Rect frame;
    Rect field;
    Rect informative;
    Rect informativeNeeds;
    std::vector<Rect> buttons;
};

std::string describe(const Rect& rect) {
    std::ostringstream text;
    text << rect.minX() << "," << rect.minY() << " " << rect.width() << "x" << rect.height();
    return text.str();
}

// Where the prompt opened on an offscreen display of `width` × `height`.
PromptGeometry promptOn(int width, int height) {
    ScratchFolder folder;
    const auto configuration = folder / "displays.json";
    writeFile(configuration, R"({"screens": [{"name": "Display", "x": 0, "y": 0, "width": )" + std::to_string(width) + R"(, "height": )" +
                                 std::to_string(height) + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    const auto printed = probeProgramOutput("layer_name_prompt_geometry", {}, {"QT_FONT_DPI", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"},
                                            {"QT_QPA_PLATFORM=offscreen:configfile=" + configuration.string()});
    PromptGeometry geometry;
    std::istringstream lines(printed.value_or(""));
    std::string element;
    double x = 0, y = 0, w = 0, h = 0;
    while (lines >> element >> x >> y >> w >> h) {
        const Rect rect(x, y, w, h);
        if (element == "available") geometry.available = rect;
        if (element == "frame") geometry.frame = rect;
        if (element == "field") geometry.field = rect;
        if (element == "informative") geometry.informative = rect;
        if (element == "informative-needs") geometry.informativeNeeds = rect;
        if (element == "button") geometry.buttons.push_back(rect);
    }
    return geometry;
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.width() > 0 && inner.height() > 0 && inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

TEST(LayerNamePromptOnItsDisplay, OpensWhollyOnADisplayWithRoomAndOnOneNarrowerThanThePrompt) {
    struct Display {
        const char* name;
        int width;
        int height;
        bool hasRoom;
    };
    for (const Display& display : {Display{"with room", 1024, 768, true}, Display{"narrower than the prompt", 320, 240, false}}) {
        SCOPED_TRACE(display.name);
        const PromptGeometry prompt = promptOn(display.width, display.height);
        ASSERT_EQ(prompt.available.width(), display.width) << "the prompt did not open";
        EXPECT_TRUE(contains(prompt.available, prompt.frame)) << describe(prompt.frame) << " on " << describe(prompt.available);
        const Rect inside(0, 0, prompt.frame.width(), prompt.frame.height());
        EXPECT_TRUE(contains(inside, prompt.field)) << describe(prompt.field);
        EXPECT_EQ(prompt.field.height(), 24);
        if (display.hasRoom) EXPECT_EQ(prompt.field.width(), 300);
        EXPECT_GE(prompt.informative.height(), prompt.informativeNeeds.height()) << "the informative text is cut";
        ASSERT_EQ(prompt.buttons.size(), 2u);
        for (const Rect& button : prompt.buttons) EXPECT_TRUE(contains(inside, button)) << describe(button);
    }
}

}  // namespace
}  // namespace corvane::testing::layer_name_prompt_fit
