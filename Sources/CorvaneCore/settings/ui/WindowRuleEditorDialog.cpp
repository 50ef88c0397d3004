/*
 * Edits one window rule in a form that writes each change to the controller's editor state and
 * then redraws itself from that state. The host opens, raises and closes the dialog; opening runs
 * rebuild, which fills the parts set once and then calls refresh, while later changes run refresh
 * alone. refreshing_ keeps the signals raised by a redraw from being written back as edits. The
 * dialog holds the controller weakly, and its edits and redraws do nothing once the controller or
 * its editor has gone.
 */
#include "CorvaneCore/settings/ui/WindowRuleEditorDialog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "CorvaneCore/settings/LayoutPreviewState.hpp"
#include "CorvaneCore/settings/WindowRulesSettingsController.hpp"
#include "CorvaneCore/settings/ui/LayoutPreviewView.hpp"
#include "CorvaneCore/settings/ui/WindowRuleEditorDialogHost.hpp"
#include "CorvaneCore/shell/ui/QtAlertSheetHost.hpp"
#include "CorvaneCore/settings/ui/WindowRuleTones.hpp"
#include "CorvaneCore/settings/ui/WindowRulesSettingsView.hpp"

namespace corvane {

namespace {

// Qt menus take a single "&" as the mark of a shortcut letter, so "R&D" is passed as "R&&D" to be
// shown as "R&D".
QString editorMenuText(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }

// The tone is worked out from a fresh palette, not from the label's own, whose WindowText earlier
// calls have already replaced.
void editorTone(QLabel* label, WindowRuleTone tone) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, windowRuleToneColor(tone, QPalette()));
    label->setPalette(palette);
}

// Holds at most one current dialog and serves as the sheet host for alerts raised while editing,
// which attach to that dialog.
class WindowRuleEditorDialogHost final : public WindowRuleEditorHost, public QtAlertSheetHost {
public:
    explicit WindowRuleEditorDialogHost(std::weak_ptr<WindowRulesSettingsController> controller) : controller_(std::move(controller)) {}
    ~WindowRuleEditorDialogHost() override { delete dialog_.data(); }

    void showEditor() override {
        // A dialog still open is replaced, not reused, so each editor starts with new widgets.
        // Deleting a null pointer does nothing.
        delete dialog_.data();
        dialog_ = new WindowRuleEditorDialog(controller_);
        // While the Rules page shows this controller's pane, the editor is
        // modal on that window; otherwise it is a window of its own.
        if (QWidget* settings = visiblePaneWindow()) {
            // The flags are passed again because setParent with a parent alone clears the window
            // flags, which would embed the dialog in the settings window as a plain child.
            dialog_->setParent(settings, dialog_->windowFlags());
            dialog_->setWindowModality(Qt::WindowModal);
        }
        // Filled before it is shown, so it opens with its texts, focus and size already set.
        dialog_->rebuild();
        dialog_->show();
        dialog_->raise();
        dialog_->activateWindow();
    }
    void frontEditor() override {
        if (!dialog_) return;
        dialog_->raise();
        dialog_->activateWindow();
    }
    // Can run while one of the dialog's own click handlers is still on the stack, hence the
    // delayed deletion. The pointer is cleared at once, so later calls to front, refresh or close
    // the editor find no dialog.
    void closeEditor() override {
        if (!dialog_) return;
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    void editorChanged() override {
        if (dialog_) dialog_->refresh();
    }
    AlertSheetHost* editorSheetHost() override { return this; }
    QWidget* alertSheetWidget() override { return dialog_.data(); }

private:
    // Returns the visible top-level window that holds a visible pane of this very controller; a
    // pane that belongs to another controller does not count. Null means the editor gets no
    // parent.
    QWidget* visiblePaneWindow() const {
        const auto controller = controller_.lock();
        if (!controller || !controller->hasPane()) return nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            // The pane declares no meta-object of its own, so findChildren of
            // its type would hand back every scroll area: cast each widget.
            for (QWidget* child : top->findChildren<QWidget*>()) {
                auto* pane = dynamic_cast<WindowRulesSettingsView*>(child);
                if (pane != nullptr && pane->isVisible() && pane->controller() == controller) return top;
            }
        }
        return nullptr;
    }

    std::weak_ptr<WindowRulesSettingsController> controller_;
    // Guarded: a parent window may delete the dialog first.
    QPointer<WindowRuleEditorDialog> dialog_;
};

}  // namespace

