/*
 * Shows the setup pages one at a time and passes each user action on to a delegate. State comes in
 * through show(): a new step makes buildPage replace the whole page, while the same step only has
 * updatePage refresh the controls in place. Actions go out through tell(), and the next state
 * decides what the controls show. The pointers to page controls are null on pages that lack them,
 * which is how updatePage knows what to fill. The window grows to fit a page when it is presented
 * and when a page is replaced while visible.
 */
#include "CorvaneCore/menubar/ui/QtOnboardingWindow.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "CorvaneCore/menubar/ui/AppearancePreviewView.hpp"
#include "CorvaneCore/menubar/ui/OnboardingLayoutPreviewView.hpp"
#include "CorvaneCore/menubar/ui/PlainLabel.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"
#include "CorvaneCore/shell/ui/QtWindowFit.hpp"
#include "CorvaneCore/shell/ui/QtX11Connection.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

namespace corvane {

namespace onboarding_view_detail {

// The secondary tone leaves the switch instead of returning inside it, so it shares the final
// return with a value that matches no case. With no default label, a compiler that checks enum
// switches can point out a tone added later.
QColor toneColour(OnboardingTone tone, const QPalette& palette) {
    switch (tone) {
        case OnboardingTone::red: return statusTextColour(StatusTextTone::red, palette);
        case OnboardingTone::green: return statusTextColour(StatusTextTone::green, palette);
        case OnboardingTone::orange: return statusTextColour(StatusTextTone::orange, palette);
        case OnboardingTone::secondary: break;
    }
    return secondaryTextColour(palette);
}

// The secondary colour is worked out from the label's own palette and set on this label alone, so
// its neighbours keep theirs.
QLabel* styledLabel(const std::string& text, QWidget* parent, double points, QFont::Weight weight, bool secondary, bool wraps) {
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, secondaryTextColour(colours));
        label->setPalette(colours);
    }
    label->setWordWrap(wraps);
    return label;
}

void showStatus(QLabel* label, const std::optional<OnboardingStatusLine>& line) {
    if (!label) return;
    // With no line, a default OnboardingStatusLine is shown, so the text of an earlier status does
    // not linger.
    const OnboardingStatusLine shown = line.value_or(OnboardingStatusLine{});
    label->setText(QString::fromStdString(shown.text));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, toneColour(shown.tone, colours));
    label->setPalette(colours);
}

// The row takes over the control, whatever parent it was created with, so both are deleted
// together with the page. The stretch at the end keeps the control beside its title instead of
// spreading it over the width. A title that needs 118 points still gets 130, one that needs 164
// gets 164.
QWidget* labeledRow(const char* title, QWidget* control, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* label = plainLabel(title, row);
    // A column of at least 130, wider when the font needs it.
    label->setMinimumWidth(std::max(130, label->sizeHint().width()));
    layout->addWidget(label);
    control->setParent(row);
    layout->addWidget(control);
    layout->addStretch(1);
    return row;
}

// The order of the items matters: the chosen index is what the delegate receives, and updatePage
// selects by index too.
QComboBox* onboardingPopup(std::initializer_list<const char*> items, QWidget* parent) {
    auto* popup = new QComboBox(parent);
    for (const char* item : items) popup->addItem(QString::fromUtf8(item));
    return popup;
}

}  // namespace onboarding_view_detail

using namespace onboarding_view_detail;

