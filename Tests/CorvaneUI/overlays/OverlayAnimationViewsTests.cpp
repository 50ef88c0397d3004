#include "CorvaneCore/overlays/ui/OverlayEasingCurve.hpp"
#include "CorvaneCore/overlays/ui/PlaceholderOverlayView.hpp"

#include <gtest/gtest.h>

#include <QVariantAnimation>
#include <QImage>

#include "CorvaneCore/overlays/OverlayGeometry.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvanePlatform/sim/SimAccessibilityDisplayPreferences.hpp"
#include "Support/DeterministicTest.hpp"
#include "Support/ui/OffscreenApplication.hpp"

namespace corvane {
namespace {

// Steps every running animation of the view by exactly the milliseconds
// asked for; one that reaches its end finishes, as it would on screen.
class AnimationStepper {
public:
    explicit AnimationStepper(QWidget& view) : view_(view) {}
    void step(int milliseconds) {
        for (QVariantAnimation* animation : view_.findChildren<QVariantAnimation*>()) {
            if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(animation->currentTime() + milliseconds);
        }
    }

private:
    QWidget& view_;
};

// A 960x540 display at the origin: WorkArea 1 the left half with a stack
// of three, WorkArea 2 the right half; the light bar on WorkArea 1.
struct AnimatedOverlayWorld {
    AnimatedOverlayWorld() {
        auto& model = view.model();
        model.screenFrame = Rect(0, 0, 960, 540);
        model.appearance.stackBarStyle = StackBarStyle::floating;
        model.snapshot = testing::twoWorkAreaSnapshot({960, 540}, testing::stackTestState(3, Rect(0, 0, 480, 540)));
        model.snapshot->indicatorWorkAreaID = 1;
        view.resize(960, 540);
        // The window's first pass is never animated; later ones are, as on screen.
        view.updatePresentation(false, false);
    }

