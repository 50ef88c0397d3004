/*
 * Shows the appearance settings as a list of sections with one section's controls visible at a
 * time, and keeps those controls in step with the controller. A user's change goes straight to the
 * controller; when the controller calls onChange, refreshControls writes its settings back into
 * every control, the preview and the status line. The refreshing_ flag keeps the number fields
 * from reporting values written that way. Text still being typed in those fields is confirmed
 * before the section changes or the settings are reset.
 */
#include "CorvaneCore/menubar/ui/AppearancePaneView.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "CorvaneCore/menubar/AppearanceSettingsController.hpp"
#include "CorvaneCore/menubar/ui/AppearancePreviewView.hpp"
#include "CorvaneCore/menubar/ui/PlainLabel.hpp"
#include "CorvaneCore/shell/ui/SideBySideLayout.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvaneCore/shell/ui/WidgetColumns.hpp"

namespace corvane {

namespace {

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColour(label->palette()));
    label->setPalette(palette);
    return label;
}

// alignRowLabels finds row titles by this object name. The search goes through all descendants, so
// the notes and the "pt" unit must not carry it, or a long note would set the width of the title
// column.
constexpr const char* kRowLabelName = "rowLabel";

// A label beside its control; alignRowLabels lines the labels of a section
// up as one column as wide as its widest text.
QWidget* labelledRow(const QString& title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = plainLabel(title, row);
    label->setObjectName(kRowLabelName);
    layout->addWidget(label);
    // The control was created under another parent. Once the row is its parent, hiding the row
    // hides the control as well, which is how the custom colour row disappears as a whole.
    control->setParent(row);
    layout->addWidget(control);
    // The stretch takes the spare width, so the control stays next to its label.
    layout->addStretch(1);
    return row;
}

// The column follows the font: no text is cut however large it is.
void alignRowLabels(QWidget* section) { alignToWidest(section->findChildren<QLabel*>(kRowLabelName)); }

// The order of the items is part of the contract: handlers pass the chosen index to the
// controller, and refreshControls turns setting values back into indexes.
QComboBox* popup(std::initializer_list<const char*> items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const char* item : items) box->addItem(QString::fromUtf8(item));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// Both bounds are allowed values, and a number set from code is clamped to them: in a field from 0
// to 40, setting 50 shows 40.
QSpinBox* numberField(int minimum, int maximum, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    field->setSingleStep(1);
    field->setWrapping(false);
    field->setAlignment(Qt::AlignRight);
    // A typed value counts once it is confirmed, not at every key.
    field->setKeyboardTracking(false);
    return field;
}

QVBoxLayout* sectionLayout(QWidget* section) {
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

// Leaves a box that already shows the right item alone, so a refresh does not cause needless
// change signals.
void setIndex(QComboBox* box, int index) {
    if (box->currentIndex() != index) box->setCurrentIndex(index);
}

}  // namespace

AppearancePaneView::AppearancePaneView(std::shared_ptr<AppearanceSettingsController> controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(30, 28, 30, 28);
    outer->setSpacing(20);
    outer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* title = plainLabel("Appearance", this);
    QFont titleFont = title->font();
    titleFont.setPointSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    outer->addWidget(title);

    // The sections beside their controls, or above them where the page is
    // too narrow for both.
    auto* body = new SideBySideLayout(20);
    outer->addLayout(body);
    sections_ = new QListWidget(this);
    for (const char* section : AppearanceSettingsController::kSectionTitles) {
        new QListWidgetItem(QString::fromUtf8(section), sections_);
    }
    // As wide as its longest title, whatever the font.
    sections_->setSpacing(4);
    // Needs the items in place, since the hint comes from their texts. A widest title of 120 with
    // a frame of 1 gives 120 + 2 + 24 = 146.
    sections_->setFixedWidth(sections_->sizeHintForColumn(0) + 2 * sections_->frameWidth() + 24);
    sections_->setMinimumHeight(6 * sections_->sizeHintForRow(0));
    body->addWidget(sections_);
    body->setAlignment(sections_, Qt::AlignTop);

    auto* content = new QVBoxLayout();
    content->setSpacing(16);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    body->addLayout(content);
    // The order must follow kSectionTitles, because the selected row number is used directly as
    // the index into this list.
    sectionViews_ = {makeIndicatorSection(), makeWindowsSection(), makeCommandPaletteSection()};
    // Titles are aligned before the widths are measured below, as alignment can make a section
    // wider.
    for (auto* section : sectionViews_) {
        alignRowLabels(section);
        content->addWidget(section);
    }
    // Every section needs the room of the widest, so choosing one never
    // moves the list of sections from beside them to above them.
    int widestSection = 0;
    // Measured while the custom colour row is not yet hidden by refreshControls, so its width
    // counts too. Sections needing 300, 420 and 360 all get a minimum of 420.
    for (const auto* section : sectionViews_) widestSection = std::max(widestSection, section->minimumSizeHint().width());
    for (auto* section : sectionViews_) section->setMinimumWidth(widestSection);
    auto* reset = new QPushButton("Reset to Defaults", this);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Settles half-typed numbers first; left pending, one could be confirmed after the reset
        // and replace a default.
        commitTypedValues();
        controller_->resetToDefaults();
    });
    content->addWidget(reset, 0, Qt::AlignLeft);
    statusLabel_ = plainLabel("", this);
    statusLabel_->setWordWrap(true);
    content->addWidget(statusLabel_);
    content->addStretch(1);

    // Selected before the signal is connected, so restoring the remembered section does not run
    // the handler and select it in the controller again.
    sections_->setCurrentRow(controller_->selectedSection());
    connect(sections_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports -1 when it has no current row.
        if (row < 0) return;
        // Must come before the switch, so a number typed in the section being left still reaches
        // the controller.
        commitTypedValues();
        controller_->selectSection(row);
        showSection(row);
        refreshControls();
    });
    // The newest view of the page listens; an older one may still wait for
    // its deletion and must not take the callback away again.
    controller_->onChange = [view = QPointer<AppearancePaneView>(this)] {
        if (view) view->refreshControls();
    };
    // These two come last because they touch the section views and every control, all of which
    // must exist by now.
    showSection(controller_->selectedSection());
    refreshControls();
}

