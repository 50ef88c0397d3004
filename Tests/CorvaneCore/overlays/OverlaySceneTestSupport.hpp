/*
 * Builds the values the scene tests feed to the reducer: workspaces, window identities, receipts,
 * baselines, authorities and intents, each from small numbers. Equal arguments give equal values,
 * so a test can rebuild an expected value instead of storing it. The defaults fit together, with
 * the same profile incarnation throughout and a baseline one sequence newer than a receipt, so a
 * test changes just the part it is about.
 */
#pragma once

// Overlay scene fixtures: Desktops "space-A" and "space-B", each a 1920x1080
// display split into three WorkAreas side by side. WorkArea 1 stacks windows
// 1 and 2 (1 focused), WorkArea 2 holds window 3, WorkArea 3 is empty.
// Window n has tracking id n (stackTestID) and window number 100 + n.

#include <optional>
#include <string>

#include "CorvaneCore/focus/OverlayPresentationModels.hpp"
#include "CorvaneCore/overlays/StackBarTestSupport.hpp"
#include "CorvaneCore/presentation/FocusPresentationReceipt.hpp"
#include "CorvaneCore/presentation/FocusStructuralPresentationAuthorization.hpp"

namespace corvane::testing {

inline const std::string kSceneProfileA = "space-A";
inline const std::string kSceneProfileB = "space-B";

// The launch date is fixed, so two identities differ only through n. Its 500 + n is unrelated to
// the 300 + n in sceneItem; stack items are matched by tracking id.
inline NativeWindowIdentity sceneWindow(int n) { return {{500 + n, Date::fromSecondsSinceReferenceDate(10)}, 100 + n}; }

inline OverlayStackItem sceneItem(int n) { return {stackTestID(n), 300 + n, "com.example.editor", "Editor", "T" + std::to_string(n)}; }

// `originX` shifts all three WorkAreas together, which lets a test tell two otherwise equal
// workspaces apart by the first frame.
inline WorkspaceOverlayContent sceneWorkspace(std::int64_t selectedWorkAreaID = 1, double originX = 0) {
    WorkspaceOverlayContent workspace;
    workspace.selectedWorkAreaID = selectedWorkAreaID;
    workspace.workAreas = {
        {1, Rect(originX, 0, 640, 1080), true, false, {sceneItem(1), sceneItem(2)}, stackTestID(1)},
        {2, Rect(originX + 640, 0, 640, 1080), true, false, {sceneItem(3)}, stackTestID(3)},
        {3, Rect(originX + 1280, 0, 640, 1080), false, true, {}, std::nullopt},
    };
    workspace.managedWindowIDs = {101, 102, 103};
    return workspace;
}

// Incarnations write byte 0, receipts byte 1 and authorities byte 2, so ids of different kinds
// differ for nonzero n. Only the low eight bits count: 257 would give the same id as 1.
inline Uuid sceneIncarnation(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

// The default sequence is 1, one below sceneBaseline's 2, so a baseline normally counts as newer.
inline FocusPresentationReceipt sceneReceipt(int id, std::uint64_t epoch, const std::string& profile, int window,
                                             WorkspaceProfileRevision revision = {sceneIncarnation(1), 1}) {
    Uuid::Bytes bytes{};
    bytes[1] = static_cast<std::uint8_t>(id);
    return {Uuid(bytes), epoch, profile, revision, 0, 0, FocusPresentationReceipt::PublishAccepted{sceneWindow(window)}};
}

// Starts from an accepted receipt and replaces its action, so the window number 0 passed first is
// discarded. No `window` means that any owner of the profile matches. `actionProfile` follows
// `profile` unless a test wants the two to disagree.
inline FocusPresentationReceipt sceneClearReceipt(const std::string& profile, std::optional<int> window, std::string actionProfile = {}) {
    FocusPresentationReceipt receipt = sceneReceipt(90, 9, profile, 0);
    std::optional<NativeWindowIdentity> identity;
    if (window) identity = sceneWindow(*window);
    receipt.action = FocusPresentationReceipt::ClearIfPresentedOwnerMatches{actionProfile.empty() ? profile : actionProfile, identity};
    return receipt;
}

// The pair must be valid: `override` has to be in the stack of the active WorkArea. sceneFocus(1,
// 3) would dereference an empty optional, since window 3 is in WorkArea 2.
inline FocusOverlayContent sceneFocus(std::int64_t activeWorkAreaID, std::optional<int> overrideWindow = std::nullopt,
                                      WorkspaceOverlayContent workspace = sceneWorkspace()) {
    std::optional<Uuid> override;
    if (overrideWindow) override = stackTestID(*overrideWindow);
    return *FocusOverlayContent::make(std::move(workspace), activeWorkAreaID, override);
}

// The pair is window first, then WorkArea: {3, 2} is window 3 in WorkArea 2. Without a pair the
// baseline keeps its Clear.
inline FocusStructuralPresentationBaseline sceneBaseline(const std::string& profile, std::optional<std::pair<int, std::int64_t>> focused,
                                                         WorkspaceProfileRevision revision = {sceneIncarnation(1), 2}, std::uint64_t epoch = 7) {
    FocusStructuralPresentationBaseline baseline{profile, revision, 3, 4, epoch, FocusStructuralPresentationBaseline::Clear{}};
    if (focused) baseline.acceptedFocus = FocusStructuralPresentationBaseline::Focused{sceneWindow(focused->first), focused->second};
    return baseline;
}

// Both halves of the authority come from n, so two authorities with different n differ in each.
inline FocusTransitionPresentationAuthority sceneAuthority(int n) {
    Uuid::Bytes bytes{};
    bytes[2] = static_cast<std::uint8_t>(n);
    return {FocusTransitionID{static_cast<std::uint64_t>(n)}, Uuid(bytes)};
}

// The WorkArea is not checked against the workspace, so tests can build an intent the reducer must
// refuse.
inline FocusVisualIntent sceneLightBarIntent(int authority, const std::string& profile, std::int64_t workAreaID,
                                             WorkspaceOverlayContent workspace = sceneWorkspace()) {
    return {sceneAuthority(authority), profile, std::move(workspace), {FocusVisualIntentTarget::WorkAreaLightBar{workAreaID}}};
}

inline FocusVisualIntent sceneChipIntent(int authority, const std::string& profile, std::int64_t workAreaID, int window,
                                         WorkspaceOverlayContent workspace = sceneWorkspace()) {
    return {sceneAuthority(authority), profile, std::move(workspace), {FocusVisualIntentTarget::StackHUD{workAreaID, stackTestID(window)}}};
}

}  // namespace corvane::testing
