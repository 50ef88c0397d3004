#include "CorvaneCore/palette/ui/CommandPaletteView.hpp"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "CorvaneCore/overlays/ui/OverlayPainting.hpp"
#include "CorvaneCore/palette/CommandPaletteModel.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteDiagramView.hpp"
#include "CorvaneCore/palette/ui/CommandPalettePainting.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteRowView.hpp"
#include "CorvaneCore/palette/ui/CommandPaletteSymbols.hpp"
#include "CorvaneCore/palette/ui/WindowSearchMapView.hpp"
#include "CorvanePlatform/Screens.hpp"

namespace corvane {

namespace {

// A plain pane with a hairline border.
class CommandPaletteBorderedPane final : public QWidget {
public:
    OverlayColor border = CommandPaletteInk{}.separator();

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(overlayQColor(border), 0.5));
        painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }
};

// The window-count badge's rounded capsule.
class CommandPaletteCountCapsule final : public QWidget {
public:
    OverlayColor fill = CommandPaletteInk{}.quaternaryLabel();

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlayQColor(fill));
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

void paletteViewAssertMainThread() { Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread()); }

constexpr int kPaletteDiagramHeight = 144;

Rect scaledPaletteRect(const Rect& rect, double factor) {
    return Rect(rect.minX() * factor, rect.minY() * factor, rect.width() * factor, rect.height() * factor);
}

}  // namespace

CommandPaletteView::CommandPaletteView(const OverlayColor& accentColor, std::function<int()> maximumVisibleWindowResults, CommandPaletteViewWindow window,
                                       QWidget* parent)
    : QWidget(parent), accentColor_(accentColor), maximumVisibleWindowResults_(std::move(maximumVisibleWindowResults)), window_(std::move(window)) {
    build();
    applyInk();
}

void CommandPaletteView::setInk(const CommandPaletteInk& ink) {
    paletteViewAssertMainThread();
    if (ink == ink_) return;
    ink_ = ink;
    applyInk();
}

// The parts built once take the ink here. Rows take it when a render builds
// them: a change of appearance while the palette is open reaches them with
// the next render, which every key or selection change brings.
void CommandPaletteView::applyInk() {
    static_cast<CommandPaletteBorderedPane*>(header_)->border = ink_.separator();
    static_cast<CommandPaletteBorderedPane*>(context_)->border = ink_.separator();
    static_cast<CommandPaletteCountCapsule*>(windowCountBadge_)->fill = ink_.quaternaryLabel();
    searchIcon_->setPixmap(
        QPixmap::fromImage(commandPaletteSymbolImage("magnifyingglass", 20, overlayQColor(ink_.secondaryLabel()), devicePixelRatioF())));
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, overlayQColor(ink_.label()));
    fieldPalette.setColor(QPalette::PlaceholderText, overlayQColor(ink_.secondaryLabel()));
    searchField_->setPalette(fieldPalette);
    styleCommandPaletteLabel(*windowCountLabel_, commandPaletteFont(11, QFont::Medium), ink_.secondaryLabel());
    styleCommandPaletteLabel(*contextTitle_, commandPaletteFont(13, QFont::DemiBold), ink_.label());
    styleCommandPaletteLabel(*contextDescription_, commandPaletteFont(11.5), ink_.secondaryLabel());
    for (auto* header : rowSectionHeaders_) {
        if (header) styleSectionLabel(*header, ink_);
    }
    if (emptyStateLabel_) styleCommandPaletteLabel(*emptyStateLabel_, commandPaletteFont(13), ink_.secondaryLabel());
    styleCommandPaletteLabel(*noticeLabel_, commandPaletteFont(13), ink_.label());
    windowMap_->setInk(ink_);
    update();
}

void CommandPaletteView::build() {
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addWidget(buildHeader());
    noticeLabel_ = new QLabel;
    noticeLabel_->setTextFormat(Qt::PlainText);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setContentsMargins(16, 10, 16, 10);
    styleCommandPaletteLabel(*noticeLabel_, commandPaletteFont(13), ink_.label());
    noticeLabel_->hide();
    whole->addWidget(noticeLabel_);

    auto* body = new QWidget;
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    scrollView_ = new QScrollArea;
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollView_->verticalScrollBar()->setFixedWidth(5);
    scrollView_->viewport()->setAutoFillBackground(false);
    scrollView_->setFixedWidth(static_cast<int>(kCommandPaletteWidth));
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    stack_ = new QVBoxLayout(document);
    stack_->setContentsMargins(8, 8, 8, 8);
    stack_->setSpacing(0);
    stack_->setAlignment(Qt::AlignTop);
    scrollView_->setWidget(document);
    bodyLayout->addWidget(scrollView_);
    bodyLayout->addWidget(buildContext());
    bodyLayout->addStretch(1);
    whole->addWidget(body, 1);
}

