/*
 * Joins one address field to its row's flags, its page's history and a drop-down of matches. A
 * text change arrives in OnChange, which refilters the list unless the program wrote the text or a
 * chosen entry is being copied in. Navigation keys and list clicks meet in HandleKey, which writes
 * the chosen entry back into the field. Init has to run before completion works; until then m_Kind
 * is -1 and the history and key methods return early. Colours and tooltip are read from the row
 * state when needed, so a row check can change them without calling the field.
 */
#include "controls/ACEdit.h"

#include "controls/ACListWnd.h"
#include "controls/AddressHistory.h"
#include "widgets/ControlId.h"
#include "core/FlowmillApp.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QToolTip>

// textChanged also fires for setText, unlike textEdited, so program writes reach OnChange too and
// need the skip flag to keep the list shut.
CACEdit::CACEdit(QWidget* parent) : FilteredLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &CACEdit::OnChange);
}

CACEdit::~CACEdit() = default;

// The pointer is never null after this, which is why the other methods use it without a test.
void CACEdit::setRowState(AddressRowState* state) { m_pRowState = state != nullptr ? state : &m_ownState; }

void CACEdit::Init(AddressHistory* history) {
    if (m_DropList == nullptr) {
        m_DropList = new CACListWnd(this);
    }
    m_pHistory = history;
    // The two flags below go to the row state attached at this moment, so setRowState has to come
    // before Init for a shared row to receive them.
    m_Kind = 1;
    m_pRowState->m_bSkipNextAutoComplete = 0;
    m_pRowState->m_bCheckPending = 1;
    m_DropList->Init(this, history);
}

void CACEdit::SetMode(int flags, AddressHistory* history) {
    // The history argument counts only on the first call; once Init has run it is ignored.
    if (m_Kind == -1) {
        Init(history);
    }
    m_Mode = flags == kModeNavigateEmpty ? (kModeNavigateEmpty | kModeComplete) : flags;
}

void CACEdit::ShowDropDown(bool) {}

void CACEdit::AddSearchString(const QString& text) {
    if (m_Kind == -1 || m_pHistory == nullptr) {
        return;
    }
    m_pHistory->add(text);
}

void CACEdit::RemoveSearchAll() {
    if (m_Kind == -1) {
        return;
    }
    if (m_pHistory != nullptr) {
        m_pHistory->clear();
    }
    m_DropList->RemoveAll();
}

void CACEdit::SetProgramText(const QString& text) {
    m_pRowState->m_bSkipNextAutoComplete = 1;
    if (text == this->text()) {
        OnChange();  // the notification Qt leaves out for an unchanged text
    } else {
        setText(text);
    }
}

void CACEdit::OnChange() {
    AddressRowState& state = *m_pRowState;
    if (hasFocus()) {
        // The user typed: the row must be checked again and its invalid mark goes.
        state.m_bCheckPending = 1;
        state.m_bInvalidShown = 0;
        update();
    }
    // The skip flag lasts for one notification: the else branch clears it, also when completion is
    // off or the field is disabled, so it cannot swallow a later keystroke.
    if (state.m_bSkipNextAutoComplete == 0 && theApp.m_bAutoCompleteActive != 0 && isEnabled()) {
        if (m_Kind == -1) {
            return;
        }
        m_EditText = text();
        if (!m_bNavigating) {
            m_DropList->FindString(-1, m_EditText, false);
        }
    } else {
        state.m_bSkipNextAutoComplete = 0;
    }
}

bool CACEdit::dropDownOpen() const { return m_DropList != nullptr && m_DropList->isVisible(); }

bool CACEdit::HandleKey(int key, bool fromList) {
    if (m_Kind == -1) {
        return false;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_DropList->hide();
        return true;
    }
    const bool navigation = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageUp ||
                            key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End;
    if (!navigation || theApp.m_bAutoCompleteActive == 0) {
        return false;
    }
    if (!m_DropList->isVisible()) {
        // An empty field has no prefix to match, so the first navigation key just opens the whole
        // history; the next one selects from it.
        if ((m_Mode & kModeNavigateEmpty) != 0 && text().isEmpty()) {
            m_DropList->CopyList();
            return true;
        }
        return false;
    }
    // setText calls OnChange before it returns. Without this flag the list would be refiltered by
    // the entry just chosen, and the next arrow key would have nothing else to move to.
    m_bNavigating = 1;
    const QString chosen = fromList ? m_DropList->GetString() : m_DropList->SelectItemKey(key);
    m_DropList->SelectItem(-1);
    setText(chosen);
    setCursorPosition(static_cast<int>(chosen.size()));
    setModified(true);
    m_bNavigating = 0;
    return true;
}

void CACEdit::OnAutoCompletePick() {
    if (theApp.m_bAutoCompleteActive != 0) {
        // Key_Down serves only to pass the navigation test; with fromList set, the entry already
        // selected by the click is taken and the selection does not move.
        HandleKey(Qt::Key_Down, true);
    }
}

bool CACEdit::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        // The row check keeps the row's tooltip in the row state.
        const std::string tip = m_pRowState->parts().m_ToolTipText;
        if (!tip.empty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), QString::fromStdString(tip), this);
            return true;
        }
    }
    return FilteredLineEdit::event(e);
}

void CACEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool closes = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    // Escape and Return only close an open list (the dialog never sees them then); with the list
    // closed they reach the dialog as usual.
    if (closes && (m_DropList == nullptr || !m_DropList->isVisible())) {
        FilteredLineEdit::keyPressEvent(e);
        return;
    }
    if (HandleKey(key, false)) {
        e->accept();
        return;
    }
    FilteredLineEdit::keyPressEvent(e);
}

void CACEdit::focusOutEvent(QFocusEvent* e) {
    // The list belongs to the field being edited: it closes when the user goes elsewhere.
    if (m_DropList != nullptr && e->reason() != Qt::PopupFocusReason) {
        m_DropList->hide();
    }
    FilteredLineEdit::focusOutEvent(e);
}

EditColors CACEdit::currentColors() const {
    return computeAddressFieldColors(controls::ctrlId(this), m_pRowState->m_bInvalidShown != 0,
                                     m_pRowState->m_bAddressUnusable != 0);
}

void CACEdit::paintEvent(QPaintEvent* e) {
    // The row check changes the flags without telling the field, so colours are taken at each paint.
    const EditColors colors = currentColors();
    const QColor text = controls::fromColorRef(colors.text);
    const QColor background = controls::fromColorRef(colors.background);
    QPalette p = palette();
    // setPalette schedules another paint, so setting it without this comparison would keep the
    // field repainting forever.
    if (p.color(QPalette::Active, QPalette::Text) != text || p.color(QPalette::Active, QPalette::Base) != background) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Text, text);
            p.setColor(group, QPalette::Base, background);
        }
        setPalette(p);
    }
    FilteredLineEdit::paintEvent(e);
}
