/*
 * Draws the rules from the controller's current pane and sends what the user does back to that
 * controller. The constructor sets up one scrolled column, registers for pane changes and draws
 * once; after that each change clears the column and builds it anew, so no widget carries state
 * from one drawing to the next. The click, switch and double-click handlers update no widget
 * themselves: they call the controller, and a pane change it reports leads back to redraw. The
 * view shares ownership of the controller, while the handlers refer to it weakly.
 */
#include "CorvaneCore/settings/ui/WindowRulesSettingsView.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/WindowRuleTones.hpp"

namespace corvane {

namespace {

QLabel* rulesPlainLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // A QLabel guesses the format by default and would render a rule name such as "<b>x</b>" as
    // markup; plain text shows it as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Replaces only the WindowText role, the one a QLabel draws its text in. The tone is worked out
// from the widget's palette at this moment.
void rulesColour(QWidget* widget, WindowRuleTone tone) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, windowRuleToneColor(tone, widget->palette()));
    widget->setPalette(palette);
}

// A row that opens its rule on a double click.
class WindowRuleRowFrame final : public QFrame {
public:
    // The callback must not be empty: it is called without a check, and an empty std::function
    // throws.
    WindowRuleRowFrame(std::function<void()> onDoubleClick, QWidget* parent) : QFrame(parent), onDoubleClick_(std::move(onDoubleClick)) {}

protected:
    // Double clicks on the row's labels arrive here too, because a plain-text QLabel leaves mouse
    // events to its parent. The check box and the buttons handle their own.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QFrame::mouseDoubleClickEvent(event);
        onDoubleClick_();
    }

private:
    std::function<void()> onDoubleClick_;
};

}  // namespace

WindowRulesSettingsView::WindowRulesSettingsView(std::shared_ptr<WindowRulesSettingsController> controller, QWidget* parent)
    : QScrollArea(parent), controller_(std::move(controller)) {
    // The content follows the viewport's width. With the horizontal scroll bar off, this is what
    // makes the wrapped texts break at the visible edge.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(this);
    stack_ = new QVBoxLayout(content);
    stack_->setContentsMargins(24, 24, 24, 24);
    stack_->setSpacing(14);
    stack_->setAlignment(Qt::AlignTop);
    // Comes after the layout is installed, since QScrollArea needs the widget's layout in place by
    // then. The scroll area owns the content from here on.
    setWidget(content);
    // The callback holds a bare this, so it must not run once the view is gone. The registration
    // is a member declared after controller_, so it is destroyed while the view still holds the
    // controller.
    changeRegistration_ = controller_->onPaneChange.add([this] { redraw(); });
    redraw();
}