QtOnboardingWindow::QtOnboardingWindow(std::weak_ptr<OnboardingWindowDelegate> delegate) : delegate_(std::move(delegate)) {
    setWindowTitle("Welcome to Corvane");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // As large as its page needs at the display's scale, from this size up
    // to the display's work area; beyond that the page scrolls.
    resize(kWidth, kHeight);
    setMinimumSize(480, 360);
    // This comes before the first label is made, because styledLabel derives the secondary colour
    // from the palette the label has at that moment.
    setPalette(withReadableSelection(palette()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 24, 30, 24);
    layout->setSpacing(18);
    progress_ = styledLabel("", this, 12, QFont::DemiBold, true, false);
    layout->addWidget(progress_);
    container_ = new QWidget;
    auto* containerLayout = new QVBoxLayout(container_);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    // Where the display has no room for the whole page (a small or scaled-up
    // one), the page scrolls up and down, its lines wrapped to the window's
    // width, and the buttons below it stay in view; only a display too
    // narrow for its widest control scrolls it sideways.
    pageScroll_ = new QScrollArea(this);
    // The scroll area itself takes no focus, so Tab goes straight from the page's controls to the
    // buttons.
    pageScroll_->setFocusPolicy(Qt::NoFocus);
    pageScroll_->setFrameShape(QFrame::NoFrame);
    pageScroll_->setWidgetResizable(true);
    // The scroll area becomes the owner of container_, which was created without a parent. Pages
    // are swapped inside the container, so the scroll area keeps the same widget throughout.
    pageScroll_->setWidget(container_);
    layout->addWidget(pageScroll_, 1);

    auto* buttons = new QWidget(this);
    buttons_ = buttons;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    later_ = new QPushButton("Set Up Later", buttons);
    back_ = new QPushButton("Back", buttons);
    back_->setMinimumWidth(100);
    next_ = new QPushButton("Continue", buttons);
    next_->setMinimumWidth(250);
    // Return pressed while another control has the focus reaches this button through
    // keyPressEvent.
    next_->setDefault(true);
    row->addWidget(later_);
    row->addStretch(1);
    row->addWidget(back_);
    row->addWidget(next_);
    layout->addWidget(buttons);
    connect(later_, &QPushButton::clicked, this, [this] { tell([](OnboardingWindowDelegate& d) { d.setUpLater(); }); });
    connect(back_, &QPushButton::clicked, this, [this] { tell([](OnboardingWindowDelegate& d) { d.goBack(); }); });
    connect(next_, &QPushButton::clicked, this, [this] { tell([](OnboardingWindowDelegate& d) { d.goForward(); }); });
}

// The lock keeps the delegate alive while the action runs, even if the action makes its owner let
// go of it. Once the delegate is gone, the action is dropped silently.
template <class Action>
void QtOnboardingWindow::tell(Action action) {
    if (const auto delegate = delegate_.lock()) action(*delegate);
}

// Fills the window but does not make it visible; present() does that. This overload also hides
// QWidget::show() inside the class.
void QtOnboardingWindow::show(const OnboardingWindowState& state) {
    progress_->setText(QString::fromStdString(state.progress));
    back_->setVisible(!state.isBackHidden);
    next_->setText(QString::fromStdString(state.nextTitle));
    next_->setEnabled(state.isNextEnabled);
    // page_ is tested as well, because before the first page shownStep_ may already equal the
    // wanted step. Staying on the same step keeps the scroll position and the keyboard focus, both
    // of which buildPage resets.
    if (shownStep_ != state.page.step || !page_) {
        buildPage(state.page);
    } else {
        updatePage(state.page);
    }
}

// Replaces the page in a fixed order: retire the old one, forget its controls, build the new one,
// attach it to the container, fill it through updatePage, then set focus order, scroll position
// and window size. The builders leave status labels blank and controls unset, so the updatePage
// call is part of building.
void QtOnboardingWindow::buildPage(const OnboardingPage& page) {
    if (page_) {
        // The old page may still be handling the click that replaced it.
        page_->hide();
        page_->deleteLater();
    }
    shownStep_ = page.step;
    // Everything reset from here on belongs to the retired page, whose widgets live on until the
    // event loop deletes them. A pointer left set would let updatePage write to the old page, or
    // to a deleted widget later on. With layoutButtons_ empty, eventFilter no longer treats keys
    // on the old radio buttons as its own.
    shownAppearance_.reset();
    layoutButtons_.clear();
    layoutStatus_ = personalizationStatus_ = accessibilityStatus_ = gapValue_ = startupNote_ = nullptr;
    borderToggle_ = launchAtLogin_ = nullptr;
    colorModePopup_ = stackBarPopup_ = stackBarSizePopup_ = nullptr;
    colorWell_ = nullptr;
    gapStepper_ = nullptr;
    preview_ = nullptr;

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Titles wrap too: at a large scale a title line is wider than the page.
    layout->addWidget(styledLabel(page.title, content, 28, QFont::Bold, false, true));
    QLabel* detail = styledLabel(page.detail, content, 14, QFont::Normal, true, true);
    detail->setMaximumWidth(680);
    layout->addWidget(detail);
    // Each feature is a row with its icon in a fixed 38 point column, so the texts of all rows
    // start at the same place whatever the symbol's shape.
    for (const OnboardingFeature& feature : page.features) {
        auto* row = new QWidget(content);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        auto* icon = new QLabel(row);
        icon->setFixedWidth(38);
        icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        icon->setPixmap(QPixmap::fromImage(commandPaletteSymbolImage(feature.symbol, 28, palette().color(QPalette::Highlight))));
        icon->setAccessibleDescription(QString::fromStdString(feature.title));
        rowLayout->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(styledLabel(feature.title, row, 16, QFont::DemiBold, false, false));
        text->addWidget(styledLabel(feature.detail, row, 13, QFont::Normal, true, true));
        rowLayout->addLayout(text, 1);
        layout->addWidget(row);
    }
    for (const OnboardingConceptCard& card : page.cards) {
        auto* box = new QWidget(content);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(14, 12, 14, 12);
        boxLayout->setSpacing(4);
        boxLayout->addWidget(styledLabel(card.heading, box, 16, QFont::DemiBold, false, false));
        boxLayout->addWidget(styledLabel(card.body, box, 13, QFont::Normal, true, true));
        layout->addWidget(box);
    }
    // The Controls page: its cards, then the start-up and permission controls.
    if (page.step == OnboardingStep::controls) makeControlsControls(layout, page);
    if (page.step == OnboardingStep::layout) makeLayoutPage(page, layout);
    if (page.step == OnboardingStep::appearance) makeAppearanceControls(layout);
    layout->addStretch(1);

    content->setParent(container_);
    page_ = content;
    container_->layout()->addWidget(page_);
    // Qt leaves a widget hidden after it gets a new parent, so the page has to be shown explicitly
    // when the window is already on screen.
    page_->show();
    updatePage(page);
    orderKeyboardFocus();
    // Every page starts at its top.
    pageScroll_->verticalScrollBar()->setValue(0);
    // A hidden window is not resized here, since present() grows it just before showing it.
    if (isVisible()) growToPage();
}

// The width comes first, because wrapped lines make the page's height depend on it. Room for the
// vertical scroll bar is always set aside, so the lines wrap the same way whether or not the bar
// appears. Neither result falls below kWidth by kHeight.
QSize QtOnboardingWindow::pageFittingSize() const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int scrollBar = pageScroll_->verticalScrollBar()->sizeHint().width();
    // As wide as the widest line that does not wrap, and never narrower
    // than the window always was.
    const int width = std::max({kWidth, container_->minimumSizeHint().width() + scrollBar + margins.left() + margins.right(),
                                buttons_->minimumSizeHint().width() + margins.left() + margins.right()});
    // Takes off again what was added around the page: for a window of 774 with side margins of 30
    // and a 14 point scroll bar, the page is laid out at 700.
    const int pageWidth = width - margins.left() - margins.right() - scrollBar;
    // Adds up the column from top to bottom. With a 16 point progress line, a 500 point page and
    // 30 point buttons, that is 24 + 16 + 18 + 500 + 18 + 30 + 24 = 630.
    const int height = margins.top() + progress_->sizeHint().height() + spacing + qtHeightAtWidth(*container_, pageWidth) + spacing +
                       buttons_->sizeHint().height() + margins.bottom();
    return {width, std::max(kHeight, height)};
}

