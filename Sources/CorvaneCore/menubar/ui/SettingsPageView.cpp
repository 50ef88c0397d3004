/*
 * Builds the widgets of a settings page from a model value and keeps them matched to later values.
 * The constructor lays out the title and has each row made from the model; after that, a new value
 * either updates the rows where they stand or replaces them all, depending on whether its shape
 * still matches. Clicks travel the other way: a control remembers its row's position, looks up its
 * action in the value now held, and hands it to the action handler. This rests on the model's rows
 * and the row widgets staying parallel, index for index, and on each row's parts keeping the order
 * they were made in.
 */
#include "CorvaneCore/menubar/ui/SettingsPageView.hpp"
#include "CorvaneCore/menubar/ui/PlainLabel.hpp"
#include "CorvaneCore/shell/ui/TextTones.hpp"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A note says how things stand, so even its quiet tone reads as well as the
// page's own text.
QColor toneColour(SettingsTone tone, const QWidget& widget) {
    switch (tone) {
        case SettingsTone::orange: return statusTextColour(StatusTextTone::orange, widget.palette());
        case SettingsTone::red: return statusTextColour(StatusTextTone::red, widget.palette());
        case SettingsTone::secondary: break;
    }
    // The secondary tone leaves the switch and ends here, starting from the palette's placeholder
    // colour.
    return readableTextColour(widget.palette().color(QPalette::PlaceholderText), widget.palette().color(QPalette::Window), kDrawnTextContrast);
}

// Changes one role in a copy of the widget's palette, so its other colours stay as they were.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* noteLabel(const SettingsNote& note, QWidget* parent) {
    auto* label = plainLabel(note.text, parent);
    // It takes the row's whole width, so the height the page gives it is
    // the height its wrapped text needs at that width.
    label->setWordWrap(true);
    setTextColour(label, toneColour(note.tone, *parent));
    return label;
}

// Leaves the label alone when the text is already right, so repeated updates cost it nothing.
void setLabelText(QLabel* label, const std::string& text) {
    const QString wanted = QString::fromStdString(text);
    if (label->text() != wanted) label->setText(wanted);
}

QColor dotColour(bool healthy, const QWidget& widget) {
    return statusTextColour(healthy ? StatusTextTone::green : StatusTextTone::orange, widget.palette());
}

// Title "Access" with detail "Granted" gives "Access: Granted". Making and updating a row both go
// through here, so they word it alike.
std::string statusText(const SettingsStatusRow& row) { return row.title + ": " + row.detail; }

}  // namespace

SettingsPageView::SettingsPageView(const SettingsPageModel& model, ActionHandler onAction, QWidget* parent)
    : QWidget(parent), model_(model), onAction_(std::move(onAction)) {
    // The closing stretch keeps the rows at the top; the rows span the
    // page's width and align their own controls.
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->setContentsMargins(30, 28, 30, 28);
    title_ = plainLabel(model_.title, this);
    QFont font = title_->font();
    font.setPointSize(24);
    font.setBold(true);
    title_->setFont(font);
    layout->addWidget(title_);
    // The rows get a layout of their own between the title and the stretch, so a rebuild can
    // append to it and still land above the stretch.
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setSpacing(16);
    layout->addLayout(rowsLayout_);
    layout->addStretch(1);
    rebuildRows();
}

// True when each row widget can take its new value as it is: same row count, same kind at each
// position, and as many buttons in each button row. A note followed by a check box does not match
// a check box followed by a note, though both have two rows.
bool SettingsPageView::sameShape(const SettingsPageModel& other) const {
    if (other.rows.size() != model_.rows.size()) return false;
    for (std::size_t index = 0; index < other.rows.size(); ++index) {
        if (other.rows[index].index() != model_.rows[index].index()) return false;
        const auto* buttons = std::get_if<SettingsButtonRow>(&other.rows[index]);
        // The kinds were found equal just above, so std::get cannot throw here.
        if (buttons && buttons->buttons.size() != std::get<SettingsButtonRow>(model_.rows[index]).buttons.size()) return false;
    }
    return true;
}

void SettingsPageView::update(const SettingsPageModel& model) {
    if (model == model_) {
        // A rebuild gives a box its action disabled back, even when nothing else changed.
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            if (std::holds_alternative<SettingsCheckBox>(model_.rows[index])) rows_[index].parts[0]->setEnabled(true);
        }
        return;
    }
    if (!sameShape(model)) {
        // The value is stored first, because rebuildRows reads its rows from model_.
        model_ = model;
        setLabelText(title_, model_.title);
        rebuildRows();
        return;
    }
    model_ = model;
    setLabelText(title_, model_.title);
    for (std::size_t index = 0; index < model_.rows.size(); ++index) updateRow(index, model_.rows[index]);
}

void SettingsPageView::rebuildRows() {
    // A row may be rebuilt from inside its own control's click: it goes once
    // the click is over.
    for (auto& row : rows_) {
        // deleteLater waits for the event loop, so the old row is hidden now or it would show
        // beside its replacement until then.
        row.container->hide();
        row.container->deleteLater();
    }
    // This drops only the pointers; the containers are children of the page, and each takes its
    // parts with it when deleted.
    rows_.clear();
    for (std::size_t index = 0; index < model_.rows.size(); ++index) {
        rows_.push_back(makeRow(index, model_.rows[index]));
        rowsLayout_->addWidget(rows_.back().container);
    }
}