QWidget* CommandPaletteView::buildHeader() {
    header_ = new CommandPaletteBorderedPane;
    auto* header = header_;
    header->setFixedHeight(static_cast<int>(kCommandPaletteHeaderHeight));

    searchIcon_ = new QLabel;
    searchIcon_->setFixedSize(20, 20);
    searchIcon_->setAccessibleName(QStringLiteral("Search"));

    searchField_ = new QLineEdit;
    searchField_->setFrame(false);
    searchField_->setFont(commandPaletteFont(18));
    searchField_->setMinimumWidth(220);
    QObject::connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const auto onQueryChanged = callbacks_.onQueryChanged;
        if (onQueryChanged) onQueryChanged(text.toStdString());
    });

    windowCountBadge_ = new CommandPaletteCountCapsule;
    windowCountLabel_ = new QLabel;
    windowCountLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* badgeLayout = new QHBoxLayout(windowCountBadge_);
    badgeLayout->setContentsMargins(10, 5, 10, 5);
    badgeLayout->addWidget(windowCountLabel_);
    windowCountBadge_->hide();

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 18, 0);
    row->setSpacing(8);
    row->addWidget(searchIcon_, 0, Qt::AlignVCenter);
    row->addWidget(searchField_, 1, Qt::AlignVCenter);
    row->addWidget(windowCountBadge_, 0, Qt::AlignVCenter);
    return header;
}

QWidget* CommandPaletteView::buildContext() {
    context_ = new CommandPaletteBorderedPane;
    context_->setFixedWidth(static_cast<int>(kCommandPaletteContextWidth));

    // The map lies exactly over the diagram; one of them shows at a time.
    auto* picture = new QWidget;
    picture->setFixedHeight(kPaletteDiagramHeight);
    auto* pictureLayout = new QGridLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    diagram_ = new CommandPaletteDiagramView;
    diagram_->setAccentColor(accentColor_);
    windowMap_ = new WindowSearchMapView;
    pictureLayout->addWidget(diagram_, 0, 0);
    pictureLayout->addWidget(windowMap_, 0, 0);

    contextTitle_ = new QLabel;
    contextDescription_ = new QLabel;
    // Styled first: the height it may take is measured in its own font.
    styleCommandPaletteLabel(*contextDescription_, commandPaletteFont(11.5), ink_.secondaryLabel());
    contextDescription_->setWordWrap(true);
    contextDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    contextDescription_->setMaximumHeight(5 * contextDescription_->fontMetrics().lineSpacing());

    auto* column = new QVBoxLayout(context_);
    column->setContentsMargins(16, 18, 16, 0);
    column->setSpacing(0);
    column->addWidget(picture);
    column->addSpacing(18);
    column->addWidget(contextTitle_);
    column->addSpacing(8);
    column->addWidget(contextDescription_);
    column->addStretch(1);
    context_->hide();
    return context_;
}

QWidget* CommandPaletteView::sectionLabel(const std::string& title, const CommandPaletteInk& ink) {
    auto* container = new QWidget;
    container->setFixedHeight(static_cast<int>(kCommandPaletteSectionHeaderHeight));
    auto* label = new QLabel(QString::fromStdString(title));
    label->setObjectName(QStringLiteral("sectionTitle"));
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(10, 0, 0, 7);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(label);
    styleSectionLabel(*container, ink);
    return container;
}

void CommandPaletteView::styleSectionLabel(QWidget& header, const CommandPaletteInk& ink) {
    if (auto* label = header.findChild<QLabel*>(QStringLiteral("sectionTitle"))) {
        styleCommandPaletteLabel(*label, commandPaletteFont(10.5, QFont::Medium), ink.secondaryLabel());
    }
}

void CommandPaletteView::setCallbacks(CommandPaletteViewCallbacks callbacks) {
    paletteViewAssertMainThread();
    callbacks_ = std::move(callbacks);
}

std::string CommandPaletteView::searchText() const { return searchField_->text().toStdString(); }

void CommandPaletteView::setSearchText(const std::string& text) {
    paletteViewAssertMainThread();
    // Only the user's edits are reported.
    searchField_->setText(QString::fromStdString(text));
}

void CommandPaletteView::makeSearchFieldFirstResponder() {
    paletteViewAssertMainThread();
    searchField_->setFocus(Qt::OtherFocusReason);
}

// The palette lays out in Qt's logical pixels, its window and the displays
// are in the display's pixels: the plan runs in the content's units, every
// length divided by the display's scale, which keeps its centring and its
// limits to the work area.
CommandPaletteRenderEnvironment CommandPaletteView::renderEnvironment() const {
    CommandPaletteRenderEnvironment environment;
    const double contentUnits = 1 / devicePixelRatioF();
    const std::optional<Rect> frame = window_.frame ? window_.frame() : std::nullopt;
    if (frame) environment.windowFrame = scaledPaletteRect(*frame, contentUnits);
    if (window_.screens) {
        const auto screen = commandPaletteWindowScreen(frame, window_.screens->screens(), window_.screens->mainScreen());
        if (screen) environment.visibleFrame = scaledPaletteRect(screen->visibleFrame, contentUnits);
    }
    environment.maximumVisibleWindowResults = maximumVisibleWindowResults_ ? maximumVisibleWindowResults_() : 0;
    environment.commandRowsHeight = commandRowsHeight_;
    return environment;
}