void QtOnboardingWindow::growToPage() {
    // If qtScreenOf finds no screen, the window keeps its size.
    if (const QScreen* screen = qtScreenOf(*this)) growQtWindowToFit(*this, pageFittingSize(), *screen);
}

void QtOnboardingWindow::orderKeyboardFocus() {
    // Tab walks the page's controls top to bottom, then the buttons below
    // them; every page starts on its default button, so Space and Return
    // both continue.
    QWidget* previous = nullptr;
    // findChildren goes through the tree in the order children were added to their parents, so the
    // builders have to add controls in the order they appear on the page. Controls that take focus
    // only by click, or not at all, lack the TabFocus bit and are passed over.
    for (QWidget* control : page_->findChildren<QWidget*>()) {
        // A control's inner parts (a stepper's text field) pass their focus on.
        if ((control->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || control->focusProxy()) continue;
        if (previous) setTabOrder(previous, control);
        previous = control;
    }
    // On a page without such controls the chain simply begins at the "Set Up Later" button.
    if (previous) setTabOrder(previous, later_);
    setTabOrder(later_, back_);
    setTabOrder(back_, next_);
    next_->setFocus(Qt::OtherFocusReason);
}

void QtOnboardingWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left alone: Return is the page's default
    // button, Escape is "Set Up Later".
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // click() takes the same path as the mouse, through the button's connection. While the
            // button is disabled the key is still used up here and does nothing.
            if (next_->isEnabled()) next_->click();
            return;
        case Qt::Key_Escape: later_->click(); return;
        default: QWidget::keyPressEvent(event);
    }
}

