/*
 * Checks what a command palette row shows and how tall it is, as pure functions of a descriptor
 * and, for layouts, the palette snapshot. The tests build descriptors with one helper and then
 * compare row content, list height, the layout found for a row and the context text with literal
 * values. Nothing here opens a panel or keeps state between tests. Row height is reached by two
 * routes, through the full content and through the height function alone, and both must agree
 * because a list is measured without building its rows' content.
 */
#include <gtest/gtest.h>

#include "CorvaneCore/palette/CommandPaletteRowContent.hpp"

namespace corvane {
namespace {

namespace action = command_palette_action;
namespace icon = command_palette_row_icon;
namespace accessory = command_palette_row_accessory;

// Fills in the fields most cases don't care about, so that a case states just what it varies. The
// icon name is fixed to "gearshape", which is why the symbol cases below all expect that one.
// Shortcut, enabled state and disabled reason keep their defaults and are set on the returned
// copy.
CommandPaletteDescriptor rowDescriptor(std::string id, std::optional<std::string> secondary, CommandPaletteAction act = action::ShowSettings{},
                                       CommandPaletteSection section = CommandPaletteSection::application) {
    return CommandPaletteDescriptor{.id = std::move(id),
                                    .title = "Title",
                                    .section = section,
                                    .secondaryText = std::move(secondary),
                                    .iconName = "gearshape",
                                    .action = std::move(act)};
}

// Two WorkAreas side by side: the first starts at x 0 and the second at 0.5, each half the width
// and the full height. It serves both as input and as the expected value, so equality compares the
// whole definition and not just the id.
const LayoutDefinition kRowHalves{.id = "halves", .title = "Halves", .workAreas = {{1, 0, 0, 0.5, 1}, {2, 0.5, 0, 0.5, 1}}};

// One row per rule. Height, subtitle, icon and accessory are decided separately, so each case
// states all of them even where it is about one.
TEST(CommandPaletteRowContent, LinesHeightIconAndAccessoryFollowTheDescriptor) {
    DesktopWindowSearchItem window;
    // Gives the window a value other than the default, so that the icon comparison would notice if
    // the row carried some other window.
    window.window.pid = 4242;
    auto withShortcut = rowDescriptor("find-window", std::nullopt, action::FindWindow{});
    withShortcut.shortcut = "\u2325 F";
    auto badge = rowDescriptor("pause", std::nullopt);
    badge.shortcut = "\u2325 P";
    // An empty shortcut is a different input from no shortcut, and both must end without a badge.
    auto emptyBadge = rowDescriptor("pause", std::nullopt);
    emptyBadge.shortcut = "";

    struct Case {
        const char* name;
        CommandPaletteDescriptor descriptor;
        std::optional<LayoutDefinition> layout;
        double height;
        std::optional<std::string> subtitle;
        CommandPaletteRowIcon icon;
        Size iconSize;
        CommandPaletteRowAccessory accessory;
    };
    // Height follows whether secondary text is present, not whether it is empty: none gives 38,
    // "Mail" gives 48, and "" also gives 48 although no subtitle is drawn. Change-layout is the
    // exception, since its text moves to the trailing edge and the row stays at 38. The window row
    // is handed kRowHalves too and still shows the application's icon, so a layout argument alone
    // doesn't produce a swatch.
    const Case cases[] = {
        {"no secondary text", rowDescriptor("settings", std::nullopt), std::nullopt, 38, std::nullopt, icon::Symbol{"gearshape"}, {22, 22}, accessory::None{}},
        {"a subtitle", rowDescriptor("settings", "Mail"), std::nullopt, 48, "Mail", icon::Symbol{"gearshape"}, {22, 22}, accessory::None{}},
        {"an empty secondary text is two lines high but shows no line", rowDescriptor("settings", ""), std::nullopt, 48, std::nullopt,
         icon::Symbol{"gearshape"}, {22, 22}, accessory::None{}},
        {"change-layout shows its text at the right", rowDescriptor("change-layout", "Halves", action::ChooseLayout{}), std::nullopt, 38,
         std::nullopt, icon::Symbol{"gearshape"}, {22, 22}, accessory::TrailingText{"Halves"}},
        {"change-layout without text opens its list", rowDescriptor("change-layout", std::nullopt, action::ChooseLayout{}), std::nullopt, 38,
         std::nullopt, icon::Symbol{"gearshape"}, {22, 22}, accessory::SubListChevron{}},
        {"a sub-list shows its key before the chevron", withShortcut, std::nullopt, 38, std::nullopt, icon::Symbol{"gearshape"}, {22, 22},
         accessory::SubListChevron{"\u2325 F"}},
        {"a shortcut badge", badge, std::nullopt, 38, std::nullopt, icon::Symbol{"gearshape"}, {22, 22}, accessory::ShortcutBadge{"\u2325 P"}},
        {"an empty shortcut has no badge", emptyBadge, std::nullopt, 38, std::nullopt, icon::Symbol{"gearshape"}, {22, 22}, accessory::None{}},
        {"a layout row draws its swatch", rowDescriptor("layout-halves", std::nullopt, action::ApplyLayout{"halves"}), kRowHalves, 38, std::nullopt,
         icon::LayoutSwatch{kRowHalves}, {30, 20}, accessory::None{}},
        {"a window shows its application's icon", rowDescriptor("w", "Inbox", action::SelectWindow{window}), kRowHalves, 48, "Inbox",
         icon::ApplicationIcon{window.window}, {22, 22}, accessory::None{}},
    };
    for (const auto& c : cases) {
        const auto content = commandPaletteRowContent(c.descriptor, c.layout);
        EXPECT_EQ(content.height, c.height) << c.name;
        // The height function sees no layout, so a layout must never change a row's height. If the
        // two results drifted apart, a list would be sized differently from the rows inside it.
        EXPECT_EQ(commandPaletteRowHeight(c.descriptor), c.height) << c.name;
        EXPECT_EQ(content.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(content.icon, c.icon) << c.name;
        EXPECT_EQ(content.iconSize, c.iconSize) << c.name;
        EXPECT_EQ(content.accessory, c.accessory) << c.name;
        EXPECT_EQ(content.alpha, 1.0) << c.name;
    }

    // Being disabled dims the whole row through its alpha. The cases above are all enabled and
    // expect 1.0.
    auto disabled = rowDescriptor("pause", std::nullopt);
    disabled.isEnabled = false;
    EXPECT_EQ(commandPaletteRowContent(disabled, std::nullopt).alpha, 0.4);
}

TEST(CommandPaletteRowContent, AListMeasuresItsRowsAndOneHeaderPerSectionRun) {
    std::vector<CommandPaletteDescriptor> twelve;
    const CommandPaletteSection sections[] = {CommandPaletteSection::windows, CommandPaletteSection::layout, CommandPaletteSection::management};
    // Integer division deals the rows into three runs of four: 0 to 3 are windows, 4 to 7 layout,
    // 8 to 11 management. That makes three headers.
    for (int index = 0; index < 12; ++index) twelve.push_back(rowDescriptor("r" + std::to_string(index), std::nullopt, action::ShowSettings{}, sections[index / 4]));
    // Three headers of 26 and twelve single-line rows of 38 make 78 + 456 = 534. An empty list has
    // no section run and so no header either.
    EXPECT_EQ(command_palette_view::rowsHeight(twelve), 3 * 26 + 12 * 38);
    EXPECT_EQ(command_palette_view::rowsHeight({}), 0);

    // The layout section is split by a management row, so the runs are layout, management, layout.
    // Row "a" has a subtitle and takes 48, while change-layout keeps its text at the right and
    // takes 38. With three headers the sum is 240; grouping by section instead of by run would
    // give 214.
    const std::vector<CommandPaletteDescriptor> mixed = {
        rowDescriptor("a", "sub", action::ShowSettings{}, CommandPaletteSection::layout),
        rowDescriptor("change-layout", "Halves", action::ChooseLayout{}, CommandPaletteSection::layout),
        rowDescriptor("b", std::nullopt, action::ShowSettings{}, CommandPaletteSection::management),
        rowDescriptor("c", std::nullopt, action::ShowSettings{}, CommandPaletteSection::layout),
    };
    EXPECT_EQ(command_palette_view::rowsHeight(mixed), 26 + 48 + 38 + 26 + 38 + 26 + 38) << "a section that comes back gets a header again";
    // The displayed title can differ from the enumerator: resize reads "Edit Layout" and
    // application carries the app's own name.
    EXPECT_EQ(command_palette_view::sectionTitle(CommandPaletteSection::resize), "Edit Layout");
    EXPECT_EQ(command_palette_view::sectionTitle(CommandPaletteSection::application), "Corvane");
}

TEST(CommandPaletteRowContent, AnApplyLayoutRowFindsItsLayoutInTheSnapshot) {
    CommandPaletteSnapshot snapshot;
    // The wanted layout is second, so a lookup that simply took the first entry would fail.
    snapshot.layouts = {CommandPaletteLayout{LayoutDefinition{.id = "full", .title = "Full"}}, CommandPaletteLayout{kRowHalves}};
    EXPECT_EQ(command_palette_view::layoutDefinition(rowDescriptor("x", std::nullopt, action::ApplyLayout{"halves"}), snapshot), kRowHalves);
    // A layout id that the snapshot doesn't hold and an action that applies no layout both give
    // nullopt, so a caller can't tell these two apart from the result.
    EXPECT_EQ(command_palette_view::layoutDefinition(rowDescriptor("x", std::nullopt, action::ApplyLayout{"gone"}), snapshot), std::nullopt);
    EXPECT_EQ(command_palette_view::layoutDefinition(rowDescriptor("x", std::nullopt, action::ChooseLayout{}), snapshot), std::nullopt);
}

TEST(CommandPaletteRowContent, TheContextTextDescribesTheSelectedCommand) {
    const CommandPaletteSnapshot snapshot;
    // The action has a text of its own, tested below as "pause". A disabled row must hide that
    // text behind its reason, or behind "Unavailable." when there is no reason.
    auto disabled = rowDescriptor("pause", std::nullopt, action::SetGlobalPaused{true});
    disabled.isEnabled = false;
    auto disabledWithReason = disabled;
    disabledWithReason.disabledReason = "Management is safety paused.";
    // Varies just the window count. Zero, one and three reach the three wordings: no mention of
    // windows, the singular "its window merges", and the plural with the number in it.
    const auto deleting = [](std::int64_t windows) {
        return rowDescriptor("layer-delete", std::nullopt, action::DeleteLayer{Uuid{}, "B", windows, "Main"});
    };

    struct Case {
        const char* name;
        std::optional<CommandPaletteDescriptor> descriptor;
        std::string text;
    };
    const Case cases[] = {
        {"no row", std::nullopt, "No matching commands."},
        {"disabled without a reason", disabled, "Unavailable."},
        {"disabled with its reason", disabledWithReason, "Management is safety paused."},
        {"pause", rowDescriptor("pause", std::nullopt, action::SetGlobalPaused{true}),
         "Pauses or resumes automatic and explicit window management on all displays."},
        {"window search", rowDescriptor("find", std::nullopt, action::FindWindow{}), "Find a managed window on the current desktop."},
        {"exclude", rowDescriptor("exclude", std::nullopt, action::ExcludeApplication{}),
         "Stops tiling every window of this app, now and when it opens new ones. Undo in Settings \u2192 Excluded Apps."},
        {"switch layer", rowDescriptor("layer", std::nullopt, action::ChooseLayer{}),
         "Brings a layer\u2019s windows to the front. Other layers\u2019 windows stay where they are, behind."},
        {"save preset", rowDescriptor("save", std::nullopt, action::SaveLayoutPreset{}), "Save a named copy of this desktop\u2019s layout for reuse."},
        {"window rules", rowDescriptor("rules", std::nullopt, action::ShowWindowRules{}), "Choose which windows Corvane leaves unmanaged or places."},
        {"delete, no windows", deleting(0), "Deletes the active layer and switches to \u201CMain\u201D."},
        {"delete, one window", deleting(1), "Deletes the active layer; its window merges into \u201CMain\u201D."},
        {"delete, three windows", deleting(3), "Deletes the active layer; its 3 windows merge into \u201CMain\u201D."},
    };
    for (const auto& c : cases) {
        // A null pointer stands for an empty result list, where no row is selected. It must yield
        // a text rather than be dereferenced.
        EXPECT_EQ(command_palette_view::contextText(c.descriptor ? &*c.descriptor : nullptr, snapshot), c.text) << c.name;
    }
}

TEST(CommandPaletteRowContent, TheDesktopManagementTextNamesTheSystemTheDesktopBelongsTo) {
    const auto management = rowDescriptor("manage", std::nullopt, action::SetDesktopManagement{DesktopManagementMode::unmanaged, ""});
    CommandPaletteSnapshot snapshot;
    // A snapshot whose system names were left alone speaks of the macOS Desktop.
    EXPECT_EQ(command_palette_view::contextText(&management, snapshot), "Changes management only for the current macOS Desktop.");
    // Just the qualifier ends up in the sentence, directly before "Desktop", so it has to bring
    // its own possessive. The name is set as well but doesn't appear in this text.
    snapshot.desktopSystemNames = {.name = "the window manager", .desktopQualifier = "window manager's"};
    EXPECT_EQ(command_palette_view::contextText(&management, snapshot), "Changes management only for the current window manager's Desktop.");
}

}  // namespace
}  // namespace corvane
