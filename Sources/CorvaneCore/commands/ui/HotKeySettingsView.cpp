/*
 * Builds the shortcuts page once, as one row of widgets per command, and afterwards only updates
 * those widgets from the page object, which holds the state. Clicks go through act() and taken
 * keys through the key monitor; both change the page and then call redraw(), which also runs when
 * the manager refreshes the page. A single conflict strip is shared by the rows and moved to the
 * one it concerns.
 */
#include "CorvaneCore/commands/ui/HotKeySettingsView.hpp"

#include "CorvaneCore/commands/ui/HotKeySettingsKeyMonitor.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"
#include "CorvaneCore/shell/ui/WidgetColumns.hpp"

#include <algorithm>

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Object names by which alignRowColumns() finds the widgets of each column again, so both sides
// must use the same constants.
constexpr const char* kCommandTitleName = "commandTitle";
constexpr const char* kShortcutButtonName = "shortcut";

// Every text on the page is shown as it is, never read as markup.
QLabel* makeSettingsViewLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QColor settingsViewSecondaryColour(const QWidget& widget) { return secondaryTextColour(widget.palette()); }

void setSettingsViewTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Starts from the widget's own font, so the family stays and only size and weight change.
QFont settingsViewFont(const QWidget& widget, int pointSize, QFont::Weight weight) {
    QFont font = widget.font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QToolButton* makeSettingsViewIconButton(const char* symbol, const std::string& toolTip, const std::string& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(symbol));
    button->setAutoRaise(true);
    // Never narrower than its symbol needs, however narrow the window.
    button->setMinimumWidth(std::max(button->fontMetrics().height() + 10, button->sizeHint().width()));
    button->setToolTip(QString::fromStdString(toolTip));
    button->setAccessibleName(QString::fromStdString(accessibleName));
    return button;
}

}  // namespace

HotKeySettingsView::HotKeySettingsView(std::shared_ptr<HotKeySettingsPage> page, QWidget* parent) : QWidget(parent), page_(std::move(page)) {
    // Runs before anything below reads rows or status from the page.
    page_->open();
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(30, 28, 30, 28);

    auto* title = makeSettingsViewLabel("Keyboard shortcuts", this);
    title->setFont(settingsViewFont(*this, 24, QFont::Bold));
    layout->addWidget(title);
    auto* hint = makeSettingsViewLabel("Click a shortcut to change it.", this);
    setSettingsViewTextColour(hint, settingsViewSecondaryColour(*this));
    layout->addWidget(hint);
    refusalLabel_ = makeSettingsViewLabel("", this);
    refusalLabel_->setObjectName("refusals");
    refusalLabel_->setWordWrap(true);
    layout->addWidget(refusalLabel_);
    layout->addSpacing(14);

    // The extra gap goes between sections, not above the first.
    bool first = true;
    for (const HotKeySettingsPage::Section& section : HotKeySettingsPage::sections()) {
        if (!first) layout->addSpacing(12);
        first = false;
        addSection(layout, section);
    }

    statusLabel_ = makeSettingsViewLabel("", this);
    statusLabel_->setObjectName("status");
    statusLabel_->setWordWrap(true);
    layout->addWidget(statusLabel_);
    // The strip starts hidden and in no layout; showConflictAt() places it under a row when it is
    // first needed.
    conflictStrip_ = makeConflictStrip();
    layout->addStretch(1);
    // Must follow the building of the rows, because the column search finds only widgets that
    // already exist.
    alignRowColumns();

    // Covers changes that do not start in this view, which act() would never see.
    refreshRegistration_ = page_->onRefreshedByManager.add([this] { redraw(); });
    // The recorder goes wherever the page is shown: a window of its own or
    // a pane of the Settings window. A page replaced and about to go is
    // hidden and no longer records.
    keyMonitor_ = std::make_unique<HotKeySettingsKeyMonitor>([this](const RecordedKeyEvent& event) {
        // Visibility is tested first, so a hidden page is not even asked about the key. Returning
        // false lets the key travel on, and nothing is redrawn for it.
        if (!isVisible() || !page_->handleKeyDown(event)) return false;
        redraw();
        return true;
    });
    // Fills in what the builders left blank: shortcut titles, enabled states, status and refusal
    // texts.
    redraw();
}

// Destroying the members also destroys the key monitor, which takes its filter off the
// application.
HotKeySettingsView::~HotKeySettingsView() = default;

