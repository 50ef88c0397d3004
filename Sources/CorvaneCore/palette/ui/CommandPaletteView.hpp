#pragma once

// The palette panel's single content view: the search field with the
// window-count badge, the list of rows, and the context pane with its
// diagram or window map. It holds no palette state: every render rebuilds
// what it shows from the model's render plan, and resizes and moves its
// window so the panel grows with its list. Typing and clicks go back to
// the host through the callbacks. Main thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CorvaneCore/overlays/OverlayColor.hpp"
#include "CorvaneCore/palette/CommandPaletteDrawing.hpp"
#include "CorvaneCore/palette/CommandPalettePanel.hpp"
#include "CorvaneCore/palette/CommandPaletteRenderPlan.hpp"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class CommandPaletteDiagramView;
class CommandPaletteRowView;
class Screens;
class WindowSearchMapView;

// The window the view sits in, in screen coordinates (origin bottom-left).
struct CommandPaletteViewWindow {
    // None while the view is in no window.
    std::function<std::optional<Rect>()> frame;
    std::function<void(const Rect&)> setFrame;
    std::shared_ptr<Screens> screens;
};

class CommandPaletteView final : public QWidget, public CommandPaletteContentView {
public:
    CommandPaletteView(const OverlayColor& accentColor, std::function<int()> maximumVisibleWindowResults, CommandPaletteViewWindow window = {},
                       QWidget* parent = nullptr);

    void setCallbacks(CommandPaletteViewCallbacks callbacks) override;
    void render(const CommandPaletteModel& model) override;
    std::string searchText() const override;
    void setSearchText(const std::string& text) override;
    void makeSearchFieldFirstResponder() override;
    void setNotice(const std::string& notice) override;
    // What it draws takes this colour, for the material under it.
    void setInk(const CommandPaletteInk& ink);
    const CommandPaletteInk& ink() const { return ink_; }

    // A section's header: its title above the section's first row.
    static QWidget* sectionLabel(const std::string& title, const CommandPaletteInk& ink);

    QLineEdit& searchField() const { return *searchField_; }
    QWidget& windowCountBadge() const { return *windowCountBadge_; }
    QLabel& windowCountLabel() const { return *windowCountLabel_; }
    QScrollArea& scrollView() const { return *scrollView_; }
    QWidget& context() const { return *context_; }
    CommandPaletteDiagramView& diagram() const { return *diagram_; }
    WindowSearchMapView& windowMap() const { return *windowMap_; }
    QLabel& contextTitle() const { return *contextTitle_; }
    QLabel& contextDescription() const { return *contextDescription_; }
    // The rows of the last render, and the header just above each (or none).
    const std::vector<CommandPaletteRowView*>& rowViews() const { return rowViews_; }
    const std::vector<QWidget*>& rowSectionHeaders() const { return rowSectionHeaders_; }
    // The empty-state label of the last render, when it had no rows.
    QLabel* emptyStateLabel() const { return emptyStateLabel_; }
    QLabel& noticeLabel() const { return *noticeLabel_; }
    std::optional<double> commandRowsHeight() const { return commandRowsHeight_; }

private:
    void build();
    void applyInk();
    static void styleSectionLabel(QWidget& header, const CommandPaletteInk& ink);
    QWidget* buildHeader();
    QWidget* buildContext();
    CommandPaletteRenderEnvironment renderEnvironment() const;
    void applyVisibility(const CommandPaletteRenderPlan& plan);
    void clearRows();
    void addRows(const CommandPaletteRenderPlan& plan);
    void scrollToRowLater(std::size_t index);
    void rowClicked(int index);

    OverlayColor accentColor_;
    std::function<int()> maximumVisibleWindowResults_;
    CommandPaletteViewWindow window_;
    CommandPaletteViewCallbacks callbacks_;
    CommandPaletteInk ink_;

    QWidget* header_ = nullptr;
    QLabel* searchIcon_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidget* windowCountBadge_ = nullptr;
    QLabel* windowCountLabel_ = nullptr;
    QScrollArea* scrollView_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QWidget* context_ = nullptr;
    CommandPaletteDiagramView* diagram_ = nullptr;
    WindowSearchMapView* windowMap_ = nullptr;
    QLabel* contextTitle_ = nullptr;
    QLabel* contextDescription_ = nullptr;
    std::vector<CommandPaletteRowView*> rowViews_;
    std::vector<QWidget*> rowSectionHeaders_;
    QLabel* emptyStateLabel_ = nullptr;
    QLabel* noticeLabel_ = nullptr;
    std::optional<double> commandRowsHeight_;
};

}  // namespace corvane
