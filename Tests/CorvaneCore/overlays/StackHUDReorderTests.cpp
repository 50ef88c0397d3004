/*
 * Runs stack reorders against a model world in three ways, by drag request, by hot key offset and
 * by undo, and compares the message or error text, the window order, the stored undo, the
 * published structure and the frame writes. ReorderWorld builds the stack and turns exceptions
 * into strings, so success and refusal are checked alike. Model state is read and changed on the
 * model runtime's queue, and a drag request is a snapshot taken there that later changes can make
 * stale. The last two tests cover the submitter that runs gestures in the background and the
 * wrapping arithmetic by itself.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/commands/ExplicitModelWorld.hpp"
#include "CorvaneCore/overlays/StackHUDReorder.hpp"
#include "CorvaneCore/overlays/StackHUDRequestSubmitter.hpp"
#include "CorvaneCore/overlays/StackReorderError.hpp"
#include "CorvaneCore/focus/WorkspaceFocusController.hpp"
#include "CorvaneCore/layout/LayoutApplier.hpp"
#include "Support/commands/RecordingExplicitLayoutController.hpp"
#include "CorvaneCore/model/DesktopProfileError.hpp"
#include "CorvaneCore/model/DesktopProfileStore.hpp"
#include "Support/menubar/FakeAppearanceSettingsStore.hpp"

namespace corvane {
namespace {

using testing::ExplicitModelWorld;

// Desktop 1 with A, B, C stacked in WorkArea 1 (halves) and "Draft" alone
// in WorkArea 2; the reorder is the real one and so is the undo that
// commits through it.
struct ReorderWorld : ExplicitModelWorld {
    // The three windows share one frame, so they differ by title and stack position alone. Effects
    // recorded during this setup are cleared at the end, so what a test finds later comes from its
    // own steps.
    ReorderWorld() {
        a = open("Alpha", "A", Rect(10, 40, 300, 200));
        b = open("Beta", "B", Rect(10, 40, 300, 200));
        c = open("Gamma", "C", Rect(10, 40, 300, 200));
        stack(1, {a, b, c});
        world().clearEffects();
    }

    // Titles are copied out while on the queue, so the caller compares a finished snapshot and
    // holds no reference into the profile.
    std::vector<std::string> order(std::int64_t workAreaID = 1) const {
        return modelRuntime->queue()->syncResult([&] {
            std::vector<std::string> titles;
            for (const auto& window : profile->workAreas().at(workAreaID)->windows()) titles.push_back(window->title());
            return titles;
        });
    }
    // Same snapshot as order(), but as tracking IDs: this is the form in which a reorder states
    // the order it expects.
    std::vector<Uuid> ids(std::int64_t workAreaID = 1) const {
        return modelRuntime->queue()->syncResult([&] {
            std::vector<Uuid> result;
            for (const auto& window : profile->workAreas().at(workAreaID)->windows()) result.push_back(window->trackingID());
            return result;
        });
    }
    // The selected WorkArea and the focused window are set independently, so a test can pair a
    // window with a WorkArea that does not hold it. A null window clears the focus.
    void focus(const std::shared_ptr<ManagedWindow>& window, std::int64_t workAreaID = 1) {
        modelRuntime->queue()->sync([&] {
            profile->setSelectedWorkAreaID(workAreaID);
            profile->setFocusedWindowTrackingID(window ? std::optional(window->trackingID()) : std::nullopt);
        });
    }
    StackHUDItem item(const std::shared_ptr<ManagedWindow>& window) const {
        return StackHUDItem{.trackingID = window->trackingID(), .pid = window->pid(), .bundleIdentifier = "", .appName = "", .title = window->title()};
    }
    // Frame and order are captured at the moment of the call. A test that wants a stale request
    // therefore has to call this first and change the stack afterwards.
    StackHUDReorderRequest drag(const std::shared_ptr<ManagedWindow>& window, std::int64_t destination, std::int64_t workAreaID = 1) const {
        const Rect frame = modelRuntime->queue()->syncResult([&] { return applier().appKitFrameForWorkArea(*workArea(workAreaID), displayIdentifier); });
        return StackHUDReorderRequest{.item = item(window), .workAreaID = workAreaID, .sourceFrame = frame, .expectedOrder = ids(workAreaID),
                                      .destinationIndex = destination};
    }
    // Lets a thrown refusal and a returned message go through the same EXPECT_EQ. An exception not
    // derived from std::exception still escapes and fails the test.
    std::string outcomeOf(const std::function<std::string()>& operation) {
        try {
            return operation();
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    std::string reorder(const StackHUDReorderRequest& request) {
        return outcomeOf([&] { return reorderer->reorderStackHUDItem(request); });
    }
    // Goes through the controller because the reorder needs a capability, which perform hands to
    // the body. The message leaves the body by reference; if the body did not run, the result
    // would be an empty string.
    std::string hotKey(int offset) {
        return outcomeOf([&] {
            std::string message;
            explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) { message = reorderer->reorderFocusedStackWindow(offset, capability); });
            return message;
        });
    }
    // undoModel holds the same reorderer as the tests use, so an undo commits through it and adds
    // to the same published list.
    std::string undoWithRealReorder() {
        return outcomeOf([&] {
            std::string message;
            explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) { message = undoModel->explicitUndoLastWindowOperation(capability); });
            return message;
        });
    }

    std::shared_ptr<ManagedWindow> a, b, c;
    std::vector<std::string> published;
    // The callback captures this, so the world must stay at its address for as long as the
    // reorderer can publish.
    std::shared_ptr<StackHUDReorder> reorderer = std::make_shared<StackHUDReorder>(StackHUDReorder::Services{
        .layoutManager = manager,
        .publishStructure = [this](const DesktopProfile& desktop, FocusTransitionID transition) {
            published.push_back(desktop.nativeSpaceID() + " " + transition.traceText());
            // Checks at the moment of publication that the transition passed in is the current
            // one; a check after the commit could not show that.
            EXPECT_EQ(focusTransitions.currentTransitionID(), transition) << "published inside its own transition";
        }});
    // Declared after reorderer because members are initialised in declaration order and this one
    // copies that pointer. Undoing a stack reorder gets by without the services left null.
    std::shared_ptr<LayoutManagerExplicitModel> undoModel = std::make_shared<LayoutManagerExplicitModel>(
        LayoutManagerExplicitModel::Services{.layoutManager = manager,
                                             .appearance = appearance,
                                             .stackReorder = reorderer,
                                             .visitFocus = nullptr,
                                             .spaceTransfers = nullptr,
                                             .focusExecutor = nullptr,
                                             .navigation = nullptr,
                                             .visibleProfileFocusTransactions = focusLeases,
                                             .pendingEnrollment = nullptr,
                                             .launchDestinations = nullptr});
};

// A hot key offset wraps round the ends of the stack, while a dragged index outside it is refused.
// For the front window and offset -1, 0 - 1 wraps to 2, so A moves behind B and C.
TEST(StackHUDReorder, DestinationsWrapAndMoveTheWindowWithinItsStack) {
    struct Case {
        const char* name;
        int stackSize;
        // The focused window's position for a hot key, or the dragged one's.
        int window;
        // When set, the case uses the hot key and destination is ignored; when empty, it is a drag
        // to destination.
        std::optional<int> hotKeyOffset;
        std::int64_t destination;
        std::string message;
        std::vector<std::string> order;
    };
    // A destination is the index the window has after the move. Dragging A to 2 takes it out of A,
    // B, C and puts it behind B and C, giving B, C, A. For three windows the valid indices are 0
    // to 2, so 3 is refused and does not mean "at the end".
    const std::vector<Case> cases = {
        {"one window, earlier", 1, 0, -1, 0, "Stack order unchanged.", {"A"}},
        {"one window, later", 1, 0, +1, 0, "Stack order unchanged.", {"A"}},
        {"front window earlier goes last", 3, 0, -1, 0, "Reordered window in WorkArea 1.", {"B", "C", "A"}},
        {"back window later goes first", 3, 2, +1, 0, "Reordered window in WorkArea 1.", {"C", "A", "B"}},
        {"middle window later", 3, 1, +1, 0, "Reordered window in WorkArea 1.", {"A", "C", "B"}},
        {"A dragged to 2", 3, 0, std::nullopt, 2, "Reordered window in WorkArea 1.", {"B", "C", "A"}},
        {"C dragged to 0", 3, 2, std::nullopt, 0, "Reordered window in WorkArea 1.", {"C", "A", "B"}},
        {"B dropped on its own slot", 3, 1, std::nullopt, 1, "Stack order unchanged.", {"A", "B", "C"}},
        {"index 3 of 3", 3, 0, std::nullopt, 3, "invalidDestination", {"A", "B", "C"}},
        {"negative index", 3, 0, std::nullopt, -1, "invalidDestination", {"A", "B", "C"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ReorderWorld world;
        std::vector<std::shared_ptr<ManagedWindow>> windows = {world.a, world.b, world.c};
        // Keeps the first stackSize windows; a size of 1 leaves A alone in the stack, where either
        // offset wraps back to index 0.
        windows.resize(static_cast<std::size_t>(test.stackSize));
        world.stack(1, windows);
        // An undo is stored beforehand so that an unchanged or refused reorder can be seen to
        // leave it in place.
        world.explicitController->storedUndo = testing::namedUndo("Earlier Command");
        const auto& window = windows[static_cast<std::size_t>(test.window)];

        std::string message;
        if (test.hotKeyOffset) {
            // The hot key names no window and acts on the focused one, whereas a drag carries its
            // window in the request.
            world.focus(window);
            message = world.hotKey(*test.hotKeyOffset);
        } else {
            message = world.reorder(world.drag(window, test.destination));
        }

        EXPECT_EQ(message, test.message);
        EXPECT_EQ(world.order(), test.order);
        // A reorder changes the order within the stack and moves no window on screen.
        EXPECT_EQ(world.frameWrites(), 0);
        ASSERT_TRUE(world.explicitController->storedUndo);
        // Tells a commit apart from both "Stack order unchanged." and the thrown
        // "invalidDestination", neither of which may touch the undo or publish.
        const bool committed = test.message.starts_with("Reordered");
        EXPECT_EQ(world.explicitController->storedUndo->name, committed ? "Reorder Stack" : "Earlier Command") << "only a commit replaces the undo";
        EXPECT_EQ(world.published.size(), committed ? 1u : 0u);
    }
}

// Each case breaks one thing the request or hot key relies on, and each has to end in the same
// "staleStack" with no undo stored and nothing published.
TEST(StackHUDReorder, WhatTheUserSawMustStillHoldOrTheReorderIsStale) {
    struct Case {
        const char* name;
        std::function<std::string(ReorderWorld&)> attempt;
    };
    const std::vector<Case> cases = {
        {"a window joined after the drag began",
         [](ReorderWorld& w) {
             // The request expects A, B, C; the live stack then has a fourth window, so the orders
             // differ although the first three still match.
             const auto request = w.drag(w.a, 1);
             w.stack(1, {w.a, w.b, w.c, w.inbox});
             return w.reorder(request);
         }},
        {"a window left after the drag began",
         [](ReorderWorld& w) {
             const auto request = w.drag(w.a, 1);
             w.stack(1, {w.a, w.b});
             return w.reorder(request);
         }},
        {"the order changed after the drag began",
         [](ReorderWorld& w) {
             const auto request = w.drag(w.a, 1);
             // The windows are the same but their order is not, so comparing them as a set would
             // miss this. A already sits at the requested index 1, yet the answer is "staleStack"
             // and not "unchanged": staleness is decided before the no-op check.
             w.stack(1, {w.b, w.a, w.c});
             return w.reorder(request);
         }},
        {"the WorkArea's frame moved by half a point",
         [](ReorderWorld& w) {
             auto request = w.drag(w.a, 1);
             // The request is altered instead of the world, which gives the same mismatch. A
             // difference of half a point already counts as another frame.
             request.sourceFrame.size.width += 0.5;
             return w.reorder(request);
         }},
        {"the chip's process is another",
         [](ReorderWorld& w) {
             auto request = w.drag(w.a, 1);
             // The tracking ID still matches, so this shows that the process is compared as well.
             request.item.pid += 1;
             return w.reorder(request);
         }},
        {"the WorkArea is gone",
         [](ReorderWorld& w) {
             auto request = w.drag(w.a, 1);
             request.workAreaID = 9;
             return w.reorder(request);
         }},
        {"no focused window",
         [](ReorderWorld& w) {
             w.focus(nullptr);
             return w.hotKey(+1);
         }},
        {"the focused window is in another WorkArea than the selected one",
         [](ReorderWorld& w) {
             // A is stacked in WorkArea 1 while WorkArea 2 is selected. The focused window must
             // belong to the selected stack, and the hot key does not go looking for it elsewhere.
             w.focus(w.a, 2);
             return w.hotKey(+1);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ReorderWorld world;
        EXPECT_EQ(test.attempt(world), "staleStack");
        EXPECT_EQ(world.frameWrites(), 0);
        EXPECT_TRUE(world.published.empty());
        EXPECT_FALSE(world.explicitController->storedUndo);
    }
}

// Follows one undo record from the commit that makes it, through the undo that uses it, to a
// second use after the stack has changed.
TEST(StackHUDReorder, ACommitIsOneUndoStepThatHoldsOnlyUntilTheStackChangesAgain) {
    ReorderWorld world;
    // Puts A behind Draft in WorkArea 2 and leaves B and C in WorkArea 1, so the reorder runs in a
    // WorkArea other than the default one.
    world.stack(2, {world.draft, world.a});
    world.stack(1, {world.b, world.c});
    world.focus(world.a, 2);
    const auto revision = world.modelRuntime->queue()->syncResult([&] { return world.profile->revision(); });

    // A is at index 1 of 2, and 1 - 1 = 0 puts it before Draft.
    EXPECT_EQ(world.hotKey(-1), "Reordered window in WorkArea 2.");
    EXPECT_EQ(world.order(2), (std::vector<std::string>{"A", "Draft"}));
    world.modelRuntime->queue()->sync([&] {
        EXPECT_EQ(world.profile->focusedWindowTrackingID(), world.a->trackingID()) << "focus stays";
        EXPECT_EQ(world.profile->activeWorkAreaID(), 2) << "selection stays";
        EXPECT_NE(world.profile->revision(), revision) << "a new revision is published";
    });
    ASSERT_TRUE(world.explicitController->storedUndo);
    const auto& undo = *world.explicitController->storedUndo;
    ASSERT_TRUE(undo.stackOrder);
    EXPECT_EQ(undo.stackOrder->workAreaID, 2);
    // The undo keeps both orders: before is what it puts back, after is what the commit left
    // behind.
    EXPECT_EQ(undo.stackOrder->before, (std::vector<Uuid>{world.draft->trackingID(), world.a->trackingID()}));
    EXPECT_EQ(undo.stackOrder->after, (std::vector<Uuid>{world.a->trackingID(), world.draft->trackingID()}));
    EXPECT_TRUE(undo.profiles.contains(world.profile->nativeSpaceID()));
    // No frames were written by the reorder, so the undo has none to restore.
    EXPECT_TRUE(undo.frames.entries().empty());

    // The real gate keeps the record until an undo takes it; so does this one.
    const auto record = world.explicitController->storedUndo;
    EXPECT_EQ(world.undoWithRealReorder(), "Undid Reorder Stack.");
    EXPECT_EQ(world.order(2), (std::vector<std::string>{"Draft", "A"}));
    // One publication for the reorder and one for its undo.
    EXPECT_EQ(world.published.size(), 2u);

    // The same record again, after the stack has changed since: stale.
    world.explicitController->storedUndo = record;
    world.stack(2, {world.draft, world.a, world.inbox});
    EXPECT_EQ(world.undoWithRealReorder(), "staleStack");
    // This is exactly what the last stack call set, so the refused undo changed nothing.
    EXPECT_EQ(world.order(2), (std::vector<std::string>{"Draft", "A", "Inbox"}));
    EXPECT_EQ(world.frameWrites(), 0);
}

TEST(StackHUDReorder, ACommitWithoutCurrentAuthorityChangesNothing) {
    ReorderWorld world;
    std::optional<ExplicitWorkspaceOperationCapability> finished;
    // The capability is copied out of the body and used after perform has returned, when its
    // authority has ended.
    world.explicitController->perform([&](const ExplicitWorkspaceOperationCapability& capability) { finished = capability; });
    const std::vector<Uuid> expected = world.ids();
    // C, B, A is a proper reordering of the expected windows, so the refusal can come from the
    // finished capability alone.
    const std::vector<Uuid> reversed(expected.rbegin(), expected.rend());
    try {
        // Calls the commit directly on the model queue, past the checks a drag or hot key makes
        // first.
        world.modelRuntime->queue()->sync([&] { world.reorderer->commitStackReorder(reversed, expected, 1, world.profile, *finished); });
        FAIL() << "committed";
    } catch (const DesktopProfileError& error) {
        EXPECT_STREQ(error.what(), "A newer focus transition superseded this operation.");
    }
    EXPECT_EQ(world.order(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(world.published.empty());
}

// Stack bar gestures run off the main thread; only their failures are told:
// in the platform's words, and as information where a newer focus change
// took the gesture over.
TEST(StackHUDReorder, SubmittedGesturesRunInOrderAndTheirFailuresAreLogged) {
    ReorderWorld world;
    int beeps = 0;
    std::vector<std::string> ran;
    // Selection and move are stubs that throw, while reorder is the real one, so the order of
    // WorkArea 1 shows which reorder took effect.
    StackHUDRequestSubmitter submitter(world.runtime, world.log,
                                       {.select = [&](std::int64_t workAreaID, const StackHUDItem& item) -> std::string {
                                           ran.push_back("select " + std::to_string(workAreaID) + " " + item.title);
                                           // B fails with an ordinary error and C with a
                                           // superseded transition, to get both log levels out of
                                           // the same gesture.
                                           if (item.title == "C") throw DesktopProfileError::focusTransitionSuperseded();
                                           throw std::runtime_error("selected HUD window is no longer available");
                                       },
                                        .reorder = [&](const StackHUDReorderRequest& request) { return world.reorderer->reorderStackHUDItem(request); },
                                        .move = [&](const StackHUDMoveRequest&) -> std::string { throw DesktopProfileError::unknownCurrentDesktopProfile(0); },
                                        .beep = [&] { ++beeps; }},
                                       {.desktopQualifier = "window manager's", .unresolvedCurrentSpace = "The window manager did not say which workspace is shown."});
    auto stale = world.drag(world.a, 1);
    // Two expected windows against a stack of three is stale whatever the reorder submitted before
    // it does.
    stale.expectedOrder.pop_back();
    submitter.select(1, world.item(world.b));
    submitter.select(1, world.item(world.c));
    submitter.reorder(world.drag(world.a, 2));
    submitter.reorder(stale);
    submitter.move(StackHUDMoveRequest{});
    world.runtime.runUntilIdle();

    EXPECT_EQ(ran, (std::vector<std::string>{"select 1 B", "select 1 C"}));
    EXPECT_EQ(world.order(), (std::vector<std::string>{"B", "C", "A"}));
    std::vector<std::pair<LogLevel, std::string>> lines;
    for (const LogEntry& entry : world.systemLog.entries()) {
        if (entry.category == "menu") lines.emplace_back(entry.level, entry.message);
    }
    // Four of the five gestures fail, and their lines come in the order of submission; the
    // successful reorder adds none. The text of the move's line is the unresolvedCurrentSpace
    // wording given to the submitter.
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{
                         {LogLevel::error, "HUD selection failed: selected HUD window is no longer available"},
                         {LogLevel::info, "HUD selection failed: A newer focus transition superseded this operation."},
                         {LogLevel::error, "[stack-hud] Reorder failed: staleStack"},
                         {LogLevel::error, "HUD move failed: The window manager did not say which workspace is shown."}}));
    // One beep for four failures: a failed gesture does not beep by itself.
    EXPECT_EQ(beeps, 1);
}

TEST(StackHUDReorder, WrappedDestinationsFollowTheSignOfTheOffset) {
    // (position, offset, count) -> destination
    const std::vector<std::array<std::int64_t, 4>> cases = {{0, -1, 3, 2}, {2, 1, 3, 0}, {1, -4, 3, 0}, {0, 7, 3, 1}, {0, -1, 1, 0}};
    // The sum is taken modulo count and kept non-negative, which the % operator alone does not do
    // for a negative sum. 1 - 4 = -3 gives 0, 0 + 7 = 7 gives 1, and 0 - 1 = -1 gives 2 with three
    // windows but 0 with one.
    for (const auto& [position, offset, count, destination] : cases) {
        EXPECT_EQ(wrappedStackDestination(position, offset, count), destination) << position << " " << offset << " " << count;
    }
}

}  // namespace
}  // namespace corvane