void HotKeySettingsView::addSection(QVBoxLayout* layout, const HotKeySettingsPage::Section& section) {
    // Upper-casing goes through QString so that letters outside ASCII are converted as well.
    auto* header = makeSettingsViewLabel(QString::fromStdString(section.title).toUpper().toStdString(), this);
    header->setFont(settingsViewFont(*this, 11, QFont::DemiBold));
    setSettingsViewTextColour(header, settingsViewSecondaryColour(*this));
    layout->addWidget(header);
    for (const HotKeyCommand command : section.commands) layout->addWidget(makeRow(command));
}

// Builds a vertical stack holding one horizontal line of widgets; the stack exists so that the
// conflict strip can be added beneath that line. Fixed texts are set here, while the shortcut
// title and the enabled states are left to redraw().
QWidget* HotKeySettingsView::makeRow(HotKeyCommand command) {
    const HotKeySettingsPage::Row& row = page_->row(command);
    auto* container = new QWidget(this);
    RowWidgets widgets;
    widgets.stack = new QVBoxLayout(container);
    widgets.stack->setContentsMargins(0, 0, 0, 0);
    widgets.stack->setSpacing(4);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    widgets.stack->addLayout(layout);

    auto* symbol = makeSettingsViewLabel(row.symbol, container);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setMinimumWidth(symbol->fontMetrics().height() + 4);
    symbol->setFont(settingsViewFont(*this, 16, QFont::Medium));
    setSettingsViewTextColour(symbol, settingsViewSecondaryColour(*this));
    layout->addWidget(symbol);
    auto* title = makeSettingsViewLabel(row.title, container);
    title->setObjectName(kCommandTitleName);
    layout->addWidget(title);

    widgets.shortcut = new QPushButton(container);
    widgets.shortcut->setObjectName(kShortcutButtonName);
    widgets.shortcut->setToolTip(QString::fromStdString(row.shortcutToolTip));
    widgets.shortcut->setAccessibleName(QString::fromStdString(row.shortcutAccessibilityLabel));
    widgets.clear = makeSettingsViewIconButton("\u2715", row.clearToolTip, row.clearAccessibilityLabel, container);
    widgets.reset = makeSettingsViewIconButton("\u21BA", row.resetToolTip, row.resetAccessibilityLabel, container);
    layout->addWidget(widgets.shortcut);
    layout->addWidget(widgets.clear);
    layout->addWidget(widgets.reset);
    layout->addStretch();

    // The key monitor sees only events delivered to this application, so the window is brought
    // forward and activated once recording has started. The command is captured by value because
    // the slot outlives this call.
    connect(widgets.shortcut, &QPushButton::clicked, this, [this, command] {
        act([command](HotKeySettingsPage& page) { page.startRecording(command); });
        window()->raise();
        window()->activateWindow();
    });
    connect(widgets.clear, &QToolButton::clicked, this, [this, command] { act([command](HotKeySettingsPage& page) { page.clearShortcut(command); }); });
    connect(widgets.reset, &QToolButton::clicked, this, [this, command] { act([command](HotKeySettingsPage& page) { page.resetToDefault(command); }); });
    // The map holds plain pointers; the widgets themselves belong to their Qt parents. redraw()
    // and showConflictAt() reach a row through this entry.
    rows_[command] = widgets;
    return container;
}

void HotKeySettingsView::alignRowColumns() {
    // The titles make one column as wide as the longest; the shortcut
    // buttons one as wide as the longest text they can show, so rows line up
    // whatever the font.
    alignToWidest(findChildren<QLabel*>(kCommandTitleName));
    // The buttons have no text yet when the constructor gets here, so the width of the recording
    // prompt is measured separately, with four average characters added as room for the button's
    // edges. A prompt 100 pixels wide with 7-pixel characters gives 128.
    const QFontMetrics metrics = fontMetrics();
    const int recordingWidth = metrics.horizontalAdvance(QString::fromUtf8("Press shortcut\u2026")) + 4 * metrics.averageCharWidth();
    alignToWidest(findChildren<QPushButton*>(kShortcutButtonName), recordingWidth);
}

