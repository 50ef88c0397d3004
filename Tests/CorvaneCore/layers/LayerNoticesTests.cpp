/*
 * Builds layer notices from a hand-written context and checks their text and frame, with no window
 * manager involved. The first test runs a table of names and layer counts through layerFlash; the
 * second checks that flash and error notices span the joined work areas. Both start from one
 * shared context and change just the field under test.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/layers/LayerNotices.hpp"

namespace corvane {
namespace {

LayerNoticeContext twoLayerContext() {
    // The padded name shows that the fallback name is trimmed too, and the second area starts 100
    // lower so that a union differs from either frame.
    return {.authorization = DesktopPresentationAuthorization{"space-1", {}, DesktopPresentationScope::ActiveDesktop{}, nullptr},
            .layerCount = 2,
            .activeLayerName = "  Work ",
            .workAreaFrames = {Rect(0, 0, 720, 900), Rect(720, 100, 720, 800)}};
}

TEST(LayerNotices, TheLayerNameShowsOnlyWithTwoLayersAndANameThatIsNotBlank) {
    struct Case {
        const char* label;
        std::size_t layerCount;
        std::optional<std::string> name;
        std::optional<std::string> message;
    };
    // The limit is 32 characters including the ellipsis: 40 letters become 31 plus "…", while
    // exactly 32 are left alone. The "é" case has 32 characters in 33 bytes, so counting bytes
    // would wrongly cut it.
    const std::string forty(40, 'a');
    const std::string thirtyTwo(32, 'b');
    const Case cases[] = {
        {"one layer", 1, std::nullopt, std::nullopt},
        {"the active layer's name, trimmed", 2, std::nullopt, "Layer · Work"},
        {"a given name", 3, std::string("Mail"), "Layer · Mail"},
        {"a blank name", 2, std::string(" \n "), std::nullopt},
        {"40 characters are cut to 31", 2, forty, "Layer · " + std::string(31, 'a') + "…"},
        {"32 characters stay whole", 2, thirtyTwo, "Layer · " + thirtyTwo},
        {"characters, not bytes", 2, std::string("é") + std::string(31, 'c'), "Layer · é" + std::string(31, 'c')},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        LayerNoticeContext context = twoLayerContext();
        context.layerCount = testCase.layerCount;
        // A missing name falls back to the context's activeLayerName; a blank one does not and
        // gives no flash.
        const auto flash = layerFlash(testCase.name, context);
        ASSERT_EQ(flash.has_value(), testCase.message.has_value());
        if (!flash) continue;
        EXPECT_EQ(flash->notice.message, *testCase.message);
        EXPECT_EQ(flash->authorization.nativeSpaceID, "space-1");
    }
}

TEST(LayerNotices, NoticesCoverTheActiveLayersWorkAreas) {
    const auto flash = layerFlash(std::nullopt, twoLayerContext());
    ASSERT_TRUE(flash);
    // The union runs from x 0 to 720 + 720 = 1440 and from y 0 to 900.
    EXPECT_EQ(flash->notice.frame, Rect(0, 0, 1440, 900));

    const auto error = layerErrorNotice("The layer could not be removed.", twoLayerContext());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->notice.message, "The layer could not be removed.");
    EXPECT_EQ(error->notice.frame, Rect(0, 0, 1440, 900));

    LayerNoticeContext empty = twoLayerContext();
    empty.workAreaFrames.clear();
    EXPECT_FALSE(layerErrorNotice("The layer could not be removed.", empty));
    // WorkAreas without area leave the notice nowhere to show.
    empty.workAreaFrames = {Rect(10, 10, 0, 300), Rect(10, 400, 0, 200)};
    EXPECT_FALSE(layerErrorNotice("The layer could not be removed.", empty));
}

}  // namespace
}  // namespace corvane
