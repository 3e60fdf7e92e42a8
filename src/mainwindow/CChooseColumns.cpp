/*
 * Lets the user pick and order the statistics columns on a working copy, m_choice, and writes the
 * configuration block only when OK is accepted. The constructor builds empty controls; the first
 * show fills them, because the caller sets the side in between. Add, Remove and the two Move
 * buttons change m_choice by list row, then rebuild all lists from it, so list rows and m_choice
 * must stay in the same order. Selecting in one list clears the others, and that selection decides
 * which buttons are enabled. m_syncing mutes the selection handlers while code itself changes the
 * lists.
 */
#include "mainwindow/CChooseColumns.h"

#include "controls/SxGroupBox.h"
#include "core/Context.h"
#include "core/Messages.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/SystemColors.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace controls;

namespace {

constexpr ColorRef kNoteGreen = 0x009000;
// Indexed by group. The ids are not consecutive, so they cannot be computed from the group as the
// label ids (1898 + g) are.
constexpr int kAvailableIds[ColumnChoice::kGroups] = {1943, 1948, 1949};
const QString& noSelectionText() {
    static const QString kText = QStringLiteral("No column has been selected.");
    return kText;
}

void colourText(QWidget& w, QPalette::ColorRole role, ColorRef colour) {
    QPalette p = w.palette();
    // The Disabled colour group is left out, so a disabled widget keeps its usual greyed text.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, role, fromColorRef(colour));
    w.setPalette(p);
}

}  // namespace

CChooseColumns::CChooseColumns(QWidget* parent, ContextBlock& block) : QDialog(parent), m_block(block) {
    setObjectName(QStringLiteral("242"));
    // The font must be set before buildControls, which derives every size and position from it
    // through DialogUnits.
    setFont(designFont(QStringLiteral("Arial"), 8));
    buildControls();
}

void CChooseColumns::buildControls() {
    const DialogUnits du(font());
    setFixedSize(du.x(kWidthDu), du.y(kHeightDu));
    auto frame = [&](int id, const char* caption, int l, int t, int w, int h) {
        auto* f = new CSxGroupBox(this);
        setCtrlId(*f, id);
        f->SetText(QString::fromLatin1(caption), false);
        du.place(*f, l, t, w, h);
        return f;
    };
    m_frames = {frame(1986, "Available columns", 5, 3, 125, 172), frame(1987, "Show these columns in this order", 290, 3, 152, 120),
                frame(2011, "Add or Remove the selected column", 135, 3, 150, 120), frame(1930, "Note", 135, 127, 255, 48)};
    auto label = [&](int id, const QString& text, int l, int t, int w, int h) {
        auto* lbl = new QLabel(text, this);
        setCtrlId(*lbl, id);
        du.place(*lbl, l, t, w, h);
        return lbl;
    };
    auto list = [&](int id, int l, int t, int w, int h) {
        auto* lst = new QListWidget(this);
        setCtrlId(*lst, id);
        lst->setSelectionMode(QAbstractItemView::SingleSelection);
        du.place(*lst, l, t, w, h);
        return lst;
    };
    auto button = [&](int id, const char* text, int l, int t, int w, int h) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        setCtrlId(*b, id);
        // Push buttons in a QDialog are auto-default unless told otherwise, and a focused one
        // would then take the Enter key from OK.
        b->setAutoDefault(false);
        du.place(*b, l, t, w, h);
        return b;
    };
    const char* groupLabels[] = {"Transmitting Statistics", "Receiving Statistics", "Other Statistics"};
    // The groups are 52 units apart, so the lists start at 23, 75 and 127. The last is 46 high
    // instead of 40 and ends at 173, just inside the frame, which ends at 175.
    for (int g = 0; g < ColumnChoice::kGroups; ++g) {
        QLabel* l = label(1898 + g, QString::fromLatin1(groupLabels[g]), 12, 14 + 52 * g, 111, 8);
        colourText(*l, QPalette::WindowText, kNavy);
        m_lstAvailable[static_cast<std::size_t>(g)] = list(kAvailableIds[g], 12, 23 + 52 * g, 111, g == 2 ? 46 : 40);
    }
    m_lstShown = list(1947, 297, 15, 138, 84);
    m_btnAdd = button(1848, "Add >>", 178, 44, 64, 14);
    m_btnRemove = button(1944, "<< Remove", 178, 64, 64, 14);
    m_btnUp = button(1946, "Move Up", 297, 103, 66, 14);
    m_btnDown = button(1945, "Move Down", 369, 103, 66, 14);
    m_btnOk = button(kIdOk, "OK", 395, 134, 47, 14);
    m_btnOk->setDefault(true);
    m_btnCancel = button(kIdCancel, "Cancel", 395, 155, 47, 14);
    m_lblLimit = label(2009, QString(), 142, 138, 242, 10);
    m_lblExplanation = label(2012, noSelectionText(), 142, 150, 242, 22);
    m_lblExplanation->setWordWrap(true);
    m_lblExplanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (int g = 0; g < ColumnChoice::kGroups; ++g) {
        connect(m_lstAvailable[static_cast<std::size_t>(g)], &QListWidget::itemSelectionChanged, this,
                [this, g] { onAvailableSelection(g); });
    }
    connect(m_lstShown, &QListWidget::itemSelectionChanged, this, [this] { onShownSelection(); });
    connect(m_btnAdd, &QPushButton::clicked, this, &CChooseColumns::OnAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &CChooseColumns::OnRemove);
    connect(m_btnUp, &QPushButton::clicked, this, &CChooseColumns::OnMoveUp);
    connect(m_btnDown, &QPushButton::clicked, this, &CChooseColumns::OnMoveDown);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to the overridden accept, which checks the choice again and stores it before the dialog
    // closes.
    connect(m_btnOk, &QPushButton::clicked, this, &CChooseColumns::accept);
}