void CommandPaletteView::setNotice(const std::string& notice) {
    noticeLabel_->setText(QString::fromStdString(notice));
    noticeLabel_->setVisible(!notice.empty());
}

void CommandPaletteView::render(const CommandPaletteModel& model) {
    paletteViewAssertMainThread();
    const auto plan = commandPaletteRenderPlan(model, renderEnvironment());
    commandRowsHeight_ = plan.commandRowsHeight;
    // The list and the context pane share the panel's width. Whichever
    // shrinks changes first, so the two never ask for more than the panel
    // has: the layout would widen the window, and each later render centres
    // on the frame it finds.
    if (plan.showsContext) scrollView_->setFixedWidth(static_cast<int>(plan.resultsWidth));
    applyVisibility(plan);
    if (!plan.showsContext) scrollView_->setFixedWidth(static_cast<int>(plan.resultsWidth));
    windowMap_->configure(model, accentColor_, ink_);
    if (plan.windowFrame && window_.setFrame) window_.setFrame(scaledPaletteRect(*plan.windowFrame, devicePixelRatioF()));
    searchField_->setPlaceholderText(QString::fromStdString(plan.placeholder));

    clearRows();
    addRows(plan);
    if (plan.selectedRow) scrollToRowLater(*plan.selectedRow);

    diagram_->setAction(plan.diagramAction);
    diagram_->setLayout(plan.diagramLayout);
    diagram_->setAccentColor(accentColor_);
    contextTitle_->setText(QString::fromStdString(plan.contextTitle));
    contextDescription_->setText(QString::fromStdString(plan.contextDescription));
}

void CommandPaletteView::applyVisibility(const CommandPaletteRenderPlan& plan) {
    windowCountBadge_->setVisible(plan.showsWindowCountBadge);
    windowCountLabel_->setText(QString::fromStdString(plan.windowCountText));
    windowCountLabel_->setAccessibleName(QString::fromStdString(plan.windowCountAccessibilityLabel));
    searchField_->setVisible(plan.showsSearchField);
    context_->setVisible(plan.showsContext);
    diagram_->setVisible(plan.showsDiagram);
    windowMap_->setVisible(plan.showsWindowMap);
}

void CommandPaletteView::clearRows() {
    // A row may be inside its own click handler: it goes on the next turn.
    while (auto* item = stack_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rowViews_.clear();
    rowSectionHeaders_.clear();
    emptyStateLabel_ = nullptr;
}

void CommandPaletteView::addRows(const CommandPaletteRenderPlan& plan) {
    for (std::size_t index = 0; index < plan.rows.size(); ++index) {
        const auto& row = plan.rows[index];
        QWidget* header = row.sectionHeader ? sectionLabel(*row.sectionHeader, ink_) : nullptr;
        if (header) stack_->addWidget(header);
        QPointer<CommandPaletteView> self(this);
        auto* view = new CommandPaletteRowView(row.descriptor, row.layout, accentColor_, ink_, row.isSelected, [self, index] {
            if (self) self->rowClicked(static_cast<int>(index));
        });
        stack_->addWidget(view);
        rowViews_.push_back(view);
        rowSectionHeaders_.push_back(header);
    }
    if (plan.emptyStateText) {
        emptyStateLabel_ = new QLabel(QString::fromStdString(*plan.emptyStateText));
        styleCommandPaletteLabel(*emptyStateLabel_, commandPaletteFont(13), ink_.secondaryLabel());
        stack_->addWidget(emptyStateLabel_);
    }
}

void CommandPaletteView::rowClicked(int index) {
    const auto callbacks = callbacks_;
    QPointer<CommandPaletteView> self(this);
    if (callbacks.onSelect) callbacks.onSelect(index);
    if (self && callbacks.onRun) callbacks.onRun(index);
}

void CommandPaletteView::scrollToRowLater(std::size_t index) {
    QPointer<CommandPaletteView> self(this);
    QPointer<QWidget> row(rowViews_[index]);
    QPointer<QWidget> header(rowSectionHeaders_[index]);
    QTimer::singleShot(0, this, [self, row, header] {
        if (!self || !row || !self->scrollView_->widget()) return;
        // The list was rebuilt on this turn; place its rows before measuring.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        self->scrollView_->widget()->layout()->activate();
        QRect shown = row->geometry();
        if (header) shown = shown.united(header->geometry());
        auto* bar = self->scrollView_->verticalScrollBar();
        const int visibleHeight = self->scrollView_->viewport()->height();
        if (shown.top() < bar->value()) {
            bar->setValue(shown.top());
        } else if (shown.bottom() + 1 > bar->value() + visibleHeight) {
            bar->setValue(shown.bottom() + 1 - visibleHeight);
        }
    });
}

}  // namespace corvane