SettingsPageView::RowWidgets SettingsPageView::makeRow(std::size_t index, const SettingsRow& row) {
    RowWidgets widgets;
    widgets.container = new QWidget(this);
    auto* layout = new QHBoxLayout(widgets.container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Left alignment holds a row to its preferred width, which would keep a note from filling the
    // page.
    if (!std::holds_alternative<SettingsNote>(row)) layout->setAlignment(Qt::AlignLeft);
    // Controls find their action through the current value, so an update in
    // place keeps every connection right.
    const auto actionAt = [this, index](std::size_t button) -> std::optional<SettingsAction> {
        // An old row can outlive its value until its deferred deletion: a control made for row 5
        // finds nothing once the model has 3 rows.
        if (index >= model_.rows.size()) return std::nullopt;
        if (const auto* box = std::get_if<SettingsCheckBox>(&model_.rows[index])) return box->action;
        if (const auto* buttons = std::get_if<SettingsButtonRow>(&model_.rows[index]); buttons && button < buttons->buttons.size()) {
            return buttons->buttons[button].action;
        }
        return std::nullopt;
    };
    if (const auto* section = std::get_if<SettingsSectionTitle>(&row)) {
        auto* label = plainLabel(section->text, widgets.container);
        QFont font = label->font();
        font.setPointSize(17);
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        layout->addWidget(label);
        widgets.parts.push_back(label);
    } else if (const auto* note = std::get_if<SettingsNote>(&row)) {
        auto* label = noteLabel(*note, widgets.container);
        layout->addWidget(label);
        widgets.parts.push_back(label);
    } else if (const auto* box = std::get_if<SettingsCheckBox>(&row)) {
        auto* check = new QCheckBox(QString::fromStdString(box->title), widgets.container);
        check->setChecked(box->isOn);
        // Listens to clicked, not toggled: setChecked does not emit clicked, so a state set by
        // updateRow is not reported as the user's action.
        connect(check, &QCheckBox::clicked, this, [this, guarded = QPointer<QCheckBox>(check), actionAt](bool checked) {
            const auto action = actionAt(0);
            if (!action) return;
            // Open at login's box stays off until the rebuild that follows it.
            if (*action == SettingsAction::launchAtLoginToggled) guarded->setEnabled(false);
            // Comes after the disabling: a handler that calls update at once enables the box
            // again, and disabling it afterwards would undo that.
            onAction_(*action, checked);
        });
        layout->addWidget(check);
        widgets.parts.push_back(check);
    } else if (const auto* status = std::get_if<SettingsStatusRow>(&row)) {
        auto* dot = plainLabel("●", widgets.container);
        setTextColour(dot, dotColour(status->healthy, *this));
        auto* text = plainLabel(statusText(*status), widgets.container);
        layout->addWidget(dot);
        layout->addWidget(text);
        // updateRow relies on this order: the dot at 0, the text at 1.
        widgets.parts = {dot, text};
    } else if (const auto* buttons = std::get_if<SettingsButtonRow>(&row)) {
        for (std::size_t position = 0; position < buttons->buttons.size(); ++position) {
            auto* button = new QPushButton(QString::fromStdString(buttons->buttons[position].title), widgets.container);
            connect(button, &QPushButton::clicked, this, [this, actionAt, position] {
                // The position is captured by value, so the second button asks for buttons[1] of
                // the current row. A push button here has no state to report, hence false.
                if (const auto action = actionAt(position)) onAction_(*action, false);
            });
            layout->addWidget(button);
            widgets.parts.push_back(button);
        }
    }
    return widgets;
}

// Expects a row of the same kind as the one makeRow built at this index, which update establishes
// through sameShape. The casts below check nothing themselves.
void SettingsPageView::updateRow(std::size_t index, const SettingsRow& row) {
    auto& parts = rows_[index].parts;
    if (const auto* section = std::get_if<SettingsSectionTitle>(&row)) {
        setLabelText(static_cast<QLabel*>(parts[0]), section->text);
    } else if (const auto* note = std::get_if<SettingsNote>(&row)) {
        auto* label = static_cast<QLabel*>(parts[0]);
        setLabelText(label, note->text);
        // Set even when the text is unchanged, since the tone can change alone.
        setTextColour(label, toneColour(note->tone, *this));
    } else if (const auto* box = std::get_if<SettingsCheckBox>(&row)) {
        auto* check = static_cast<QCheckBox*>(parts[0]);
        if (check->text() != QString::fromStdString(box->title)) check->setText(QString::fromStdString(box->title));
        if (check->isChecked() != box->isOn) check->setChecked(box->isOn);
        // Ends the disabling done by the click handler, whether or not this row's own value
        // changed.
        check->setEnabled(true);
    } else if (const auto* status = std::get_if<SettingsStatusRow>(&row)) {
        setTextColour(parts[0], dotColour(status->healthy, *this));
        setLabelText(static_cast<QLabel*>(parts[1]), statusText(*status));
    } else if (const auto* buttons = std::get_if<SettingsButtonRow>(&row)) {
        for (std::size_t position = 0; position < buttons->buttons.size(); ++position) {
            // In range because sameShape has compared the button counts.
            auto* button = static_cast<QPushButton*>(parts[position]);
            const QString title = QString::fromStdString(buttons->buttons[position].title);
            if (button->text() != title) button->setText(title);
        }
    }
}

}  // namespace corvane