void CChooseColumns::showEvent(QShowEvent* e) {
    // A dialog can receive more than one show event. Without this flag a later one would reload
    // the block and discard the user's unsaved changes.
    if (!m_initialised) OnInitDialog();
    QDialog::showEvent(e);
}

void CChooseColumns::OnInitDialog() {
    m_initialised = true;
    const bool sender = m_bSenderSide != 0;
    // Gives m_choice a value before the virtual FillShownList is called; the version here replaces
    // it with the block's columns.
    m_choice.emplace(ColumnChoice(sender, {}));  // every statistic available until the shown list is filled
    const ColorRef face = GetSysColor(kColorBtnFace);
    for (CSxGroupBox* f : m_frames) {
        const bool note = ctrlId(f) == 1930;
        f->SetTextColors(note ? kNoteGreen : kNavy, face, false);
        if (note) {
            f->SetLineColors(kNoteGreen, kNoteGreen, false);
            f->SetAlignment(CSxGroupBox::kAlignCenter);
        }
    }
    // Nothing is selected when the dialog opens, so none of these four has anything to act on.
    for (QPushButton* b : {m_btnRemove, m_btnAdd, m_btnUp, m_btnDown}) b->setEnabled(false);
    FillShownList();
    setWindowTitle(sender ? QStringLiteral("Flowmill V2 - Sender Statistics (Application Data Statistics) - Show Columns")
                          : QStringLiteral("Flowmill V2 - Receiver Statistics (Application Data Statistics) - Show Columns"));
    m_lblLimit->setText(QString::fromLatin1(MessageText(sender ? 229 : 230)));
}

void CChooseColumns::FillShownList() {
    m_choice.emplace(ColumnChoice::fromContext(m_bSenderSide != 0, m_block));
    fillLists(-1);
    applyOkRule();
}

// Clearing and filling the lists can emit selection signals, which m_syncing makes the handlers
// ignore. Callers must therefore update the buttons and the explanation themselves. A
// `shownSelection` outside the list, such as -1, leaves nothing selected.
void CChooseColumns::fillLists(int shownSelection) {
    m_syncing = true;
    auto fill = [this](QListWidget& lst, const std::vector<int>& indexes) {
        lst.clear();
        for (const int index : indexes) lst.addItem(QString::fromStdString(m_choice->name(index)));
    };
    for (int g = 0; g < ColumnChoice::kGroups; ++g) fill(*m_lstAvailable[static_cast<std::size_t>(g)], m_choice->available(g));
    fill(*m_lstShown, m_choice->shown());
    if (shownSelection >= 0 && shownSelection < m_lstShown->count()) m_lstShown->setCurrentRow(shownSelection);
    m_syncing = false;
}

// One answer drives both signs: when the choice may not be stored, OK is disabled and the shown
// columns turn red. Call it after every change to the number of columns.
void CChooseColumns::applyOkRule() {
    const bool ok = m_choice->okEnabled();
    m_btnOk->setEnabled(ok);
    colourText(*m_lstShown, QPalette::Text, ok ? kBlack : kRed);
}

QString CChooseColumns::explanationOf(const QString& item) const {
    // The lookup uses the displayed name, so the texts put into the lists must be exactly the
    // names m_choice knows.
    const int index = m_choice->indexOfName(item.toStdString());
    return QString::fromLatin1(MessageText(m_choice->explanationId(index)));
}