QWidget* HotKeySettingsView::makeConflictStrip() {
    auto* strip = new QWidget(this);
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    conflictLabel_ = makeSettingsViewLabel("", strip);
    conflictLabel_->setObjectName("conflict");
    conflictLabel_->setWordWrap(true);
    // The stretch factor gives the spare width to the wrapping notice, and the button keeps its
    // own size.
    layout->addWidget(conflictLabel_, 1);
    replaceButton_ = new QPushButton("Replace", strip);
    replaceButton_->setAccessibleName("Replace the other shortcut");
    connect(replaceButton_, &QPushButton::clicked, this, [this] { act([](HotKeySettingsPage& page) { page.replaceConflictingShortcut(); }); });
    layout->addWidget(replaceButton_);
    strip->hide();
    return strip;
}

void HotKeySettingsView::showConflictAt(HotKeyCommand command, const std::string& notice) {
    // at() throws std::out_of_range for a command that has no row on this page.
    QVBoxLayout* stack = rows_.at(command).stack;
    // A negative index means the strip is not under this row yet. It is then taken out of its
    // present holder's layout and added here, which also makes the row's container its parent.
    // When a conflict is redrawn at the same row, the strip stays put and only its text is
    // renewed.
    if (stack->indexOf(conflictStrip_) < 0) {
        if (QWidget* holder = conflictStrip_->parentWidget(); holder && holder->layout()) holder->layout()->removeWidget(conflictStrip_);
        stack->addWidget(conflictStrip_);
    }
    conflictLabel_->setText(QString::fromStdString(notice));
    setSettingsViewTextColour(conflictLabel_, statusTextColour(StatusTextTone::red, palette()));
    conflictStrip_->show();
    // In a scrolling page the row may be far from where the user looks;
    // once laid out, the page scrolls to it.
    QTimer::singleShot(0, conflictStrip_, [strip = conflictStrip_] {
        // Climbs to the nearest enclosing scroll area and stops there; a page shown outside any
        // scroll area is left alone. The strip is the timer's context object, so the call is
        // dropped if the strip is destroyed first.
        for (QWidget* up = strip->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(strip);
                return;
            }
        }
    });
}

// The path for each button click: the page changes first, then all rows are redrawn, since one
// command's change can alter what another row or the status line shows.
void HotKeySettingsView::act(const std::function<void(HotKeySettingsPage&)>& action) {
    action(*page_);
    redraw();
}

void HotKeySettingsView::redraw() {
    for (const auto& [command, widgets] : rows_) {
        const HotKeySettingsPage::Row& row = page_->row(command);
        widgets.shortcut->setText(QString::fromStdString(row.shortcutTitle));
        QPalette palette = widgets.shortcut->palette();
        // The resting colour is read from WindowText, not ButtonText, because an earlier redraw
        // may have left the highlight colour in ButtonText. Reading that back would keep the
        // button highlighted after recording ends.
        palette.setColor(QPalette::ButtonText, row.isRecording ? palette.color(QPalette::Highlight) : palette.color(QPalette::WindowText));
        widgets.shortcut->setPalette(palette);
        widgets.clear->setEnabled(row.clearEnabled);
        widgets.reset->setEnabled(row.resetEnabled);
    }
    const auto& conflict = page_->conflict();
    // A conflict is told at its row only; the status line keeps the rest.
    statusLabel_->setText(conflict ? QString() : QString::fromStdString(page_->statusText()));
    const bool error = page_->statusTone() == HotKeySettingsPage::StatusTone::error;
    // Both colours derive from the view's palette, not the label's, which earlier redraws have
    // already changed.
    setSettingsViewTextColour(statusLabel_, error ? statusTextColour(StatusTextTone::red, palette()) : settingsViewSecondaryColour(*this));
    // The notice in the strip is the same status text that was just kept off the status line.
    // Without a conflict the strip is only hidden and stays in the row where it was last placed.
    if (conflict) showConflictAt(conflict->command, page_->statusText());
    else conflictStrip_->hide();
    // A key already held elsewhere may be refused at any reconcile, so the
    // notice follows the manager at each redraw. It is read like the rows'
    // titles, in the window's text colour.
    const std::string refusals = page_->refusalNotice();
    refusalLabel_->setText(QString::fromStdString(refusals));
    // Hiding the empty label keeps it from taking up space under the hint.
    refusalLabel_->setVisible(!refusals.empty());
}

void HotKeySettingsView::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The callback is optional and runs after the base class has handled the event.
    if (onClosed) onClosed();
}

}  // namespace corvane