// Leaves the controller's onChange alone, as it may already belong to a newer view. If it is still
// this view's, its QPointer turns null and later calls do nothing.
AppearancePaneView::~AppearancePaneView() = default;

QWidget* AppearancePaneView::makeIndicatorSection() {
    auto* section = new QWidget(this);
    auto* layout = sectionLayout(section);
    borderToggle_ = new QCheckBox("Show active WorkArea indicator", section);
    borderToggle_->setToolTip("Shows the active light bar, empty WorkAreas, and stack bar.");
    // Uses clicked because setChecked does not emit it; a refresh therefore cannot come back as a
    // user's change. The combo boxes use activated for the same reason, and neither needs the
    // refreshing_ check.
    connect(borderToggle_, &QCheckBox::clicked, this, [this](bool on) { controller_->borderVisibilityChanged(on); });
    layout->addWidget(borderToggle_);

    colorModePopup_ = popup({"System Accent", "Custom"}, section);
    connect(colorModePopup_, &QComboBox::activated, this, [this](int index) { controller_->colorModeChanged(index); });
    layout->addWidget(labelledRow("Indicator color", colorModePopup_, section));

    colorWell_ = new QPushButton(section);
    colorWell_->setFixedWidth(64);
    colorWell_->setAccessibleName("Custom color");
    connect(colorWell_, &QPushButton::clicked, this, [this] { pickColour(); });
    // Kept as a member so that refreshControls can hide the label and the colour button together.
    customColorRow_ = labelledRow("Custom color", colorWell_, section);
    layout->addWidget(customColorRow_);

    // Choosing "Right" sends 2, and refreshControls shows the enum value 2 as "Right". The items
    // here and in the other boxes filled by a cast must stay in the order of their enum values.
    positionPopup_ = popup({"Bottom", "Left", "Right", "Top"}, section);
    connect(positionPopup_, &QComboBox::activated, this, [this](int index) { controller_->stackBarPositionChanged(index); });
    layout->addWidget(labelledRow("Stack bar position", positionPopup_, section));

    stylePopup_ = popup({"Floating", "Integrated indicator"}, section);
    stylePopup_->setToolTip("Integrated indicator places the compact stack inside the light bar. Cycling, hovering, or clicking expands the stack.");
    connect(stylePopup_, &QComboBox::activated, this, [this](int index) { controller_->stackBarStyleChanged(index); });
    layout->addWidget(labelledRow("Compact stack bar style", stylePopup_, section));

    sizePopup_ = popup({"Small", "Medium", "Large"}, section);
    connect(sizePopup_, &QComboBox::activated, this, [this](int index) { controller_->stackBarSizeChanged(index); });
    layout->addWidget(labelledRow("Stack bar size", sizePopup_, section));

    preview_ = new AppearancePreviewView(section);
    layout->addWidget(preview_);
    return section;
}

QWidget* AppearancePaneView::makeWindowsSection() {
    auto* section = new QWidget(this);
    auto* layout = sectionLayout(section);
    // Groups the field and its unit into one widget, since labelledRow takes a single control.
    auto* gap = new QWidget(section);
    auto* gapLayout = new QHBoxLayout(gap);
    gapLayout->setContentsMargins(0, 0, 0, 0);
    gapLayout->setSpacing(6);
    gapField_ = numberField(0, 40, gap);
    gapField_->setAccessibleName("Window gap");
    // Unlike activated, valueChanged is also emitted when code sets the value, so changes made
    // during a refresh are filtered out here.
    connect(gapField_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!refreshing_) controller_->windowGapChanged(value);
    });
    gapLayout->addWidget(gapField_);
    gapLayout->addWidget(plainLabel("pt", gap));
    layout->addWidget(labelledRow("Window gap", gap, section));
    layout->addWidget(noteLabel("The value is used once between neighboring WorkAreas. For example, 5 pt creates a total 5 pt gap—not 5 pt on each window.",
                                section));
    layerCoverPopup_ = popup({"Skeleton", "Layout draws in"}, section);
    connect(layerCoverPopup_, &QComboBox::activated, this, [this](int index) { controller_->layerCoverStyleChanged(index); });
    layout->addWidget(labelledRow("Layer switch cover", layerCoverPopup_, section));
    layout->addWidget(noteLabel(
        "Switching layers minimizes the other layers' windows. The cover hides the screen briefly while they minimize and restore.", section));
    return section;
}