void CChooseColumns::onAvailableSelection(int group) {
    if (m_syncing) return;
    // Clearing the other lists would call their handlers, which would in turn clear this one. As
    // the shown list's handler is muted too, its three buttons are switched off by hand.
    m_syncing = true;
    if (!m_lstShown->selectedItems().isEmpty()) {
        m_lstShown->clearSelection();
        for (QPushButton* b : {m_btnRemove, m_btnUp, m_btnDown}) b->setEnabled(false);
    }
    for (int g = 0; g < ColumnChoice::kGroups; ++g)
        if (g != group) m_lstAvailable[static_cast<std::size_t>(g)]->clearSelection();
    m_syncing = false;
    const QList<QListWidgetItem*> selected = m_lstAvailable[static_cast<std::size_t>(group)]->selectedItems();
    // This handler also runs when the selection disappears, so an empty selection must disable Add
    // and restore the default text.
    m_btnAdd->setEnabled(!selected.isEmpty());
    m_lblExplanation->setText(selected.isEmpty() ? noSelectionText() : explanationOf(selected.front()->text()));
}

void CChooseColumns::onShownSelection() {
    if (m_syncing) return;
    m_syncing = true;
    for (QListWidget* lst : m_lstAvailable) lst->clearSelection();
    m_syncing = false;
    m_btnAdd->setEnabled(false);
    const QList<QListWidgetItem*> selected = m_lstShown->selectedItems();
    if (selected.isEmpty()) {
        for (QPushButton* b : {m_btnUp, m_btnDown, m_btnRemove}) b->setEnabled(false);
        m_lblExplanation->setText(noSelectionText());
        return;
    }
    const int row = m_lstShown->row(selected.front());
    m_btnRemove->setEnabled(true);
    // The ends of the list have no neighbour to swap with: of three rows, row 0 cannot move up,
    // and row 2 cannot move down because 2 + 1 is not below 3.
    m_btnUp->setEnabled(row > 0);
    m_btnDown->setEnabled(row + 1 < m_lstShown->count());
    m_lblExplanation->setText(explanationOf(selected.front()->text()));
}

// At most one of the three lists has a selection, so the first one found is the one to add from.
// The row must be read before fillLists, which clears every selection.
void CChooseColumns::OnAdd() {
    for (int g = 0; g < ColumnChoice::kGroups; ++g) {
        QListWidget* lst = m_lstAvailable[static_cast<std::size_t>(g)];
        const QList<QListWidgetItem*> selected = lst->selectedItems();
        if (selected.isEmpty()) continue;
        m_choice->add(g, lst->row(selected.front()));
        break;
    }
    fillLists(-1);
    applyOkRule();
    m_btnAdd->setEnabled(false);
    m_lblExplanation->setText(noSelectionText());
    // Called directly because fillLists muted the signal. With nothing selected it also disables
    // Remove and both Move buttons.
    onShownSelection();
}

void CChooseColumns::OnRemove() {
    const QList<QListWidgetItem*> selected = m_lstShown->selectedItems();
    // The list row is used directly as the position in m_choice, which holds because fillLists
    // adds the names in that order.
    if (!selected.isEmpty()) m_choice->remove(m_lstShown->row(selected.front()));
    fillLists(-1);
    applyOkRule();
    m_btnRemove->setEnabled(false);
    m_lblExplanation->setText(noSelectionText());
    onShownSelection();
}

void CChooseColumns::OnMoveUp() {
    const QList<QListWidgetItem*> selected = m_lstShown->selectedItems();
    if (selected.isEmpty()) return;
    const int row = m_lstShown->row(selected.front());
    // The moved column stays selected at its new place: from row 2 it is selected again at row 1,
    // so the button can be pressed repeatedly. If moveUp refuses, the lists are left alone.
    if (m_choice->moveUp(row)) fillLists(row - 1);
    onShownSelection();
}

void CChooseColumns::OnMoveDown() {
    const QList<QListWidgetItem*> selected = m_lstShown->selectedItems();
    if (selected.isEmpty()) return;
    const int row = m_lstShown->row(selected.front());
    if (m_choice->moveDown(row)) fillLists(row + 1);
    // Re-evaluates both Move buttons for the new row, since the selection made in fillLists was
    // not reported.
    onShownSelection();
}

void CChooseColumns::accept() {
    // m_choice is empty until the first show, and accept is a public slot, so it cannot rely on OK
    // being disabled.
    if (!m_choice || !m_choice->okEnabled()) return;
    m_choice->store(m_block);
    QDialog::accept();
}

bool runColumnChooser(QWidget* parent, bool senderSide) {
    CChooseColumns dlg(parent, g_Context);
    // Must be set before exec, because the show event reads it to choose the slots, the title and
    // the limit text.
    dlg.m_bSenderSide = senderSide ? 1 : 0;
    return dlg.exec() == QDialog::Accepted;
}
