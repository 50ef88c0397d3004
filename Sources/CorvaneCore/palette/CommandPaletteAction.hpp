/*
 * Gives each kind of palette row its own type, carrying just the data needed to run it, and joins
 * them in one variant. CommandPaletteCommandPerformer visits the variant and picks a branch by
 * type, so even actions without data stay distinct. A type with no branch there ends in the last
 * one, which does nothing; that is meant for rows that open a further level, so a new command
 * needs its own branch. The defaulted comparisons let whole variants be compared, which
 * std::variant allows only if every alternative can be.
 */
#pragma once

// What choosing a palette row does; the palette controller carries it out.

#include <cstdint>
#include <string>
#include <variant>

#include "CorvaneCore/enrollment/WindowRuleSeed.hpp"
#include "CorvaneCore/model/DesktopManagementMode.hpp"
#include "CorvaneCore/navigation/DesktopWindowSearchItem.hpp"
#include "CorvaneCore/shell/Uuid.hpp"

namespace corvane {

namespace command_palette_action {

// The item's isCurrentDesktop flag helps choose the route: the window search handler or the
// navigator across desktops.
struct SelectWindow {
    DesktopWindowSearchItem item;
    friend bool operator==(const SelectWindow&, const SelectWindow&) = default;
};
struct ApplyLayout {
    std::string layoutID;
    friend bool operator==(const ApplyLayout&, const ApplyLayout&) = default;
};
// Holds the wanted state, not a toggle, so running it twice asks for the same thing.
struct SetGlobalPaused {
    bool paused = false;
    friend bool operator==(const SetGlobalPaused&, const SetGlobalPaused&) = default;
};
// Brings its own desktop id, since the performer runs it without looking at the invocation's
// session.
struct SetDesktopManagement {
    DesktopManagementMode mode = DesktopManagementMode::managed;
    std::string expectedNativeSpaceID;
    friend bool operator==(const SetDesktopManagement&, const SetDesktopManagement&) = default;
};
// Opens the rule editor with no action chosen beforehand; CreatePlacementRule has the same payload
// but opens it on placing in a WorkArea.
struct CreateWindowRule {
    WindowRuleSeed seed;
    friend bool operator==(const CreateWindowRule&, const CreateWindowRule&) = default;
};
struct CreatePlacementRule {
    WindowRuleSeed seed;
    friend bool operator==(const CreatePlacementRule&, const CreatePlacementRule&) = default;
};
// The seed needs a bundle identifier: with an empty one the performer throws and stores nothing.
struct ExcludeApplication {
    WindowRuleSeed seed;
    friend bool operator==(const ExcludeApplication&, const ExcludeApplication&) = default;
};
struct NewLayer {
    std::string defaultName;
    friend bool operator==(const NewLayer&, const NewLayer&) = default;
};
// Layers are addressed by id, so the command does not depend on a name. The braces give an unset
// id a defined value.
struct ActivateLayer {
    Uuid layerID{};
    friend bool operator==(const ActivateLayer&, const ActivateLayer&) = default;
};
struct RenameLayer {
    Uuid layerID{};
    std::string currentName;
    friend bool operator==(const RenameLayer&, const RenameLayer&) = default;
};
struct DeleteLayer {
    Uuid layerID{};
    std::string name;
    std::int64_t windowCount = 0;
    // The layer that receives its windows.
    std::string mergesInto;
    friend bool operator==(const DeleteLayer&, const DeleteLayer&) = default;
};
// The one action for which the performer also checks the focused window before it runs.
struct MoveWindowToLayer {
    Uuid trackingID{};
    Uuid layerID{};
    friend bool operator==(const MoveWindowToLayer&, const MoveWindowToLayer&) = default;
};
// Actions without a payload.
struct ChooseLayout {
    friend bool operator==(const ChooseLayout&, const ChooseLayout&) = default;
};
// Needs no payload: the desktop comes from the invocation's session and the name from an alert.
struct SaveLayoutPreset {
    friend bool operator==(const SaveLayoutPreset&, const SaveLayoutPreset&) = default;
};
struct FindWindow {
    friend bool operator==(const FindWindow&, const FindWindow&) = default;
};
struct ChooseResize {
    friend bool operator==(const ChooseResize&, const ChooseResize&) = default;
};
struct ShowSettings {
    friend bool operator==(const ShowSettings&, const ShowSettings&) = default;
};
struct ShowWindowRules {
    friend bool operator==(const ShowWindowRules&, const ShowWindowRules&) = default;
};
struct ChooseLayer {
    friend bool operator==(const ChooseLayer&, const ChooseLayer&) = default;
};
struct ChooseMoveToLayer {
    friend bool operator==(const ChooseMoveToLayer&, const ChooseMoveToLayer&) = default;
};
// The status menu, where the palette was: on a desktop without a system
// tray, the one way to reach it.
struct ShowCorvaneMenu {
    friend bool operator==(const ShowCorvaneMenu&, const ShowCorvaneMenu&) = default;
};

}  // namespace command_palette_action

using CommandPaletteAction =
    std::variant<command_palette_action::SelectWindow, command_palette_action::ApplyLayout, command_palette_action::SetGlobalPaused,
                 command_palette_action::SetDesktopManagement, command_palette_action::CreateWindowRule, command_palette_action::CreatePlacementRule,
                 command_palette_action::ExcludeApplication, command_palette_action::NewLayer, command_palette_action::ActivateLayer,
                 command_palette_action::RenameLayer, command_palette_action::DeleteLayer, command_palette_action::MoveWindowToLayer,
                 command_palette_action::ChooseLayout, command_palette_action::SaveLayoutPreset, command_palette_action::FindWindow,
                 command_palette_action::ChooseResize, command_palette_action::ShowSettings, command_palette_action::ShowWindowRules,
                 command_palette_action::ChooseLayer, command_palette_action::ChooseMoveToLayer, command_palette_action::ShowCorvaneMenu>;

}  // namespace corvane