QWidget* AppearancePaneView::makeCommandPaletteSection() {
    auto* section = new QWidget(this);
    auto* layout = sectionLayout(section);
    // The note below states the same range in words, so the two have to change together.
    windowLimitField_ = numberField(8, 18, section);
    windowLimitField_->setAccessibleName("Find Window: maximum visible results");
    connect(windowLimitField_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!refreshing_) controller_->findWindowLimitChanged(value);
    });
    layout->addWidget(labelledRow("Find Window: maximum visible results", windowLimitField_, section));
    layout->addWidget(noteLabel("Find Window grows to show up to this many results (8–18), within your screen’s available space. Extra results scroll. "
                                "The command menu and layout picker keep their current height.",
                                section));
    return section;
}

// Shows the section whose index equals the number and hides the others; a number outside the list
// hides them all.
void AppearancePaneView::showSection(int section) {
    for (int index = 0; index < static_cast<int>(sectionViews_.size()); ++index) sectionViews_[static_cast<std::size_t>(index)]->setVisible(index == section);
}

// Confirming a text that changes the value emits valueChanged, so it reaches the controller
// through the ordinary handlers. With 5 in effect and "12" typed, windowGapChanged(12) runs before
// this returns.
void AppearancePaneView::commitTypedValues() {
    // Confirms what the fields hold as typed text; an unchanged value
    // commits nothing.
    gapField_->interpretText();
    windowLimitField_->interpretText();
}

void AppearancePaneView::pickColour() {
    const auto current = controller_->settings().customBorderColor;
    const QColor initial = QColor::fromRgbF(static_cast<float>(current.red), static_cast<float>(current.green), static_cast<float>(current.blue));
    const QColor chosen = QColorDialog::getColor(initial, this, "Custom color");
    // Cancelling the dialog gives an invalid colour, and the setting then stays as it is.
    if (!chosen.isValid()) return;
    // The dialog's colour may be held in another model such as HSV, so it is converted before its
    // channels are read. An empty value tells the controller that the conversion gave no usable
    // colour.
    const QColor srgb = chosen.toRgb();
    if (!srgb.isValid()) {
        controller_->customColorChanged(std::nullopt);
        return;
    }
    // Channels are fractions from 0 to 1, and alpha is not passed on.
    controller_->customColorChanged(WorkAreaBorderColor{srgb.redF(), srgb.greenF(), srgb.blueF()});
}

void AppearancePaneView::refreshControls() {
    // Set before the first control is written and cleared after the last one. An early return
    // added in between would leave the number fields ignoring the user.
    refreshing_ = true;
    const auto settings = controller_->settings();
    borderToggle_->setChecked(settings.showWorkAreaBorders);
    const bool custom = settings.borderColorMode == WorkAreaBorderColorMode::custom;
    setIndex(colorModePopup_, custom ? 1 : 0);
    const auto& colour = settings.customBorderColor;
    // name() writes the colour as #rrggbb, which the style sheet accepts: red 1, green 0.5 and
    // blue 0 become "#ff8000".
    colorWell_->setStyleSheet(QString("background-color: %1;")
                                  .arg(QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green), static_cast<float>(colour.blue))
                                           .name()));
    // The stored custom colour is still painted above in the system accent mode, but its button is
    // disabled and its row hidden.
    colorWell_->setEnabled(custom);
    customColorRow_->setVisible(custom);
    setIndex(positionPopup_, static_cast<int>(settings.stackBarPosition));
    setIndex(stylePopup_, static_cast<int>(settings.stackBarStyle));
    setIndex(sizePopup_, static_cast<int>(settings.stackBarSize));
    setIndex(layerCoverPopup_, static_cast<int>(settings.layerCoverStyle));
    // Written only when it differs, because setValue also rewrites the field's text. If the gap is
    // still 5 while "12" is being typed, a refresh caused by another control leaves the typed text
    // in place.
    if (gapField_->value() != settings.windowGap) gapField_->setValue(static_cast<int>(settings.windowGap));
    if (windowLimitField_->value() != settings.findWindowMaximumVisibleResults) {
        windowLimitField_->setValue(static_cast<int>(settings.findWindowMaximumVisibleResults));
    }
    preview_->setAppearanceSettings(settings);
    const auto& status = controller_->status();
    statusLabel_->setText(QString::fromStdString(status.text));
    QPalette palette = statusLabel_->palette();
    // The colour is set on every refresh, so a red message gives way to the secondary tone once
    // the status is no longer red.
    palette.setColor(QPalette::WindowText, status.tone == AppearanceSettingsController::StatusTone::red ? statusTextColour(StatusTextTone::red, palette)
                                                                                                          : secondaryTextColour(palette));
    statusLabel_->setPalette(palette);
    refreshing_ = false;
}

}  // namespace corvane