std::shared_ptr<WindowRuleEditorHost> makeWindowRuleEditorDialogHost(const std::shared_ptr<WindowRulesSettingsController>& controller) {
    return std::make_shared<WindowRuleEditorDialogHost>(controller);
}

// The window hints leave a title bar without a close button. Escape and the Cancel button both end
// in reject.
WindowRuleEditorDialog::WindowRuleEditorDialog(std::weak_ptr<WindowRulesSettingsController> controller)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), controller_(std::move(controller)) {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const auto label = [this](const char* text) {
        auto* made = new QLabel(text, this);
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return made;
    };
    // The path for changes made in the form's fields and picker: apply the change to the editor
    // state, then redraw everything that may depend on it. The connections below hold copies of
    // this lambda, since the local one ends with the constructor.
    const auto edit = [this](const std::function<void(WindowRuleEditorState&)>& change) {
        // refresh sets combo boxes and the check box, whose signals come back here. Without this
        // test a redraw would write to the state and start another redraw inside itself.
        if (refreshing_) return;
        const auto live = controller_.lock();
        if (!live || !live->editor()) return;
        change(*live->editor());
        refresh();
    };
    name_ = new QLineEdit(this);
    // textEdited is raised by typing and not by setText, so filling the field in rebuild is not
    // taken for an edit.
    connect(name_, &QLineEdit::textEdited, this, [edit](const QString& text) { edit([&](auto& e) { e.setName(text.toStdString()); }); });
    grid->addWidget(label("Name"), 0, 0);
    grid->addWidget(name_, 0, 1);

    windowMenu_ = new QToolButton(this);
    windowMenu_->setPopupMode(QToolButton::InstantPopup);
    windowMenu_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    windowMenu_->setMenu(new QMenu(windowMenu_));
    grid->addWidget(label("Window"), 1, 0);
    grid->addWidget(windowMenu_, 1, 1, Qt::AlignLeft);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(12);
    match_ = new QComboBox(this);
    // The row number is the match index passed to setMatchIndex and matchExplanation, so the items
    // must stay in the order of kMatchTitles.
    for (int index = 0; index < 4; ++index) {
        match_->addItem(WindowRuleEditorState::kMatchTitles[index]);
        match_->setItemData(index, WindowRuleEditorState::matchExplanation(index), Qt::ToolTipRole);
    }
    // Connected after the items are added: the first item put into an empty combo box becomes
    // current and raises this signal, which could run refresh while later widgets are still null.
    connect(match_, &QComboBox::currentIndexChanged, this, [edit](int index) { edit([&](auto& e) { e.setMatchIndex(index); }); });
    matchCase_ = new QCheckBox("Match case", this);
    matchCase_->setToolTip("When on, \u201CSettings\u201D doesn\u2019t match \u201Csettings\u201D.");
    connect(matchCase_, &QCheckBox::toggled, this, [edit](bool on) { edit([&](auto& e) { e.setMatchCase(on); }); });
    help_ = new QToolButton(this);
    help_->setText("?");
    help_->setToolTip("How title matching works");
    helpPopup_ = new QFrame(this, Qt::Popup);
    auto* helpLayout = new QVBoxLayout(helpPopup_);
    helpLayout->setContentsMargins(12, 10, 12, 10);
    auto* helpText = new QLabel(helpPopup_);
    helpText->setWordWrap(true);
    // A fixed width gives the wrapped text a definite height for adjustSize. At 7 pixels for an
    // average character it is 252 pixels.
    helpText->setFixedWidth(36 * helpText->fontMetrics().averageCharWidth());
    helpLayout->addWidget(helpText);
    connect(help_, &QToolButton::clicked, this, [this, helpText] {
        if (helpPopup_->isVisible()) {
            helpPopup_->hide();
            return;
        }
        // The text is set at each click, so it explains the match mode chosen now. The popup is
        // sized after its text changes, then placed in screen coordinates with its corner at the
        // button's lower left.
        helpText->setText(WindowRuleEditorState::matchExplanation(match_->currentIndex()));
        helpPopup_->adjustSize();
        helpPopup_->move(help_->mapToGlobal(QPoint(0, help_->height())));
        helpPopup_->show();
    });
    titleRow->addWidget(match_);
    titleRow->addWidget(matchCase_);
    titleRow->addWidget(help_);
    titleRow->addStretch(1);
    grid->addWidget(label("Title"), 2, 0);
    grid->addLayout(titleRow, 2, 1);
    title_ = new QLineEdit(this);
    connect(title_, &QLineEdit::textEdited, this, [edit](const QString& text) { edit([&](auto& e) { e.setTitle(text.toStdString()); }); });
    grid->addWidget(title_, 3, 1);
    preview_ = new QLabel(this);
    preview_->setTextFormat(Qt::PlainText);
    preview_->setWordWrap(true);
    preview_->setFixedWidth(400);
    grid->addWidget(preview_, 4, 1);

    action_ = new QComboBox(this);
    for (const char* title : WindowRuleEditorState::kActionTitles) action_->addItem(title);
    connect(action_, &QComboBox::currentIndexChanged, this, [edit](int index) { edit([&](auto& e) { e.setActionIndex(index); }); });
    grid->addWidget(label("Action"), 5, 0);
    grid->addWidget(action_, 5, 1, Qt::AlignLeft);
    scopeLabel_ = label("Desktops");
    scope_ = new QComboBox(this);
    // activated is raised by the user's choice and not by code. refresh empties and refills this
    // list, which changes the current index several times without a choice having been made. The
    // layer list below works the same way.
    connect(scope_, &QComboBox::activated, this, [edit](int index) { edit([&](auto& e) { e.chooseScope(static_cast<std::size_t>(index)); }); });
    grid->addWidget(scopeLabel_, 6, 0);
    grid->addWidget(scope_, 6, 1, Qt::AlignLeft);
    layerLabel_ = label("Layer");
    layer_ = new QComboBox(this);
    layer_->setAccessibleName("Layer");
    connect(layer_, &QComboBox::activated, this, [edit](int index) { edit([&](auto& e) { e.chooseLayer(static_cast<std::size_t>(index)); }); });
    grid->addWidget(layerLabel_, 7, 0);
    grid->addWidget(layer_, 7, 1, Qt::AlignLeft);
    workAreaLabel_ = label("WorkArea");
    pickerState_ = std::make_unique<LayoutPreviewState>();
    pickerState_->isEditable = false;
    picker_ = new LayoutPreviewView(*pickerState_, this);
    picker_->setFixedHeight(110);
    picker_->setAccessibleName("WorkArea");
    // A choice in the picker takes the same path as the fields. Should setting the selection in
    // refresh call this, refreshing_ drops it.
    pickerState_->onSelectionChanged = [edit](std::optional<std::int64_t> id) { edit([&](auto& e) { e.chooseWorkArea(id); }); };
    grid->addWidget(workAreaLabel_, 8, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(picker_, 8, 1);
    notice_ = new QLabel(this);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setMinimumWidth(400);
    grid->addWidget(notice_, 9, 1);
    grid->setColumnMinimumWidth(1, 400);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    save_ = new QPushButton(this);
    save_->setDefault(true);
    // The controller may close the editor during saveEditor. The host's delayed deletion keeps
    // this dialog alive for the refresh that follows, which returns early if no editor is left. If
    // the editor stays, refresh shows its new notice and button state.
    connect(save_, &QPushButton::clicked, this, [this] {
        if (const auto live = controller_.lock()) live->saveEditor();
        refresh();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSpacing(20);
    outer->addLayout(grid);
    outer->addLayout(buttons);
}

// The picker draws from the state, so it goes first.
WindowRuleEditorDialog::~WindowRuleEditorDialog() { delete picker_; }

// Does not call QDialog::reject, so the dialog does not hide itself. The controller is asked to
// end the editing, and the window goes when the host's closeEditor runs.
void WindowRuleEditorDialog::reject() {
    if (const auto live = controller_.lock()) live->closeEditor();
}

// Sets what refresh leaves alone: the window title, the save button's text and the name. As
// refresh never writes the name's text, typing in that field does not move its cursor.
void WindowRuleEditorDialog::rebuild() {
    const auto live = controller_.lock();
    if (!live || !live->editor()) return;
    const auto& editor = *live->editor();
    setWindowTitle(QString::fromStdString(editor.windowTitle()));
    save_->setText(QString::fromStdString(editor.saveTitle()));
    refreshing_ = true;
    name_->setText(QString::fromStdString(editor.name()));
    refreshing_ = false;
    refresh();
    if (editor.focusesWindowMenu()) windowMenu_->setFocus();
    else name_->setFocus();
}

// Copies the whole editor state into the widgets. It can run after each keystroke, so it must not
// disturb the field being typed in.
void WindowRuleEditorDialog::refresh() {
    const auto live = controller_.lock();
    if (!live || !live->editor()) return;
    const auto& editor = *live->editor();
    refreshing_ = true;
    name_->setPlaceholderText(QString::fromStdString(editor.namePlaceholder()));
    // setText moves the cursor to the end. After a keystroke the field and the state normally hold
    // the same text, such as "Sett" in both, so the field is left alone and editing in the middle
    // of a title works.
    if (title_->text().toStdString() != editor.title()) title_->setText(QString::fromStdString(editor.title()));
    title_->setPlaceholderText(QString::fromStdString(editor.titlePlaceholder()));
    match_->setCurrentIndex(editor.matchIndex());
    matchCase_->setChecked(editor.matchCase());
    action_->setCurrentIndex(editor.actionIndex());

    QMenu* menu = windowMenu_->menu();
    // The menu is rebuilt on each refresh, so the seed indexes its actions carry come from the
    // latest item list.
    menu->clear();
    std::weak_ptr<WindowRulesSettingsController> weak = controller_;
    for (const auto& item : editor.windowMenuItems()) {
        using Kind = WindowRuleSeedPresentation::MenuItem::Kind;
        switch (item.kind) {
            // The label item is not a menu entry: it becomes the text on the button itself.
            case Kind::label: windowMenu_->setText(editorMenuText(item.title)); break;
            case Kind::disabled: menu->addAction(editorMenuText(item.title))->setEnabled(false); break;
            case Kind::separator: menu->addSeparator(); break;
            case Kind::header: menu->addSection(editorMenuText(item.title)); break;
            case Kind::window: {
                auto* action = menu->addAction("    " + editorMenuText(item.title));
                // Copied by value for the handler, which runs after this loop and its item are
                // gone.
                const auto index = item.seedIndex;
                connect(action, &QAction::triggered, this, [this, weak, index] {
                    const auto owner = weak.lock();
                    if (!owner || !owner->editor()) return;
                    owner->editor()->chooseWindow(index);
                    refresh();
                });
                break;
            }
        }
    }

    scopeLabel_->setText(QString::fromStdString(editor.scopeLabel()));
    // The first item added becomes current, so the selection is set after the list is filled: with
    // three items and scope 2 the index goes to 0, then to 2. Without a selected scope the first
    // item stays shown.
    scope_->clear();
    for (const auto& item : editor.scopeItems()) scope_->addItem(QString::fromStdString(item.title));
    if (editor.selectedScope()) scope_->setCurrentIndex(static_cast<int>(*editor.selectedScope()));
    layer_->clear();
    for (const auto& item : editor.layerItems()) layer_->addItem(QString::fromStdString(item.title));
    if (editor.selectedLayer()) layer_->setCurrentIndex(static_cast<int>(*editor.selectedLayer()));
    // The label and its control are hidden together, so that the grid row closes up with no
    // caption left behind.
    layerLabel_->setVisible(editor.showsLayerRow());
    layer_->setVisible(editor.showsLayerRow());
    workAreaLabel_->setVisible(editor.showsWorkAreaRow());
    picker_->setVisible(editor.showsWorkAreaRow());
    // The picker is given its message, areas and selection through the shared state, then asked to
    // repaint.
    LayoutPreviewState& picker = *pickerState_;
    picker.message = editor.pickerMessage();
    picker.setWorkAreas(editor.pickerWorkAreas());
    picker.setSelectedWorkAreaID(editor.pickerSelection());
    picker_->update();

    preview_->setText(QString::fromStdString(editor.preview().text));
    editorTone(preview_, editor.preview().tone);
    notice_->setText(QString::fromStdString(editor.notice().text));
    editorTone(notice_, editor.notice().tone);
    notice_->setVisible(editor.showsNotice());
    // Stays disabled while a save is running, even if the rule is complete, so a second click
    // cannot start another.
    save_->setEnabled(editor.saveEnabled() && !live->isSaving());
    // Lowered only after the last control is set; any signal raised above this line is ignored by
    // edit.
    refreshing_ = false;
    // The window is resized only when the editor reports a new layout revision, not on each
    // keystroke. The shown revision starts at -1, so a first revision of 0 resizes it; while the
    // revision stays 0, later refreshes keep the size the user gave it.
    if (shownLayoutRevision_ != editor.layoutRevision()) {
        shownLayoutRevision_ = editor.layoutRevision();
        adjustSize();
    }
}

}  // namespace corvane