void WindowRulesSettingsView::redraw() {
    // takeAt gives up the layout item but leaves the widget alive, so both have to be disposed of.
    // The widget goes through deleteLater because this redraw may have been started by a signal
    // from that widget or one of its children, whose handler is still on the stack. Deleting the
    // box takes its rows along as children.
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    QWidget* content = widget();
    auto* title = new QLabel("Rules", content);
    QFont titleFont = title->font();
    titleFont.setPointSize(24);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack_->addWidget(title);
    auto* explanation =
        new QLabel("Keep specific windows out of tiling, or open them in a chosen WorkArea. To skip a whole app, use Excluded Apps.", content);
    explanation->setWordWrap(true);
    rulesColour(explanation, WindowRuleTone::secondary);
    stack_->addWidget(explanation);

    const auto& pane = controller_->pane();
    if (pane.warning) {
        auto* warning = rulesPlainLabel(*pane.warning, content);
        warning->setWordWrap(true);
        stack_->addWidget(warning);
    }
    // The handlers capture this weak pointer, so a widget still awaiting its deferred deletion
    // does not keep the controller alive; a click after the controller has gone does nothing.
    std::weak_ptr<WindowRulesSettingsController> weak = controller_;
    if (pane.showsReset) {
        auto* reset = new QPushButton("Reset Rules\u2026", content);
        connect(reset, &QPushButton::clicked, content, [weak] {
            if (const auto live = weak.lock()) live->confirmReset();
        });
        stack_->addWidget(reset, 0, Qt::AlignLeft);
    }

    auto* box = new QFrame(content);
    box->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (pane.rows.empty()) {
        auto* none = new QLabel("No rules yet.", box);
        none->setContentsMargins(12, 12, 12, 12);
        rulesColour(none, WindowRuleTone::secondary);
        rows->addWidget(none);
    }
    for (std::size_t index = 0; index < pane.rows.size(); ++index) {
        const auto& row = pane.rows[index];
        // Copied into each handler by value, so that a later click does not depend on the row this
        // pass reads.
        const std::string id = row.id.uuidString();
        // Lines go between rows only: three rows get two.
        if (index > 0) {
            auto* separator = new QFrame(box);
            separator->setFrameShape(QFrame::HLine);
            rows->addWidget(separator);
        }
        auto* frame = new WindowRuleRowFrame([weak, id] {
            if (const auto live = weak.lock()) live->editRule(id);
        }, box);
        // The frame and its check box carry the same object name, so a lookup by name has to give
        // the widget type as well.
        frame->setObjectName(QString::fromStdString(id));
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(12, 8, 10, 8);
        line->setSpacing(12);
        auto* toggle = new QCheckBox(frame);
        // Set before the signal is connected. The other way round, drawing an enabled rule would
        // emit toggled and call toggleRule without the user having done anything.
        toggle->setChecked(row.enabled);
        toggle->setToolTip(QString::fromStdString(row.switchToolTip()));
        toggle->setObjectName(QString::fromStdString(id));
        connect(toggle, &QCheckBox::toggled, frame, [weak, id](bool on) {
            if (const auto live = weak.lock()) live->toggleRule(id, on);
        });
        line->addWidget(toggle);
        auto* column = new QVBoxLayout();
        column->setSpacing(2);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        auto* name = rulesPlainLabel(row.name, frame);
        QFont nameFont = name->font();
        nameFont.setWeight(QFont::Medium);
        name->setFont(nameFont);
        rulesColour(name, row.nameTone());
        top->addWidget(name);
        auto* pill = rulesPlainLabel(row.pill.text, frame);
        const QColor pillColour = windowRuleToneColor(row.pill.tone, pill->palette());
        // The pill is a faint tint of its tone; the text, in that tone,
        // is darkened or lightened until it reads on the tint.
        QColor tint = pillColour;
        // 38 of 255 is about 15 percent. The contrast is worked out against the tint laid over the
        // window colour, since that blend is what lies behind the text. The style sheet below
        // repeats the 38, and the two must stay equal for the text colour to match the background
        // drawn.
        tint.setAlpha(38);
        const QColor text = readableTextColour(pillColour, colourOver(tint, pill->palette().color(QPalette::Window)), kDrawnTextContrast);
        pill->setStyleSheet(QString("QLabel { color: rgb(%1, %2, %3); background: rgba(%4, %5, %6, 38); border-radius: 8px; padding: 1px 7px; }")
                                .arg(text.red())
                                .arg(text.green())
                                .arg(text.blue())
                                .arg(pillColour.red())
                                .arg(pillColour.green())
                                .arg(pillColour.blue()));
        pill->setAccessibleName(QString::fromStdString(row.pill.text));
        top->addWidget(pill);
        top->addStretch(1);
        column->addLayout(top);
        auto* summary = rulesPlainLabel(row.summary, frame);
        summary->setToolTip(QString::fromStdString(row.summary));
        rulesColour(summary, row.summaryTone);
        column->addWidget(summary);
        // The stretch gives the text column the spare width, which keeps "Edit…" and "Remove" at
        // the right edge.
        line->addLayout(column, 1);
        auto* edit = new QPushButton("Edit\u2026", frame);
        connect(edit, &QPushButton::clicked, frame, [weak, id] {
            if (const auto live = weak.lock()) live->editRule(id);
        });
        line->addWidget(edit);
        auto* remove = new QPushButton("Remove", frame);
        connect(remove, &QPushButton::clicked, frame, [weak, id] {
            if (const auto live = weak.lock()) live->removeRule(id);
        });
        line->addWidget(remove);
        rows->addWidget(frame);
    }
    stack_->addWidget(box);

    auto* add = new QPushButton("Add Rule\u2026", content);
    connect(add, &QPushButton::clicked, content, [weak] {
        if (const auto live = weak.lock()) live->showEditor(std::nullopt, std::nullopt, std::nullopt);
    });
    stack_->addWidget(add, 0, Qt::AlignLeft);
}

}  // namespace corvane