// Installed on the layout page's radio buttons. It acts on arrow keys alone; other events and
// keys, such as Space, go on to the button as usual.
bool QtOnboardingWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto found = std::find(layoutButtons_.begin(), layoutButtons_.end(), watched);
    if (found == layoutButtons_.end()) return QWidget::eventFilter(watched, event);
    int step = 0;
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: step = -1; break;
        case Qt::Key_Down:
        case Qt::Key_Right: step = 1; break;
        default: return QWidget::eventFilter(watched, event);
    }
    // The arrow keys choose among the layouts as a radio group does: the
    // neighbour takes the focus and becomes the default.
    const auto index = static_cast<int>(found - layoutButtons_.begin()) + step;
    // At either end the key is swallowed, so the choice does not wrap round and Qt's own arrow
    // handling does not move the focus elsewhere. With three layouts, Down on index 2 gives 3 and
    // stops here.
    if (index < 0 || index >= static_cast<int>(layoutButtons_.size())) return true;
    // The focus moves before the delegate is told, because a state shown in answer may rebuild the
    // page and empty layoutButtons_.
    layoutButtons_[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
    tell([index](OnboardingWindowDelegate& d) { d.defaultLayoutChanged(index); });
    return true;
}

QWidget* QtOnboardingWindow::makeLayoutPage(const OnboardingPage& page, QVBoxLayout* layout) {
    QWidget* parent = layout->parentWidget();
    if (page.customDefaultNote) layout->addWidget(styledLabel(*page.customDefaultNote, parent, 13, QFont::Medium, true, true));
    // A choice's position is its identity: the same index is sent to the delegate on a click or
    // arrow key, and updatePage uses it to pair each button with its choice. The buttons must
    // therefore be added in the order of layoutChoices.
    for (std::size_t index = 0; index < page.layoutChoices.size(); ++index) {
        const OnboardingLayoutChoice& choice = page.layoutChoices[index];
        auto* row = new QWidget(parent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(16);
        rowLayout->addWidget(new OnboardingLayoutPreviewView(choice.definition, row));
        auto* text = new QVBoxLayout;
        text->setSpacing(4);
        auto* radio = new QRadioButton(QString::fromStdString(choice.title), row);
        // Not a group: Tab would then stop at one choice only. The
        // controller says which is on; the arrow keys are the window's.
        radio->setAutoExclusive(false);
        text->addWidget(radio);
        QLabel* description = styledLabel(choice.description, row, 12, QFont::Normal, true, true);
        description->setMaximumWidth(390);
        text->addWidget(description);
        rowLayout->addLayout(text, 1);
        layout->addWidget(row);
        layoutButtons_.push_back(radio);
        radio->installEventFilter(this);
        // Qt has already toggled the button when this runs, and without exclusivity a click on the
        // chosen layout turns it off. The marks are put right when the next state passes through
        // updatePage.
        connect(radio, &QRadioButton::clicked, this, [this, tag = static_cast<int>(index)] {
            // The controller decides which radio is on.
            tell([tag](OnboardingWindowDelegate& d) { d.defaultLayoutChanged(tag); });
        });
    }
    layoutStatus_ = styledLabel("", parent, 11, QFont::Normal, true, true);
    layout->addWidget(layoutStatus_);
    if (page.hint) layout->addWidget(styledLabel(*page.hint, parent, 12, QFont::Medium, true, true));
    return parent;
}

// The check box and the popups report through clicked and activated, which Qt sends for user
// actions only, so the values updatePage sets are not reported back. The spin box has no such
// signal and needs the test in its handler.
void QtOnboardingWindow::makeAppearanceControls(QVBoxLayout* layout) {
    QWidget* parent = layout->parentWidget();
    borderToggle_ = new QCheckBox("Show active WorkArea indicator", parent);
    connect(borderToggle_, &QCheckBox::clicked, this, [this](bool on) { tell([on](OnboardingWindowDelegate& d) { d.borderChanged(on); }); });
    layout->addWidget(borderToggle_);
    colorModePopup_ = onboardingPopup({"System Accent", "Custom"}, parent);
    connect(colorModePopup_, &QComboBox::activated, this, [this](int index) { tell([index](OnboardingWindowDelegate& d) { d.colorModeChanged(index); }); });
    layout->addWidget(labeledRow("Indicator color", colorModePopup_, parent));
    colorWell_ = new QPushButton(parent);
    colorWell_->setFixedWidth(64);
    connect(colorWell_, &QPushButton::clicked, this, [this] { pickColour(); });
    layout->addWidget(labeledRow("Custom color", colorWell_, parent));
    // updatePage casts the stored position straight to an index, so these items must follow the
    // numeric order of its enum. The same holds for the sizes below.
    stackBarPopup_ = onboardingPopup({"Bottom", "Left", "Right", "Top"}, parent);
    connect(stackBarPopup_, &QComboBox::activated, this, [this](int index) { tell([index](OnboardingWindowDelegate& d) { d.stackBarChanged(index); }); });
    layout->addWidget(labeledRow("Stack bar position", stackBarPopup_, parent));
    stackBarSizePopup_ = onboardingPopup({"Small", "Medium", "Large"}, parent);
    connect(stackBarSizePopup_, &QComboBox::activated, this,
            [this](int index) { tell([index](OnboardingWindowDelegate& d) { d.stackBarSizeChanged(index); }); });
    layout->addWidget(labeledRow("Stack bar size", stackBarSizePopup_, parent));
    auto* gap = new QWidget(parent);
    auto* gapLayout = new QHBoxLayout(gap);
    gapLayout->setContentsMargins(0, 0, 0, 0);
    gapLayout->setSpacing(8);
    gapStepper_ = new QSpinBox(gap);
    // Set before the handler is connected, so a value moved by the range is not reported as a
    // change.
    gapStepper_->setRange(0, static_cast<int>(AppearanceSettings::kMaximumWindowGap));
    // Typing 12 reports 12 once, when the entry is confirmed or the focus leaves, and not 1 first.
    gapStepper_->setKeyboardTracking(false);
    connect(gapStepper_, &QSpinBox::valueChanged, this, [this](int value) {
        // valueChanged also fires when updatePage sets the value. With a stored gap of 8, setting
        // 8 matches shownAppearance_ and is not reported, while a step to 9 differs and is.
        if (shownAppearance_ && shownAppearance_->windowGap == value) return;
        tell([value](OnboardingWindowDelegate& d) { d.gapChanged(value); });
    });
    gapLayout->addWidget(gapStepper_);
    gapValue_ = plainLabel("", gap);
    gapValue_->setFixedWidth(50);
    gapLayout->addWidget(gapValue_);
    layout->addWidget(labeledRow("Window gap", gap, parent));
    preview_ = new AppearancePreviewView(parent);
    // Overrides the preview's own flexible width and its height of 220. Each sample's stage is
    // then 160 points high below its 30 point title.
    preview_->setFixedSize(620, 190);
    layout->addWidget(preview_);
    personalizationStatus_ = styledLabel("", parent, 13, QFont::Normal, true, true);
    layout->addWidget(personalizationStatus_);
}

// The permission button and the note after it exist only if the page supplies their text, and that
// is settled when the page is built. The check box, the startup note and the permission status are
// created here and filled by updatePage.
void QtOnboardingWindow::makeControlsControls(QVBoxLayout* layout, const OnboardingPage& page) {
    QWidget* parent = layout->parentWidget();
    layout->addWidget(styledLabel("Startup", parent, 17, QFont::DemiBold, false, false));
    launchAtLogin_ = new QCheckBox("Open Corvane at login (Recommended)", parent);
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) { tell([on](OnboardingWindowDelegate& d) { d.launchAtLoginChanged(on); }); });
    layout->addWidget(launchAtLogin_);
    startupNote_ = styledLabel("", parent, 12, QFont::Normal, true, true);
    layout->addWidget(startupNote_);
    accessibilityStatus_ = styledLabel("", parent, 14, QFont::DemiBold, false, true);
    layout->addWidget(accessibilityStatus_);
    if (page.permissionRequestButton) {
        auto* enable = new QPushButton(QString::fromStdString(*page.permissionRequestButton), parent);
        connect(enable, &QPushButton::clicked, this, [this] { tell([](OnboardingWindowDelegate& d) { d.enableAccessibility(); }); });
        layout->addWidget(enable, 0, Qt::AlignLeft);
    }
    if (page.afterGrantingNote) {
        layout->addWidget(styledLabel(*page.afterGrantingNote, parent, 12, QFont::Normal, true, true));
    }
}

