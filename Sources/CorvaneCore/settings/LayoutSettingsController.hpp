#pragma once

// The layout editor without its widgets: the list of every layout beside
// an editor for the selected one (ID, Name, the WorkArea preview, the
// WorkAreas as JSON text), its shortcut row, the status line, and the
// actions that create, duplicate, save, delete, make default and apply
// layouts. It owns no stored data: it reads and saves through the layout
// services, applies and deletes through the explicit-operation path, and
// keeps layout shortcuts in step through the hot-key manager. The widgets
// render its state and forward what the user does. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaneCore/commands/RecordedKeyEvent.hpp"
#include "CorvaneCore/model/LayoutDefinition.hpp"
#include "CorvaneCore/settings/LayoutPreviewState.hpp"
#include "CorvaneCore/shell/ViewObservers.hpp"
#include "CorvanePlatform/KeyNames.hpp"

namespace corvane {

class AlertPresenter;
class AlertSheetHost;
class Clock;
class GlobalHotKeyManager;
class Logger;

class LayoutSettingsController : public std::enable_shared_from_this<LayoutSettingsController> {
public:
    static constexpr std::uint32_t kEscapeKeyCode = 53;

    struct Services {
        // Built-in layouts first, then custom ones; each waits on the model queue.
        std::function<std::vector<LayoutDefinition>()> layoutDefinitions;
        std::function<std::string()> defaultLayoutID;
        std::function<bool(const std::string&)> isCustomLayout;
        std::function<std::string(const LayoutDefinition&, const std::optional<std::string>& replacing)> saveLayout{};
        std::function<std::string(const std::string&)> setDefaultLayout{};
        // Explicit operations: the layout on the active Desktop, and deletion.
        std::function<std::string(const std::string&)> applyLayout{};
        std::function<std::string(const std::string&)> deleteLayout{};
        std::shared_ptr<GlobalHotKeyManager> hotKeyManager{};
        std::shared_ptr<AlertPresenter> alerts{};
        // The "hotkey" log.
        const Logger* hotKeyLog = nullptr;
        // Seconds since 1970 name a layout once every numbered id is taken.
        const Clock* clock = nullptr;
        // How the shortcut button names the keys.
        KeyNames keyNames{};
    };

    struct Controls {
        bool idEnabled = false;
        bool nameEnabled = false;
        bool workAreasEditable = false;
        bool saveEnabled = false;
        bool deleteEnabled = false;
        bool duplicateEnabled = false;
        bool applyEnabled = false;
        bool defaultEnabled = false;
        std::string defaultTitle = "Make Default";
        friend bool operator==(const Controls&, const Controls&) = default;
    };

    struct ShortcutRow {
        std::string title = "Unassigned";
        bool isRecording = false;
        bool isEnabled = false;
        bool clearEnabled = false;
        friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
    };

    struct ShortcutTarget {
        std::string id;
        std::string title;
    };

    static std::shared_ptr<LayoutSettingsController> make(Services services);

    // The window alerts attach to (the Settings window when hosted); may be null.
    AlertSheetHost* window = nullptr;
    // The widgets bring themselves up to date.
    ViewObservers<void()> onChange;
    // The hosting window is made key while a shortcut is recorded.
    ViewObservers<void()> onActivateWindow;

    // The editor's content was built: the key monitor is wanted from now
    // on. Leaving its window (closing it, or the Settings window showing
    // another page) ends a recording and lets the monitor go.
    // `owner` is the content built; a content replaced by a newer one
    // closing later changes nothing.
    void openContent(const void* owner);
    void closeContent(const void* owner);
    void closeContent();
    bool wantsKeyMonitor() const { return contentOwner_ != nullptr; }
    const void* contentOwner() const { return contentOwner_; }

    void reloadLayouts(const std::optional<std::string>& selecting);

    const std::vector<LayoutDefinition>& layouts() const { return layouts_; }
    std::string rowTitle(std::size_t row) const;
    std::optional<std::size_t> selectedRow() const { return selectedRow_; }
    const std::optional<std::string>& selectedLayoutID() const { return selectedLayoutID_; }
    const std::string& defaultLayoutID() const { return defaultLayoutID_; }
    const std::string& idText() const { return idText_; }
    const std::string& nameText() const { return nameText_; }
    const std::string& workAreasText() const { return workAreasText_; }
    const std::string& statusText() const { return statusText_; }
    const Controls& controls() const { return controls_; }
    const ShortcutRow& shortcutRow() const { return shortcutRow_; }
    const std::optional<ShortcutTarget>& activeShortcutTarget() const { return activeShortcutTarget_; }
    LayoutPreviewState& preview() { return preview_; }
    const LayoutPreviewState& preview() const { return preview_; }

    // What the user does.
    void selectRow(std::optional<std::size_t> row);
    void setIDText(std::string text);
    void setNameText(std::string text);
    void setWorkAreasText(std::string text);
    void createNewLayout();
    void addWorkArea();
    void removeSelectedWorkArea();
    void duplicateSelectedLayout();
    void saveSelectedLayout();
    void deleteSelectedLayout();
    void makeSelectedLayoutDefault();
    void applySelectedLayout();

    // The shortcut row.
    void refreshShortcutLabels();
    void recordSelectedLayoutShortcut();
    void clearSelectedLayoutShortcut();
    void startRecording(ShortcutTarget target);
    // The application-wide key monitor: true when the key is taken (only
    // while recording).
    bool handleKeyDown(const RecordedKeyEvent& event);

    // Pretty-printed, keys sorted; "[]" when it cannot be encoded.
    static std::string workAreasJSON(const std::vector<WorkAreaDefinition>& workAreas);
    // Throws the decoding error; text that is no JSON is told in a sentence
    // with its line and column.
    static std::vector<WorkAreaDefinition> decodeWorkAreas(const std::string& text);

private:
    explicit LayoutSettingsController(Services services);

    void changed() const;
    void load(const std::optional<LayoutDefinition>& definition);
    void selectLayoutRow(const std::string& id);
    std::optional<LayoutDefinition> selectedDefinition() const;
    LayoutDefinition editedDefinition() const;
    std::optional<std::int64_t> automaticFallbackWorkAreaID(const std::vector<WorkAreaDefinition>& workAreas) const;
    std::string uniqueLayoutID(const std::string& base) const;
    // The layout's shortcut as the shortcut row shows it, if it has one.
    std::optional<std::string> layoutShortcutDisplay(const std::string& id) const;
    // What deleting the layout does, for the alert that asks.
    std::string deletionConsequences(const std::string& id) const;
    void refreshPreviewFromEditor();
    void acceptVisualWorkAreas(const std::vector<WorkAreaDefinition>& workAreas);
    void showSelectedWorkArea(std::optional<std::int64_t> id);
    void capture(const RecordedKeyEvent& event);
    // The ID field's text trimmed, and the Name field's (the id when empty).
    std::string editedID() const;
    static std::string trimmed(const std::string& text);
    std::string editedTitle() const;
    void finishDeletion(const std::string& id);

    Services services_;
    std::vector<LayoutDefinition> layouts_;
    std::optional<std::size_t> selectedRow_;
    std::optional<std::string> selectedLayoutID_;
    std::string defaultLayoutID_ = "full";
    std::string idText_;
    std::string nameText_;
    std::string workAreasText_;
    std::string statusText_;
    Controls controls_;
    ShortcutRow shortcutRow_;
    std::optional<ShortcutTarget> activeShortcutTarget_;
    LayoutPreviewState preview_;
    const void* contentOwner_ = nullptr;
};

}  // namespace corvane
