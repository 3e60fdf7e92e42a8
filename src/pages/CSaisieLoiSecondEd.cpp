/*
 * Runs a modal dialog that edits a working copy of one law list, m_Laws, and compares it with the
 * list in the context block to decide on saving. Prepare() loads the copy, the first show builds
 * the tabs, pages and rows, and the commands then change m_Laws first and the tree widget after
 * it. Tree row i shows law i, and m_nSelected is the law that the type list and both pages refer
 * to. Row selections arrive through the list's signal in OnItemSelected(). OK, Save and CopyBack()
 * write to the block, while Cancel leaves it as last saved.
 */
#include "pages/CSaisieLoiSecondEd.h"

#include "controls/CxSkinButton.h"
#include "controls/EnTabCtrl.h"
#include "controls/gxListCtrl.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "pages/CSL2Parameters.h"
#include "pages/CSL2Theory.h"
#include "pages/LawParameterTexts.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/PlainGroupBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <memory>

namespace {

constexpr const char* kListFull =
    "The law list is full. Please delete an existing law before adding a new one.";

QPushButton* button(QWidget& dlg, const controls::DialogUnits& du, const char* text, int id,
                    int left, int top) {
    auto* b = new QPushButton(QString::fromLatin1(text), &dlg);
    controls::setCtrlId(*b, id);
    du.place(*b, left, top, 50, 14);
    // Dialog buttons are auto-default otherwise, and Enter would press whichever one has the focus
    // instead of OK.
    b->setAutoDefault(false);
    return b;
}

const char* editorTitle(LawListKind kind) {
    switch (kind) {
    case LawListKind::Volumes: return "Flowmill V2 - Data Volume to send";
    case LawListKind::Delays: return "Flowmill V2 - Inter Packet Delay";
    case LawListKind::StartTimes: break;
    }
    return "Flowmill V2 - Starting Time of the Connections";
}

}  // namespace