    void moveIndicatorTo(std::int64_t workAreaID) {
        view.model().snapshot->indicatorWorkAreaID = workAreaID;
        view.updatePresentation(true, false);
    }
    QImage render() {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    // Qt's application must exist before the view below is built.
    struct Application {
        Application() { testing::ensureOffscreenApplication(); }
    } application;
    DeterministicRuntime runtime{deterministicTestOptions(0)};
    std::shared_ptr<SimAccessibilityDisplayPreferences> preferences = std::make_shared<SimAccessibilityDisplayPreferences>();
    std::shared_ptr<StackBarHosting> host = std::make_shared<StackBarHosting>(runtime.mainQueue(), [](double, double, std::function<void()>) {}, preferences);
    PlaceholderOverlayView view{std::make_shared<PlaceholderOverlayModel>(PlaceholderOverlayModel::Role::decorated, runtime.mainQueue(), host, preferences)};
    AnimationStepper clock{view};
};

TEST(OverlayAnimationViews, QtRunsEachCurveAsItsModelComputesIt) {
    testing::ensureOffscreenApplication();
    for (const auto& easing : {overlay_animation::kIndicatorEasing, overlay_animation::kEaseInEaseOut, overlay_animation::kDefaultEasing,
                               CubicBezierEasing{0.1, 0.6, 0.7, 0.2}}) {
        const QEasingCurve curve = overlayEasingCurve(easing);
        for (const double progress : {0.0, 0.1, 0.33, 0.5, 0.8, 1.0}) {
            EXPECT_NEAR(curve.valueForProgress(progress), easing.valueAt(progress), 2e-3) << easing.x1 << " " << easing.y1 << " at " << progress;
        }
    }
    EXPECT_EQ(overlayAnimationMilliseconds(0.24), 240);
    EXPECT_EQ(overlayAnimationMilliseconds(0.15), 150);
}

TEST(OverlayAnimationViews, TheLightBarMovesAlongItsCurveAndARedirectEndsAtTheNewWorkArea) {
    AnimatedOverlayWorld world;
    // Bottom edge of each half, 1 pt past it at the default gap.
    const Rect first = world.view.presentedLightBar().frame;
    ASSERT_EQ(first, Rect(120, -2, 240, 4));
    world.moveIndicatorTo(2);
    const Rect second = world.view.model().lightBar().frame;
    ASSERT_EQ(second, Rect(600, -2, 240, 4));
    EXPECT_EQ(world.view.presentedLightBar().frame, first) << "the move starts where the bar is";

    // 60 of 240 ms: the curve is at 0.7649 by then.
    world.clock.step(60);
    const double x = world.view.presentedLightBar().frame.minX();
    EXPECT_NEAR(x, 120 + 480 * overlay_animation::kIndicatorEasing.valueAt(0.25), 5.0) << "linear would be at 240";
    EXPECT_EQ(world.view.presentedLightBar().opacity, 1.0);

    // Back to WorkArea 1 mid-way: from where it is drawn, and it ends there.
    world.moveIndicatorTo(1);
    EXPECT_NEAR(world.view.presentedLightBar().frame.minX(), x, 5.0);
    world.clock.step(120);
    EXPECT_GT(world.view.presentedLightBar().frame.minX(), first.minX());
    EXPECT_LT(world.view.presentedLightBar().frame.minX(), x);
    world.clock.step(200);
    EXPECT_EQ(world.view.presentedLightBar(), (PlaceholderOverlayView::PresentedLightBar{first, 1.0}));

    // The pixels follow: accent at the first WorkArea's bar, none at the second's.
    const QImage image = world.render();
    EXPECT_GT(image.pixelColor(240, 539).alpha(), 200);
    EXPECT_EQ(image.pixelColor(720, 539).alpha(), 0);
}

TEST(OverlayAnimationViews, WithReduceMotionEveryChangeIsDrawnAtOnce) {
    AnimatedOverlayWorld world;
    world.preferences->setReducesMotion(true);
    world.moveIndicatorTo(2);
    EXPECT_EQ(world.view.presentedLightBar().frame, Rect(600, -2, 240, 4));

    world.view.model().snapshot->stackBar.reset();
    world.view.updatePresentation(true, false);
    EXPECT_EQ(world.view.stackBarOpacity(), 0.0);
    EXPECT_FALSE(world.host->layout().state) << "no fade: the bar is gone";

    world.view.model().snapshot.reset();
    world.view.updatePresentation(true, false);
    EXPECT_EQ(world.view.presentedLightBar().opacity, 0.0);
}

TEST(OverlayAnimationViews, TheStackBarFadesOutAndANewStateMidFadeStaysDrawn) {
    AnimatedOverlayWorld world;
    auto& model = world.view.model();
    const auto shown = model.snapshot->stackBar;
    ASSERT_TRUE(shown);
    EXPECT_EQ(world.view.stackBarOpacity(), 1.0);

    model.snapshot->stackBar.reset();
    world.view.updatePresentation(true, false);
    world.clock.step(200);
    EXPECT_GT(world.view.stackBarOpacity(), 0.2);
    EXPECT_LT(world.view.stackBarOpacity(), 0.8);
    EXPECT_TRUE(world.host->layout().state) << "drawn while it fades";

    // A new state before the fade ends: shown at full opacity, and it stays.
    model.snapshot->stackBar = shown;
    world.view.updatePresentation(true, false);
    world.clock.step(500);
    EXPECT_EQ(world.view.stackBarOpacity(), 1.0);
    EXPECT_EQ(world.host->layout().state, shown);

    // Left alone, the fade-out ends with the bar gone.
    model.snapshot->stackBar.reset();
    world.view.updatePresentation(true, false);
    world.clock.step(399);
    EXPECT_TRUE(world.host->layout().state);
    world.clock.step(2);
    EXPECT_EQ(world.view.stackBarOpacity(), 0.0);
    EXPECT_FALSE(world.host->layout().state);
}

TEST(OverlayAnimationViews, TheTraySlidesInAsTheBarExpandsAndOutAsItCollapses) {
    AnimatedOverlayWorld world;
    const QImage compact = world.render();
    world.host->setHovered(true);
    ASSERT_FALSE(world.host->isCompact());
    EXPECT_EQ(world.view.slidingTray(), StackHUDTraySlide::Kind::opening);
    // The tray's middle, in Qt's coordinates.
    const Point centre = overlay_geometry::midPoint(world.host->layout().barRect);
    const QPoint middle(static_cast<int>(centre.x), static_cast<int>(540 - centre.y));
    EXPECT_EQ(world.render().pixelColor(middle).alpha(), 0) << "at the start it is still below the edge, clear";
    world.clock.step(250);
    EXPECT_EQ(world.view.slidingTray(), std::nullopt);
    EXPECT_GT(world.render().pixelColor(middle).alpha(), 200);

    world.host->setHovered(false);
    world.runtime.runUntilIdle(0.81);
    ASSERT_TRUE(world.host->isCompact());
    EXPECT_EQ(world.view.slidingTray(), StackHUDTraySlide::Kind::closing);
    EXPECT_GT(world.render().pixelColor(middle).alpha(), 200) << "its picture is still in place";
    world.clock.step(250);
    EXPECT_EQ(world.view.slidingTray(), std::nullopt);
    EXPECT_EQ(world.render().pixelColor(middle).alpha(), compact.pixelColor(middle).alpha());
}

}  // namespace
}  // namespace corvane