// Refreshes whichever controls the current page has and creates none, so it can run for each new
// state. borderToggle_ stands for all the appearance controls, since they are made and forgotten
// together.
void QtOnboardingWindow::updatePage(const OnboardingPage& page) {
    // Stops at the shorter of the two lists, so a state with fewer or more choices than there are
    // buttons stays within bounds.
    for (std::size_t index = 0; index < layoutButtons_.size() && index < page.layoutChoices.size(); ++index) {
        layoutButtons_[index]->setChecked(page.layoutChoices[index].isOn);
    }
    if (layoutStatus_) showStatus(layoutStatus_, page.layoutStatus);
    if (page.appearance && borderToggle_) {
        const AppearanceSettings& settings = *page.appearance;
        // Recorded before the spin box is set below, because the spin box's handler compares
        // against it to recognise a value that came from here.
        shownAppearance_ = settings;
        const bool custom = settings.borderColorMode == WorkAreaBorderColorMode::custom;
        borderToggle_->setChecked(settings.showWorkAreaBorders);
        colorModePopup_->setCurrentIndex(custom ? 1 : 0);
        const QColor colour = QColor::fromRgbF(static_cast<float>(settings.customBorderColor.red), static_cast<float>(settings.customBorderColor.green),
                                               static_cast<float>(settings.customBorderColor.blue));
        // A saturated swatch would look choosable while System Accent is chosen.
        colorWell_->setStyleSheet(custom ? QString("background-color: %1;").arg(colour.name()) : QString());
        colorWell_->setEnabled(custom);
        stackBarPopup_->setCurrentIndex(static_cast<int>(settings.stackBarPosition));
        stackBarSizePopup_->setCurrentIndex(static_cast<int>(settings.stackBarSize));
        // An unchanged gap is not set again, so a refresh caused by another control leaves the
        // field's text alone while someone is typing.
        if (gapStepper_->value() != settings.windowGap) gapStepper_->setValue(static_cast<int>(settings.windowGap));
        gapValue_->setText(QString::number(settings.windowGap) + " pt");
        preview_->setAppearanceSettings(settings);
        // The preview ignores settings equal to those it has, so this asks for a repaint in that
        // case too.
        preview_->update();
    }
    if (personalizationStatus_) showStatus(personalizationStatus_, page.personalizationStatus);
    // A missing value leaves the check box as it is, and likewise the startup note below. The
    // status labels differ: there a missing line replaces the old text.
    if (launchAtLogin_ && page.launchAtLoginOn) launchAtLogin_->setChecked(*page.launchAtLoginOn);
    if (accessibilityStatus_) showStatus(accessibilityStatus_, page.accessibilityStatus);
    if (startupNote_ && page.startupNote) startupNote_->setText(QString::fromStdString(*page.startupNote));
}

