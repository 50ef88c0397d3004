/*
 * Checks that a signature text is given again while its profile stands still and is built anew
 * after a change. The fixture wraps the real builder, automaticModelSignature, in a lambda that
 * counts its calls, so a test can tell a remembered text from an equal one that was built again.
 * The tests read repeatedly, change something between two readings, or switch between two profiles
 * that hold the same windows.
 */
#include "CorvaneCore/automatic/RememberedModelSignature.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CorvaneCore/model/DesktopLayer.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/WorkArea.hpp"

namespace corvane {
namespace {

using namespace corvane::testing;

struct SignedProfile {
    // The body runs after the members below are initialised, so profile and pool are ready here.
    // WorkArea 1 gets windows 1 and 2, WorkArea 2 gets window 3.
    SignedProfile() {
        shape(*profile, halves());
        fill(*profile->activeLayer(), pool, 1, {1, 2});
        fill(*profile->activeLayer(), pool, 2, {3});
    }

    std::string signature() { return remembered.signatureOf(profile); }

    WindowPool pool;
    std::shared_ptr<DesktopProfile> profile = makeProfile();
    int builds = 0;
    // The lambda reaches builds through this, so a SignedProfile has to stay where it was
    // constructed; a copy would count into the first object.
    RememberedModelSignature remembered{[this](const DesktopProfile* p) {
        ++builds;
        return automaticModelSignature(p);
    }};
};

TEST(RememberedModelSignature, TheTextBuiltLastIsGivenWhileNothingItIsReadFromChanged) {
    SignedProfile p;
    const auto first = p.signature();
    EXPECT_EQ(first, automaticModelSignature(p.profile.get()));
    (void)p.profile->allRuntimeWindows();
    (void)p.profile->workAreas().at(1)->windows();
    (void)p.profile->activeLayer()->unassignedWindows();
    EXPECT_EQ(p.signature(), first);
    EXPECT_EQ(p.signature(), first);
    // Three readings cost one build. The direct call of automaticModelSignature above bypasses the
    // counter.
    EXPECT_EQ(p.builds, 1);

    EXPECT_EQ(p.remembered.signatureOf(nullptr), "profile:none");
}

// Each change is made after one signature was taken; the next must be the
// text of the whole walk, and be built anew.
TEST(RememberedModelSignature, EveryChangeOfWhatTheTextIsReadFromGivesTheNewText) {
    struct Case {
        const char* name;
        std::function<void(SignedProfile&)> change;
    };
    const Case cases[] = {
        {"the profile's id", [](SignedProfile& p) { p.profile->setID(9); }},
        {"a window joins a stack", [](SignedProfile& p) { fill(*p.profile->activeLayer(), p.pool, 2, {3, 4}); }},
        {"a window leaves a stack", [](SignedProfile& p) { fill(*p.profile->activeLayer(), p.pool, 1, {2}); }},
        {"a window moves to another WorkArea",
         [](SignedProfile& p) {
             // Window 2 leaves WorkArea 1 before it joins WorkArea 2, so it does not stand in both
             // stacks between the steps.
             fill(*p.profile->activeLayer(), p.pool, 1, {1});
             fill(*p.profile->activeLayer(), p.pool, 2, {3, 2});
         }},
        {"a window becomes unassigned", [](SignedProfile& p) { p.profile->activeLayer()->runtimeWindowRegistry()->replaceUnassigned(p.pool.list({5})); }},
        {"a window is removed", [](SignedProfile& p) { p.profile->activeLayer()->runtimeWindowRegistry()->removeWindow(p.pool(3)->trackingID()); }},
        {"the WorkAreas are replaced", [](SignedProfile& p) { shape(*p.profile, columns()); }},
        {"a layer is added",
         [](SignedProfile& p) {
             const auto main = p.profile->activeLayer();
             const auto back = DesktopLayer::make(Uuid::fromString("C0000000-0000-0000-0000-000000000090").value(), "Back", false,
                                                  p.profile->nativeSpaceID());
             p.profile->installLayers({main, back}, main->id());
             back->runtimeWindowRegistry()->replaceUnassigned(p.pool.list({6}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SignedProfile p;
        (void)p.signature();
        c.change(p);
        EXPECT_EQ(p.signature(), automaticModelSignature(p.profile.get()));
        // One build before the change and one after it. A change of several steps, such as adding
        // a layer and then window 6, still costs one, since nothing asks for the text in between.
        EXPECT_EQ(p.builds, 2);
    }
}

TEST(RememberedModelSignature, AnotherProfileWithTheSameWindowsIsReadAnew) {
    SignedProfile p;
    const auto first = p.signature();
    const auto other = makeProfile();
    shape(*other, halves());
    fill(*other->activeLayer(), p.pool, 1, {1, 2});
    fill(*other->activeLayer(), p.pool, 2, {3});
    // Equal text cannot show which profile was read, so the counter decides: 2 for the other
    // profile, then 3 on going back, because the first profile's text was not kept beside it.
    EXPECT_EQ(p.remembered.signatureOf(other), first);
    EXPECT_EQ(p.builds, 2);
    EXPECT_EQ(p.signature(), first);
    EXPECT_EQ(p.builds, 3);
}

}  // namespace
}  // namespace corvane