// The start-time list is only an initial value for m_Laws; Prepare() replaces it with the list the
// caller asked for. The two pages are not created here but on the first show.
CSaisieLoiSecondEd::CSaisieLoiSecondEd(ContextBlock& block)
    : QDialog(nullptr), m_Block(block), m_Laws(LawListKind::StartTimes, block.startTimeLaws) {
    setObjectName(QStringLiteral("198"));
    setFont(controls::dialogFont());
    setWindowTitle(QStringLiteral("Flowmill V2 - Edit Laws"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setModal(true);
    // The units are derived from the dialog's font, so setFont() has to come before this line.
    const controls::DialogUnits du(font());
    setFixedSize(du.x(310), du.y(384));

    // The frames come first so every control lies over them; they are siblings, not parents, so
    // greying a frame greys nothing else.
    m_ListGroup = new controls::PlainGroupBox(QString(), this);
    controls::setCtrlId(*m_ListGroup, kIdListGroup);
    du.place(*m_ListGroup, 7, 4, 296, 100);
    m_LawGroup = new controls::PlainGroupBox(QStringLiteral("Select a law and define its parameters"), this);
    controls::setCtrlId(*m_LawGroup, kIdLawGroup);
    du.place(*m_LawGroup, 7, 108, 296, 250);

    m_List = new gxListCtrl(this);
    controls::setCtrlId(*m_List, kIdList);
    du.place(*m_List, 14, 14, 282, 64);
    m_List->setHeaderHidden(false);
    m_List->setColumnCount(3);
    m_List->setHeaderLabels({QStringLiteral("Law Name"), QStringLiteral("Law Type"), QStringLiteral("Range")});
    m_List->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    m_List->header()->setStretchLastSection(false);
    m_List->header()->setSectionsMovable(false);
    m_List->setColumnWidth(0, 160);
    m_List->setColumnWidth(1, 90);
    m_List->setColumnWidth(2, 150);
    // Mouse events of an item view go to its viewport, so the filter that drives row dragging is
    // installed there and not on the list itself.
    m_List->viewport()->installEventFilter(this);

    m_BtnNew = button(*this, du, "New Law", kIdNew, 14, 83);
    m_BtnRename = button(*this, du, "Rename", kIdRename, 68, 83);
    m_BtnCopy = button(*this, du, "Copy", kIdCopy, 122, 83);
    m_BtnDelete = button(*this, du, "Delete", kIdDelete, 176, 83);
    m_BtnSave = new CxSkinButton(this);
    m_BtnSave->setText(QStringLiteral("Save"));
    controls::setCtrlId(*m_BtnSave, kIdSave);
    du.place(*m_BtnSave, 246, 83, 50, 14);

    m_TypeLabel = new QLabel(QStringLiteral("Select a type of law:"), this);
    controls::setCtrlId(*m_TypeLabel, kIdTypeLabel);
    du.place(*m_TypeLabel, 14, 122, 72, 8);
    m_TypeList = new QComboBox(this);
    controls::setCtrlId(*m_TypeList, kIdTypeList);
    du.place(*m_TypeList, 88, 120, 100, 12);

    m_Tab = new CEnTabCtrl(this);
    controls::setCtrlId(*m_Tab, kIdTabs);

    m_BtnOk = button(*this, du, "&OK", kIdOk, 147, 364);
    m_BtnOk->setDefault(true);
    m_BtnCancel = button(*this, du, "C&ancel", kIdCancel, 201, 364);
    m_BtnHelp = button(*this, du, "&Help", kIdHelp, 255, 364);

    connect(m_BtnNew, &QPushButton::clicked, this, [this] { OnNewLaw(); });
    connect(m_BtnRename, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(m_BtnCopy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(m_BtnDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_BtnSave, &QPushButton::clicked, this, [this] { OnSave(); });
    connect(m_BtnOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_BtnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_BtnHelp, &QPushButton::clicked, this, [this] { OnHelp(); });
    // activated() fires for a choice by the user only. The setCurrentIndex() calls in this class
    // therefore do not run OnSelchangeTypeList(), which would treat them as a change of type.
    connect(m_TypeList, &QComboBox::activated, this, [this] { OnSelchangeTypeList(); });
    connect(m_List, &QTreeWidget::itemSelectionChanged, this, [this] {
        // An empty selection is ignored, so m_nSelected keeps its law while OnRename() deselects
        // the row.
        const QList<QTreeWidgetItem*> rows = m_List->selectedItems();
        if (rows.size() == 1) OnItemSelected(m_List->indexOfTopLevelItem(rows.front()));
    });
}

CSaisieLoiSecondEd::~CSaisieLoiSecondEd() = default;

bool CSaisieLoiSecondEd::EditLaws(LawEditorCall& call, ContextBlock& block) {
    CSaisieLoiSecondEd editor(block);
    editor.Prepare(call);
    if (editor.exec() != QDialog::Accepted) return false;
    editor.CopyBack(call);
    return true;
}

// Must run before the dialog is first shown: OnInitDialog() reads the list kind and the selection
// once and is not repeated.
void CSaisieLoiSecondEd::Prepare(const LawEditorCall& call) {
    m_Laws = LawListModel(call.kind, lawListOf(m_Block, call.kind));
    m_nResultSelection = call.selection;
    m_bFromGenerator = call.fromGenerator ? 1 : 0;
}

// Meant for after an accepted exec(). By then OnOK() has either saved the changes or reverted the
// working copy, so declined edits do not reach the block here.
void CSaisieLoiSecondEd::CopyBack(LawEditorCall& call) const {
    storeLawList(m_Block, m_Laws.listKind(), m_Laws.laws());
    call.selection = m_nResultSelection;
}

void CSaisieLoiSecondEd::showEvent(QShowEvent* event) {
    if (!m_bInitDone) OnInitDialog();
    QDialog::showEvent(event);
}

void CSaisieLoiSecondEd::OnInitDialog() {
    m_bInitDone = true;
    const controls::DialogUnits du(font());
    const QRect tabArea = du.rect(14, 136, 282, 14);
    m_Tab->addTab(QStringLiteral("Law Parameters"));
    m_Tab->addTab(QStringLiteral("Mathematical Theory"));
    m_Tab->setGeometry(tabArea.left(), tabArea.top(), tabArea.width(), m_Tab->sizeHint().height());
    // The tabs must exist before this, because tabRect(0) is measured, and the pages must come
    // after it, because they are placed at this origin. With the strip at (20, 200) and a first
    // tab whose left is 2 and bottom 21, the origin is (24, 225).
    m_PageOrigin = m_Tab->pos() + QPoint(m_Tab->tabRect(0).left() + 2, m_Tab->tabRect(0).bottom() + 4);

    m_pParameters = new CSL2Parameters(this);
    m_pTheory = new CSL2Theory(this);
    m_bTheoryPage = 1;
    m_Tab->SetBkgndColor(controls::rgb(0, 128, 160));
    m_Tab->EnableDraw(2);
    CEnTabCtrl::EnableCustomLook(true, 0x17);
    m_Tab->update();

    // The selection is settled before the list is filled, since FillLawList() highlights row
    // m_nSelected.
    m_nSelected = m_Laws.initialSelection(m_nResultSelection);
    FillLawList();
    const LawListKind kind = m_Laws.listKind();
    // Combo row k stands for kind k, which is why typeSelection() can be used directly as a kind.
    for (int k = 0; k < m_Laws.offeredKinds(); ++k) m_TypeList->addItem(lawTypeName(k));
    setWindowTitle(QString::fromLatin1(editorTitle(kind)));
    if (kind == LawListKind::Delays) {
        m_BtnHelp->hide();
        // The offset is in pixels, unlike the dialog units used to place the buttons.
        m_BtnOk->move(m_BtnOk->pos() + QPoint(48, 0));
        m_BtnCancel->move(m_BtnCancel->pos() + QPoint(48, 0));
    }
    m_TypeList->setCurrentIndex(m_Laws.typeRow(m_nSelected));

    RefreshSelection();
    UpdateButtons();
    m_bDragging = false;
    m_nDragIndex = -1;
    m_nDropIndex = -1;
    m_List->m_pEditor = this;
    m_List->setFocus();
    m_Tab->setCurrentIndex(0);
    // Connected only after the current tab is set, so that start-up does not pass through
    // OnTabChange(); ShowTab(0) brings up the page directly.
    connect(m_Tab, &QTabBar::currentChanged, this, [this](int tab) { OnTabChange(tab); });
    ShowTab(0);
}

void CSaisieLoiSecondEd::FillLawList() {
    // Clearing and refilling would otherwise emit selection changes into OnItemSelected(). The
    // caller refreshes the pages itself.
    const QSignalBlocker block(m_List);
    m_List->clear();
    for (int i = 0; i < m_Laws.count(); ++i) {
        auto* row = new QTreeWidgetItem(m_List);
        row->setTextAlignment(2, Qt::AlignCenter);
        writeRow(i);
    }
    if (QTreeWidgetItem* row = m_List->topLevelItem(m_nSelected)) {
        m_List->setCurrentItem(row);
        m_List->scrollToItem(row);
    }
}

void CSaisieLoiSecondEd::writeRow(int row) {
    QTreeWidgetItem* item = m_List->topLevelItem(row);
    if (!item) return;
    item->setText(0, m_Laws.names().value(row));
    item->setText(1, m_Laws.typeText(row));
    item->setText(2, m_Laws.rangeText(row));
}

// Does not touch m_nSelected. If the tree's selection changes, its signal leads to
// OnItemSelected(), which takes over the row and refreshes the pages; a row that is already
// selected gives no signal.
void CSaisieLoiSecondEd::selectRow(int row) {
    QTreeWidgetItem* item = m_List->topLevelItem(row);
    if (!item) return;
    m_List->scrollToItem(item);
    m_List->setCurrentItem(item);
}

int CSaisieLoiSecondEd::typeSelection() const { return m_TypeList->currentIndex(); }

QString CSaisieLoiSecondEd::typeText() const { return m_TypeList->currentText(); }

// A function set with setQuestion() replaces the message box entirely. In the box, any outcome
// other than Yes counts as No.
bool CSaisieLoiSecondEd::ask(const QString& text) {
    if (m_askYesNo) return m_askYesNo(text);
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(g_ProductCaption), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

void CSaisieLoiSecondEd::UpdateButtons() {
    m_BtnNew->setEnabled(true);
    // Row 0 is the default law: it can be copied, but not renamed, deleted or given another type.
    const bool notDefault = m_nSelected != 0;
    m_BtnRename->setEnabled(notDefault);
    m_BtnDelete->setEnabled(notDefault);
    m_TypeList->setEnabled(notDefault);
    // Save is available just while the working copy differs from the block's list, so this method
    // has to run after each edit.
    if (m_Laws.differsFrom(savedList())) {
        m_BtnSave->setEnabled(true);
        m_BtnSave->SetBkColor(controls::rgb(248, 252, 252));
        m_BtnSave->SetTextColor(controls::rgb(0, 0, 128));
        m_BtnSave->update();
    } else {
        m_BtnSave->setEnabled(false);
    }
}

void CSaisieLoiSecondEd::RefreshLawRow(int row) {
    writeRow(row);
    m_Tab->update();
    if (m_nCurrentTab == 0 && m_pParameters) m_pParameters->update();
    if (m_nCurrentTab == 1 && m_pTheory) m_pTheory->update();
    // The description belongs to the selected law and not to `row`, because typeText() is the type
    // list's text and that list follows the selection.
    m_Laws.writeDescription(m_nSelected, typeText());
}

// Locking disables the list, the tabs and the buttons that act on laws, OK included; Cancel and
// Help stay usable. m_bPagesLocked also makes OnTabChange() and OnBeginDrag() refuse.
void CSaisieLoiSecondEd::SetEditLock(bool locked) {
    const bool on = !locked;
    m_List->setEnabled(on);
    m_ListGroup->setEnabled(on);
    m_BtnCopy->setEnabled(on);
    m_BtnOk->setEnabled(on);
    if (locked) {
        m_BtnSave->setEnabled(false);
        m_BtnRename->setEnabled(false);
        m_BtnNew->setEnabled(false);
        m_BtnDelete->setEnabled(false);
    }
    m_Tab->m_bTabEnabled[0] = on ? 1 : 0;
    m_Tab->m_bTabEnabled[1] = on ? 1 : 0;
    // Unlocking does not simply enable Save, Rename and Delete: their state depends on the
    // selected row and on unsaved changes.
    if (on) UpdateButtons();
    m_Tab->update();
    if (m_pParameters) m_pParameters->update();
    m_bPagesLocked = locked ? 1 : 0;
}

void CSaisieLoiSecondEd::RefreshSelection() {
    ShowTab(m_nCurrentTab);
    // Without a current row the combo answers -1, which must not be stored as a kind.
    if (typeSelection() >= 0) SetLawKind(typeSelection());
    m_Laws.writeDescription(m_nSelected, typeText());
}

void CSaisieLoiSecondEd::SetLawKind(int kind) {
    m_Laws.setKind(m_nSelected, kind);
    if (m_nSelected != 0) writeRow(m_nSelected);
}

void CSaisieLoiSecondEd::OnItemSelected(int row) {
    // The test against m_nSelected makes a repeated notification for the same row harmless to
    // repeat and avoids a needless refresh.
    if (row < 0 || row == m_nSelected || row >= m_Laws.count()) return;
    m_List->scrollToItem(m_List->topLevelItem(row));
    // The type list must show the new law's kind before RefreshSelection(), which writes
    // typeSelection() back into law m_nSelected. Going from a law on type row 0 to one on type row
    // 2, a late update would store kind 0 in the second law.
    m_TypeList->setCurrentIndex(m_Laws.typeRow(row));
    if (m_pParameters) m_pParameters->m_bShowDefaults = 0;
    m_nSelected = row;
    RefreshSelection();
    UpdateButtons();
}

void CSaisieLoiSecondEd::OnSelchangeTypeList() {
    // The flag is up only during this call, so the parameters page's Refresh() sees 1 after a
    // change of type and 0 after a change of row.
    if (m_pParameters) m_pParameters->m_bShowDefaults = 1;
    ShowTab(m_nCurrentTab);
    SetLawKind(typeSelection());
    if (m_pParameters) m_pParameters->m_bShowDefaults = 0;
    m_Laws.writeDescription(m_nSelected, typeText());
}

// Also called with the tab already on show, to refresh its page. It does nothing until
// OnInitDialog() has created both pages, and m_nCurrentTab changes only when a page is really
// shown.
void CSaisieLoiSecondEd::ShowTab(int tab) {
    if (!m_pParameters || !m_pTheory) return;
    if (tab == 1 && !m_bTheoryPage) return;
    if (tab != 0 && tab != 1) return;
    // Both pages share one area of the dialog, so both are hidden first; the chosen one is brought
    // up to date before it appears.
    m_pParameters->hide();
    m_pTheory->hide();
    if (tab == 0) {
        m_pParameters->Refresh();
        m_pParameters->show();
    } else {
        m_pTheory->UpdatePicture();
        m_pTheory->show();
    }
    m_nCurrentTab = tab;
}

void CSaisieLoiSecondEd::OnTabChange(int tab) {
    if (tab != m_Tab->currentIndex() || tab == m_nCurrentTab) return;
    if (m_bPagesLocked) {
        // The tab bar has already switched when this runs, so it is put back. Locked on tab 0, a
        // click on tab 1 arrives with currentIndex() 1 and returns to 0; blocking the signal
        // avoids a second pass through here.
        const QSignalBlocker block(m_Tab);
        m_Tab->setCurrentIndex(m_nCurrentTab);
        m_pParameters->Refresh();
        return;
    }
    ShowTab(tab);
}

void CSaisieLoiSecondEd::OnNewLaw() {
    if (m_Laws.isFull()) {
        DeliverMessage(MessageRoute::Box, kListFull, MessageIcon::Error, true);
        return;
    }
    // The law goes into the model first, because OnItemSelected() rejects rows at or beyond
    // m_Laws.count(). The tree item is appended at the end, so addNew() has to return the last
    // index for the two to match.
    const int row = m_Laws.addNew();
    auto* item = new QTreeWidgetItem(m_List);
    item->setTextAlignment(2, Qt::AlignCenter);
    writeRow(row);
    selectRow(row);
    UpdateButtons();
    // A disabled widget does not accept the focus, and the type list is disabled while row 0 is
    // selected, so this follows UpdateButtons().
    m_TypeList->setFocus();
}

void CSaisieLoiSecondEd::OnRename() {
    QTreeWidgetItem* item = m_List->topLevelItem(m_nSelected);
    if (!item) return;
    m_List->setFocus();
    m_List->scrollToItem(item);
    // The row is shown unselected while its name is edited in place. The selection handler ignores
    // the empty selection, so m_nSelected still names this law.
    item->setSelected(false);
    m_List->editItem(item, 0);
}

void CSaisieLoiSecondEd::OnCopy() {
    if (m_nSelected < 0 || m_nSelected >= m_Laws.count()) return;
    if (m_Laws.isFull()) {
        DeliverMessage(MessageRoute::Box, kListFull, MessageIcon::Error, true);
        return;
    }
    const int row = m_Laws.copyLaw(m_nSelected);
    auto* item = new QTreeWidgetItem(m_List);
    item->setTextAlignment(2, Qt::AlignCenter);
    writeRow(row);
    selectRow(row);
    UpdateButtons();
}

void CSaisieLoiSecondEd::OnDelete() {
    if (m_nSelected <= 0 || m_nSelected >= m_Laws.count()) return;
    // The name is read before deleteLaw(), after which the index no longer refers to this law.
    const QString name = m_Laws.names().value(m_nSelected);
    if (!ask(QStringLiteral("Do you confirm that you want to delete the law \"%1\"? ").arg(name))) return;
    const int gone = m_nSelected;
    const int above = m_Laws.deleteLaw(gone);
    {
        // The view may pick another row by itself during the removal, and that interim choice must
        // not reach OnItemSelected(). takeTopLevelItem() hands over ownership, so the unique_ptr
        // frees the item.
        const QSignalBlocker block(m_List);
        const std::unique_ptr<QTreeWidgetItem> removed(m_List->takeTopLevelItem(gone));
    }
    selectRow(above);
    RefreshSelection();
    UpdateButtons();
}

// Once stored, the block's list matches the working copy, so UpdateButtons() disables Save. A
// later Cancel does not undo this.
void CSaisieLoiSecondEd::OnSave() {
    storeLawList(m_Block, m_Laws.listKind(), m_Laws.laws());
    UpdateButtons();
}

void CSaisieLoiSecondEd::OnOK() {
    if (m_Laws.differsFrom(savedList())) {
        if (ask(QStringLiteral("Would you like to save the changes? "))) {
            OnSave();
            m_nResultSelection = m_nSelected;
        } else {
            // Answering No still closes with Accepted. Reverting makes CopyBack() write the saved
            // laws again, and -1 tells the caller to keep its own selection. With no unsaved
            // changes, the selection given to Prepare() stays.
            m_Laws.revertTo(savedList());
            m_nResultSelection = -1;
        }
    }
    QDialog::accept();
}

void CSaisieLoiSecondEd::OnCancel() {
    if (m_Laws.differsFrom(savedList()) &&
        !ask(QStringLiteral("Are you sure to want to close this window without saving all your changes?")))
        return;
    // The base version is named explicitly: reject() is overridden to call OnCancel(), so an
    // unqualified call would recurse without end.
    QDialog::reject();
}

// Escape reaches a dialog through reject(), so it gets the same question as the Cancel button.
void CSaisieLoiSecondEd::reject() { OnCancel(); }

void CSaisieLoiSecondEd::closeEvent(QCloseEvent* event) {
    // The close box takes the OK path.
    event->ignore();
    // accept() ends exec() and hides the dialog, so the event itself is dropped. The base class
    // handler would go through reject() and ask Cancel's question.
    OnOK();
}

void CSaisieLoiSecondEd::OnHelp() {
    switch (m_Laws.listKind()) {
    case LawListKind::StartTimes: ShowHelpPage("HELP-EDIT-LAWS-AUTOMATIC-STARTING"); break;
    case LawListKind::Volumes:
        ShowHelpPage(m_bFromGenerator ? "HELP-EDIT-LAWS-UNITARY-VOLUME" : "HELP-EDIT-LAWS-AUTOMATIC-VOLUME");
        break;
    case LawListKind::Delays: ShowHelpPage("HELP-MENU"); break;
    }
}