// The starting colour is copied out first, because the dialog runs its own event loop and a new
// state may replace shownAppearance_ or the page while it is open. After it closes, only the
// chosen colour and tell() are used.
void QtOnboardingWindow::pickColour() {
    const auto current = shownAppearance_.value_or(AppearanceSettings::defaults()).customBorderColor;
    const QColor initial = QColor::fromRgbF(static_cast<float>(current.red), static_cast<float>(current.green), static_cast<float>(current.blue));
    const QColor chosen = QColorDialog::getColor(initial, this, "Custom color");
    // Cancelling the dialog returns an invalid colour, and nothing is reported.
    if (!chosen.isValid()) return;
    // The dialog's colour may be held in another model such as HSV, so it is converted before its
    // red, green and blue parts are read.
    const QColor srgb = chosen.toRgb();
    std::optional<WorkAreaBorderColor> colour;
    if (srgb.isValid()) colour = WorkAreaBorderColor{srgb.redF(), srgb.greenF(), srgb.blueF()};
    tell([colour](OnboardingWindowDelegate& d) { d.customColorChanged(colour); });
}

void QtOnboardingWindow::present() {
    // Work queued before the display went may still ask for a window.
    if (qtDisplayConnectionIsLost()) return;
    // Growing first lets the window appear at its final size; pages built while it was hidden did
    // not resize it.
    growToPage();
    // The class name is needed because show(const OnboardingWindowState&) hides the base version.
    // Raising and activating also bring a window forward that was already open behind others.
    QWidget::show();
    raise();
    activateWindow();
}

// repaint() draws before it returns, whereas update() would wait for the event loop.
void QtOnboardingWindow::displayImmediately() { repaint(); }

void QtOnboardingWindow::close() { QWidget::close(); }

void QtOnboardingWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (closing_) return;
    // Set before the delegate hears of it, so a close() made from within windowWillClose stops at
    // the test above. The flag is not cleared here, which keeps the notice to one per window.
    closing_ = true;
    tell([](OnboardingWindowDelegate& d) { d.windowWillClose(); });
}

// The returned pointer owns the window, while the window holds its delegate only weakly, so the
// two cannot keep each other alive.
OnboardingWindowFactory makeQtOnboardingWindowFactory() {
    return [](std::weak_ptr<OnboardingWindowDelegate> delegate) -> std::shared_ptr<OnboardingWindow> {
        auto* window = new QtOnboardingWindow(std::move(delegate));
        // The last reference may be dropped inside one of the window's own click handlers, so it
        // is hidden at once and deleted later from the event loop. hide() sends no close event, so
        // releasing the window this way does not call windowWillClose.
        return std::shared_ptr<QtOnboardingWindow>(window, [](QtOnboardingWindow* released) {
            released->hide();
            released->deleteLater();
        });
    };
}

}  // namespace corvane
