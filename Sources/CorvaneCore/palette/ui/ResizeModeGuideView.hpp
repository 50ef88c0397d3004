#pragma once

// The edit guide of resize mode: the WorkArea's title and size, a hint that
// also explains refused steps, the split and merge buttons for each
// direction, and Remove, Cancel and Done. Every button turns into an edit
// action, a commit or a cancel through its callbacks; what is enabled and
// what the tool tips say comes from the core's guide content. Texts are
// plain, inked for the palette's material in the appearance Qt reports.
// Main thread only.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "CorvaneCore/palette/ResizeModeGuideContent.hpp"
#include "CorvaneCore/palette/ResizeModeWindows.hpp"

namespace corvane {

class CommandPaletteMaterialView;

class ResizeModeGuideView final : public QWidget {
public:
    explicit ResizeModeGuideView(const OverlayColor& accentColor, QWidget* parent = nullptr);

    void setCallbacks(ResizeModeGuideCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    void configure(const ResizeModeGuideContent& content);
    void setDimensionsText(const std::string& text);
    void showHint(const std::string& text);

    QLabel& titleLabel() const { return *title_; }
    QLabel& dimensionsLabel() const { return *dimensions_; }
    QLabel& dragHint() const { return *hint_; }
    QPushButton& confirmAction() const { return *done_; }
    QPushButton& cancelAction() const { return *cancel_; }
    QPushButton& removeAction() const { return *remove_; }
    QPushButton& splitButton(int index) const { return *splitButtons_[static_cast<std::size_t>(index)]; }
    QPushButton& mergeButton(int index) const { return *mergeButtons_[static_cast<std::size_t>(index)]; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Frames are given with y upward, as the guide's layout is written.
    void place(QWidget& widget, const Rect& frame) const;
    void mergeDirection(std::size_t index);
    void layOut();
    // The words take the ink of the material under them, in either appearance.
    void applyInk();

    CommandPaletteMaterialView* background_;
    QLabel* title_;
    QLabel* dimensions_;
    QLabel* hint_;
    QWidget* separator_;
    QPushButton* done_;
    QPushButton* cancel_;
    QLabel* splitLabel_;
    QLabel* mergeLabel_;
    QPushButton* remove_;
    std::array<QPushButton*, 4> splitButtons_{};
    std::array<QPushButton*, 4> mergeButtons_{};
    std::array<std::optional<std::int64_t>, 4> mergeTargets_{};
    ResizeModeGuideCallbacks callbacks_;
};

}  // namespace corvane
