// An automatic switch to the layer of a focused back-layer window is carried
// out only while everything it was made for still holds; a request stale
// only through a newer revision of its Desktop is refreshed once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CorvaneCore/focus/CrossLayerActivationRequest.hpp"
#include "CorvaneCore/model/DesktopLayerError.hpp"
#include "LayersTestWorld.hpp"
#include "CorvaneCore/layers/LayoutManagerLayers.hpp"
#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"

namespace corvane::testing {
namespace {

// Main shows "Left"; the back layer holds "Draft", which has focus.
struct CrossLayerWorld : LayersWorld {
    // The windows must be opened first, since stacking needs them and windowNumbers is looked up
    // by title. Left goes to WorkArea 1 of the active layer and Draft to WorkArea 2 of the back
    // layer.
    CrossLayerWorld() {
        left = open("Notes", "Left");
        draft = open("Editor", "Draft");
        stack(1, {left});
        stackIn(*back, 2, {draft});
        world().focusWindow(windowNumbers.at("Draft"));
    }
    // Built from the live state at each call, so it is current until something moves. The values
    // are given by position, and both layer IDs have the same type: swapping them would compile
    // and ask for the opposite switch.
    CrossLayerActivationRequest request() const {
        return {profile->nativeSpaceID(), profile->revision(), profile->activeLayerID(), back->id(), draft->trackingID(), *draft->nativeWindowIdentity()};
    }
    // "stale", or "current".
    std::string validate(const CrossLayerActivationRequest& checked) {
        // The error is turned into text inside the queued block, so a stale request comes back as
        // an ordinary result. Other exception types are not caught here.
        return modelRuntime->queue()->syncResult([&] {
            try {
                manager->layers().validateCrossLayerRequest(checked, *profile);
                return std::string("current");
            } catch (const DesktopLayerError& error) {
                return std::string(error.what());
            }
        });
    }
    std::optional<CrossLayerActivationRequest> refreshed(const CrossLayerActivationRequest& stale) {
        return modelRuntime->queue()->syncResult([&] { return manager->layers().refreshedCrossLayerRequest(stale); });
    }
    // Raises just the sequence and keeps the rest of the revision, which leaves an earlier request
    // differing from the Desktop in its revision alone.
    void bumpRevision() {
        auto revision = profile->revision();
        ++revision.sequence;
        profile->setRevision(revision);
    }

    std::shared_ptr<ManagedWindow> left, draft;
};

// Some cases move the world and leave the request as it was, others alter one field of the
// request. Either way a single part disagrees, and each of the seven is enough to make it stale.
TEST(CrossLayerRequest, AFreshRequestIsCurrentAndEveryMovedPartMakesItStale) {
    const std::string stale = "The layer switch was superseded.";
    struct Case {
        std::string name;
        std::function<void(CrossLayerWorld&, CrossLayerActivationRequest&)> change;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"nothing moved", [](auto&, auto&) {}, "current"},
        {"focus moved to another window", [](auto& w, auto&) { w.world().focusWindow(w.windowNumbers.at("Left")); }, stale},
        {"another Desktop", [](auto&, auto& r) { r.nativeSpaceID = "OTHER"; }, stale},
        {"another active layer", [](auto& w, auto& r) { r.fromLayerID = w.back->id(); }, stale},
        {"a newer revision", [](auto& w, auto&) { w.bumpRevision(); }, stale},
        {"the window left the back layer", [](auto& w, auto&) { w.stackIn(*w.back, 2, {}); }, stale},
        {"a layer that does not exist", [](auto&, auto& r) { r.toLayerID = Uuid{}; }, stale},
        {"another window's identity", [](auto& w, auto& r) { r.nativeIdentity = *w.left->nativeWindowIdentity(); }, stale},
    };
    for (const Case& example : cases) {
        // A new world for each case, so that one case's change cannot make the next one stale.
        CrossLayerWorld world;
        // Taken before the change. Built afterwards, it would already contain the newer revision
        // and count as current.
        auto request = world.request();
        example.change(world, request);
        EXPECT_EQ(world.validate(request), example.expected) << example.name;
    }
}

TEST(CrossLayerRequest, OnlyARevisionChangeIsRefreshed) {
    CrossLayerWorld world;
    const auto request = world.request();
    // Nothing but the revision can be refreshed: an unchanged one gives nothing.
    EXPECT_EQ(world.refreshed(request), std::nullopt);

    world.bumpRevision();
    // The original request still carries the old revision. The refreshed copy takes the Desktop's
    // present one and passes the full validation again.
    const auto refreshed = world.refreshed(request);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->profileRevision, world.profile->revision());
    EXPECT_EQ(world.validate(*refreshed), "current");

    // Focus moved as well: the refresh cannot help.
    world.world().focusWindow(world.windowNumbers.at("Left"));
    // The revision is still newer than the request's, which alone was refreshable a moment ago, so
    // it is the moved focus that rules it out.
    EXPECT_EQ(world.refreshed(request), std::nullopt);

    auto elsewhere = request;
    elsewhere.nativeSpaceID = "NO-SUCH-DESKTOP";
    EXPECT_EQ(world.refreshed(elsewhere), std::nullopt);
}

}  // namespace
}  // namespace corvane::testing
