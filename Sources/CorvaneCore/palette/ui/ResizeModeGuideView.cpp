/*
 * Builds the guide's child widgets once, in the constructor, and afterwards changes just their
 * texts, tool tips, enabled states, colours and places. State comes in through configure,
 * setDimensionsText and showHint; clicks go out through callbacks_. A merge click also goes
 * through mergeTargets_, which configure fills, so merging does nothing until a target has been
 * given. Layout frames have y upward and are flipped against the current height, so a resize lays
 * everything out again.
 */
#include "CorvaneCore/palette/ui/ResizeModeGuideView.hpp"

#include <QIcon>

#include "CorvaneCore/palette/ResizeModeGeometry.hpp"

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteMaterialView.hpp"
#include "CorvaneCore/palette/ui/QtCommandPalettePanelFactory.hpp"

namespace corvane {

namespace {

// The parent owns the label. Plain text keeps a title that contains markup characters from being
// rendered as rich text.
QLabel* makeLabel(QWidget* parent, const QString& text, int pointSize, bool semibold) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// Edits a copy of the widget's palette, so the roles not named here keep their colours.
void setColour(QWidget& widget, QPalette::ColorRole role, const OverlayColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(role, overlayQColor(colour));
    widget.setPalette(palette);
}

QPushButton* makeSmallButton(QWidget* parent, const char* title, const QString& accessibleName) {
    auto* button = new QPushButton(QString::fromUtf8(title), parent);
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    button->setAccessibleName(accessibleName);
    return button;
}

}  // namespace

// The accent colour is accepted but not used; the colours set here come from the material's ink.
ResizeModeGuideView::ResizeModeGuideView(const OverlayColor&, QWidget* parent)
    : QWidget(parent),
      background_(new CommandPaletteMaterialView(qtCommandPaletteAppearance, this)),
      title_(makeLabel(this, QString::fromUtf8(ResizeModeGuideContent::kInitialTitle), 13, true)),
      dimensions_(makeLabel(this, QString(), 11, false)),
      hint_(makeLabel(this, QString::fromUtf8(ResizeModeGuideContent::kPreviewHint), 11, false)),
      separator_(new QWidget(this)),
      done_(new QPushButton(QStringLiteral("Done"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      splitLabel_(makeLabel(this, QStringLiteral("Split"), 12, true)),
      mergeLabel_(makeLabel(this, QStringLiteral("Merge"), 12, true)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    background_->lower();
    dimensions_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hint_->setToolTip(QString::fromUtf8(ResizeModeGuideContent::kHintToolTip));
    // A plain QWidget paints no background of its own by default; with this set it fills itself
    // with the Window role, which applyInk colours.
    separator_->setAutoFillBackground(true);
    // The handler covers later appearance changes, the direct call below the first colours.
    background_->setAppearanceChangeHandler([this] { applyInk(); });
    applyInk();

    remove_->setIcon(QIcon::fromTheme(QStringLiteral("user-trash")));
    done_->setDefault(true);
    // Shortcuts are set after the button has its text, because QAbstractButton::setText replaces
    // the shortcut with the text's mnemonic, or clears it.
    done_->setShortcut(QKeySequence(Qt::Key_Return));
    done_->setAccessibleName(QStringLiteral("Apply layout edits"));
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_->setAccessibleName(QStringLiteral("Cancel layout edits"));
    // The callback is looked up at the click, so setCallbacks may come after construction or
    // replace earlier ones; an empty callback makes the click do nothing.
    connect(done_, &QPushButton::clicked, this, [this] {
        if (callbacks_.onConfirm) callbacks_.onConfirm();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (callbacks_.onCancel) callbacks_.onCancel();
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (callbacks_.onEdit) callbacks_.onEdit(WorkAreaEditAction::remove());
    });

    // The index ties a direction to its slot in splitButtons_, mergeButtons_ and mergeTargets_.
    // Those arrays hold four entries and layOut dereferences all four buttons, so kDirections
    // needs exactly four.
    for (std::size_t index = 0; index < ResizeModeGuideContent::kDirections.size(); ++index) {
        const auto& entry = ResizeModeGuideContent::kDirections[index];
        splitButtons_[index] = makeSmallButton(this, entry.title, QStringLiteral("Split ") + QString::fromUtf8(entry.word));
        splitButtons_[index]->setToolTip(QString::fromUtf8(ResizeModeGuideContent::kSplitToolTip));
        connect(splitButtons_[index], &QPushButton::clicked, this, [this, direction = entry.direction] {
            if (callbacks_.onEdit) callbacks_.onEdit(WorkAreaEditAction::split(direction));
        });
    }
    for (std::size_t index = 0; index < ResizeModeGuideContent::kDirections.size(); ++index) {
        const auto& entry = ResizeModeGuideContent::kDirections[index];
        mergeButtons_[index] = makeSmallButton(this, entry.title, QStringLiteral("Merge ") + QString::fromUtf8(entry.word));
        // Captures the index rather than a target, since configure can change the target after
        // this connection is made.
        connect(mergeButtons_[index], &QPushButton::clicked, this, [this, index] { mergeDirection(index); });
    }
    resize(static_cast<int>(ResizeModeGeometry::kGuideSize.width), static_cast<int>(ResizeModeGeometry::kGuideSize.height));
    // A hidden widget hears of its size only when shown: laid out now too.
    layOut();
}

void ResizeModeGuideView::applyInk() {
    const CommandPaletteInk ink = background_->ink();
    for (QLabel* label : {title_, splitLabel_, mergeLabel_}) setColour(*label, QPalette::WindowText, ink.label());
    for (QLabel* label : {dimensions_, hint_}) setColour(*label, QPalette::WindowText, ink.secondaryLabel());
    setColour(*separator_, QPalette::Window, ink.separator());
}

// Uses the target stored by the latest configure, not one fixed when the button was made.
void ResizeModeGuideView::mergeDirection(std::size_t index) {
    // A disabled direction has no target and does nothing.
    if (!mergeTargets_[index] || !callbacks_.onEdit) return;
    callbacks_.onEdit(WorkAreaEditAction::merge(*mergeTargets_[index]));
}

// Replaces the state of the split, merge and remove buttons as a whole and puts the standard hint
// back, which ends a message shown by showHint. The dimensions text is left alone; it has its own
// setter.
void ResizeModeGuideView::configure(const ResizeModeGuideContent& content) {
    title_->setText(QString::fromStdString(content.title));
    for (std::size_t index = 0; index < content.merge.size(); ++index) {
        const auto& merge = content.merge[index];
        // Target and enabled state are stored together, so a click acts on the same content the
        // button is showing.
        mergeTargets_[index] = merge.target;
        mergeButtons_[index]->setEnabled(merge.isEnabled);
        mergeButtons_[index]->setToolTip(QString::fromStdString(merge.toolTip));
        splitButtons_[index]->setEnabled(content.splitEnabled[index]);
    }
    remove_->setEnabled(content.removeEnabled);
    remove_->setToolTip(QString::fromStdString(content.removeToolTip));
    hint_->setText(QString::fromUtf8(ResizeModeGuideContent::kPreviewHint));
}

void ResizeModeGuideView::setDimensionsText(const std::string& text) { dimensions_->setText(QString::fromStdString(text)); }

// The label has a fixed frame that can cut a long message, so the tool tip carries the full text
// too. The message stays until the next configure or showHint.
void ResizeModeGuideView::showHint(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    hint_->setText(shown);
    hint_->setToolTip(shown);
}

// Turns a frame measured from the bottom edge into Qt's, measured from the top: in a guide 100
// high, a frame from y 10 to 30 gets its top at 100 - 30 = 70 and ends at 90, still 10 above the
// bottom. The casts drop fractions. The result depends on height(), so it holds just for the
// current size.
void ResizeModeGuideView::place(QWidget& widget, const Rect& frame) const {
    widget.setGeometry(static_cast<int>(frame.minX()), static_cast<int>(height() - frame.maxY()), static_cast<int>(frame.width()),
                       static_cast<int>(frame.height()));
}

void ResizeModeGuideView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

// Needs the split and merge buttons to exist, which is why the constructor calls it after both
// loops. The background covers the whole widget and so needs no flip.
void ResizeModeGuideView::layOut() {
    using Layout = ResizeModeGuideContent::Layout;
    background_->setGeometry(rect());
    place(*title_, Layout::kTitle);
    place(*dimensions_, Layout::kDimensions);
    place(*hint_, Layout::kHint);
    place(*splitLabel_, Layout::kSplitLabel);
    place(*mergeLabel_, Layout::kMergeLabel);
    place(*separator_, Layout::kSeparator);
    place(*remove_, Layout::kRemove);
    place(*cancel_, Layout::kCancel);
    place(*done_, Layout::kDone);
    for (int index = 0; index < 4; ++index) {
        place(*splitButtons_[static_cast<std::size_t>(index)], Layout::splitButton(index));
        place(*mergeButtons_[static_cast<std::size_t>(index)], Layout::mergeButton(index));
    }
}

}  // namespace corvane
