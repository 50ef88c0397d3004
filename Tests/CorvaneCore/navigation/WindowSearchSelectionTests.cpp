/*
 * Checks what choosing a search result does: an unmanaged window is focused directly and the focus
 * confirmed, while a window managed in the active layer goes to the stack chip handler.
 * SelectionWorld builds the selection over the layout world and supplies the chip handler and the
 * list of unmanaged windows itself, so tests can record the one and steer the other. Failures are
 * thrown as exceptions; select() turns them into text, so success and failure are compared in the
 * same way.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvaneCore/layout/LayoutManager.hpp"
#include "CorvaneCore/layout/LayoutTestWorld.hpp"
#include "CorvaneCore/model/CommandPaletteSessionError.hpp"
#include "CorvaneCore/model/WindowError.hpp"
#include "CorvaneCore/navigation/LayoutManagerWindowSearchSelection.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/model/DesktopProfile.hpp"
#include "CorvaneCore/model/LayerTestSupport.hpp"
#include "CorvaneCore/model/ManagedWindow.hpp"
#include "Support/desktops/FakeDesktopTrackingLayoutOperations.hpp"
#include "Support/launch/RecordingLaunchArbiter.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"

namespace corvane::testing {
namespace {

using ::testing::ElementsAre;

// This Desktop in halves with "Editor - Draft" managed in WorkArea 1, and
// Mail's "Inbox" open beside it, unmanaged, which the search lists.
struct SelectionWorld : LayoutWorld {
    SelectionWorld() {
        layout(halves());
        profile->setInitialized(true);
        editor = open("Editor", "Draft", Rect(0, 0, 700, 850));
        stack(1, {editor});
        inbox = open("Mail", "Inbox", Rect(730, 40, 700, 850));
        // The callbacks hold `this`, so the world must stay where it was built for as long as the
        // selection is used. `listed` is read when the selection asks for it, which is why it can
        // be filled after make() and emptied by a test later.
        selection = LayoutManagerWindowSearchSelection::make({
            .layoutManager = manager,
            .runtime = modelRuntime,
            .accessibility = windows,
            .explicitController = explicitController,
            .selectStackHUDItem =
                [this](const StackHUDItem& item, std::int64_t workAreaID, const std::optional<std::string>& nativeSpaceID) {
                    chipSelections.push_back(item.title + " in " + std::to_string(workAreaID) + " of " + nativeSpaceID.value_or("none"));
                    return std::string("Focused Editor.");
                },
            .layerCommands = nullptr,
            .notices = nullptr,
            .launchArbiter = launchArbiter,
            .desktopTracking = *desktopTracking,
            .unmanagedSearchWindows = [this](const DesktopProfile&) { return listed; },
            .log = log,
        });
        listed = {inbox};
    }

    // Built by hand instead of by a search, so a test can change one field or let the window
    // vanish in between. It has no WorkArea and no layer, which marks it as unmanaged.
    DesktopWindowSearchItem unmanagedItem() const {
        return {.nativeSpaceID = profile->nativeSpaceID(), .unmanagedIdentity = inbox->nativeWindowIdentity(),
                .window = {inbox->trackingID(), inbox->pid(), "", "Mail", "Inbox"}, .isCurrentDesktop = true};
    }
    // The error's text, or the message.
    std::string select(const DesktopWindowSearchItem& item) {
        try {
            return selection->selectDesktopWindowSearchItem(item);
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    // Selections of unmanaged windows must leave no transition behind, whether they succeed or
    // fail.
    bool transitionIsOpen() const { return focusTransitions.currentTransitionID().has_value(); }

    std::shared_ptr<ManagedWindow> editor, inbox;
    std::vector<std::shared_ptr<ManagedWindow>> listed;
    std::shared_ptr<LayoutManagerWindowSearchSelection> selection;
    std::vector<std::string> chipSelections;
};

TEST(WindowSearchSelection, anUnmanagedWindowIsFocusedAndConfirmed) {
    SelectionWorld world;
    EXPECT_EQ(world.select(world.unmanagedItem()), "Focused Mail.");
    EXPECT_EQ(world.world().frontmostPID(), world.desktop.pid("Mail"));
    EXPECT_FALSE(world.transitionIsOpen());
    EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 1);
}

// Each block has its own world, so focus state and arbiter counts start afresh. The error text
// tells the three failures apart.
TEST(WindowSearchSelection, anUnmanagedWindowThatIsGoneOrDoesNotTakeFocusFails) {
    {
        SCOPED_TRACE("closed since the search");
        SelectionWorld world;
        // The item keeps its identity and the simulated window stays open; only the list read at
        // selection time lacks it, and that alone makes the selection fail.
        world.listed.clear();
        EXPECT_EQ(world.select(world.unmanagedItem()), WindowError::ambiguousFocusedWindow("selected window is no longer available").what());
        EXPECT_FALSE(world.transitionIsOpen());
    }
    {
        SCOPED_TRACE("its application does not come forward within 0.5 s");
        SelectionWorld world;
        // The window is found, but its application refuses activation, so the focus is never
        // confirmed. The error names both application and title: "Mail - Inbox".
        world.world().configureApplication(world.desktop.pid("Mail"), [](SimApplication& app) { app.acceptsActivation = false; });
        EXPECT_EQ(world.select(world.unmanagedItem()), WindowError::focusNotConfirmed("Mail - Inbox").what());
        EXPECT_FALSE(world.transitionIsOpen());
    }
    {
        SCOPED_TRACE("the user went to another Desktop");
        SelectionWorld world;
        auto item = world.unmanagedItem();
        item.nativeSpaceID = "display:any|space-uuid:ELSEWHERE";
        EXPECT_EQ(world.select(item), std::string(CommandPaletteSessionError::desktopChanged().what()));
        // The user's focus is counted once even though the selection is refused.
        EXPECT_EQ(world.launchArbiter->userAuthoredFocusBegins, 1);
    }
}

TEST(WindowSearchSelection, anActiveLayerWindowIsSelectedAsItsStackChipWouldBe) {
    SelectionWorld world;
    // No native identity is set here: the WorkArea, the active layer and the tracking ID describe
    // the window.
    const DesktopWindowSearchItem item{.nativeSpaceID = world.profile->nativeSpaceID(), .workAreaID = 1,
                                       .window = {world.editor->trackingID(), world.editor->pid(), "", "Editor", "Draft"},
                                       .layerID = world.profile->activeLayerID(), .isCurrentDesktop = true};
    EXPECT_EQ(world.select(item), "Focused Editor.");
    // The message above is the handler's own, so this line proves that title, WorkArea and Space
    // reached it, and that it was called once.
    EXPECT_THAT(world.chipSelections, ElementsAre("Draft in 1 of " + world.profile->nativeSpaceID()));
}

}  // namespace
}  // namespace corvane::testing
