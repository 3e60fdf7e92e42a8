/*
 * Lays out a modal dialog that works on copies of three automatic-mode fields, taken from the
 * context block at construction. A combo choice or a return from the law editor goes through
 * showDescription, which reads the selection back into the copy, refreshes the text beside the
 * combo and ends in updateOk. That method decides whether OK is enabled, and onOk runs it once
 * more before it copies the values into the block. Apart from OK, controls are found by numeric
 * id, so the layout must be complete before FillLawCombos runs.
 */
#include "pages/CParameterAutomatic.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "pages/CSaisieLoiSecondEd.h"
#include "pages/DialogParts.h"
#include "pages/LawDescription.h"
#include "pages/LawEditorCall.h"
#include "pages/PageHooks.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/InvalidFieldRegistry.h"

using controls::findCtrl;
using controls::setCtrlId;

namespace {

enum : int {
    kStartCombo = 1650, kStartEdit = 16232, kStartText = 16302,
    kVolumeCombo = 15493, kVolumeEdit = 16242, kVolumeText = 15773,
    kSize = 16252, kHelp = 1926, kLawsFrame = 16272, kStartFrame = 16282, kVolumeFrame = 16292, kSizeFrame = 16322,
};

// Any kind other than StartTimes maps to the volume controls, here and in textOf; this dialog
// passes StartTimes and Volumes.
int comboOf(LawListKind kind) { return kind == LawListKind::StartTimes ? kStartCombo : kVolumeCombo; }
int textOf(LawListKind kind) { return kind == LawListKind::StartTimes ? kStartText : kVolumeText; }

}  // namespace

CParameterAutomatic::CParameterAutomatic(QWidget* parent, ContextBlock& block)
    : QDialog(parent),
      m_Block(block),
      m_StartTimeLaw(block.automaticStartTimeLaw),
      m_VolumeLaw(block.automaticVolumeLaw),
      m_DataSize(block.automaticDataSize) {
    setObjectName(QStringLiteral("140"));
    setModal(true);
    setWindowTitle(QStringLiteral("%1 - Traffic Generator Parameters for the Automatic Mode").arg(QString::fromUtf8(g_ProductCaption)));
    setFont(controls::designFont(QStringLiteral("Arial"), 8));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(300), du.y(196));
    auto frame = [&](int id, const char* caption, int l, int t, int w, int h) { addFrame(*this, du, id, caption, l, t, w, h); };
    auto label = [&](int id, const char* text, int l, int t, int w, int h) {
        addLabel(*this, du, id, text, l, t, w, h)->setWordWrap(true);
    };
    auto button = [&](int id, const char* text, int l, int t, int w, int h) { return addButton(*this, du, id, text, l, t, w, h); };
    // One row is placed relative to its top t. Volumes at t = 72 gets its combo at 84 and its
    // frame ends at 116, inside the outer frame that ends at 120.
    auto lawRow = [&](LawListKind kind, int frameId, const char* caption, int editId, int t) {
        frame(frameId, caption, 10, t, 280, 44);
        auto* c = new QComboBox(this);
        setCtrlId(*c, comboOf(kind));
        du.place(*c, 16, t + 12, 120, 14);
        button(editId, "Edit ...", 140, t + 12, 50, 14);
        label(textOf(kind), "", 196, t + 8, 90, 32);
        // Qt emits activated for a choice by the user, not when code changes the selection, so
        // code that refills a combo has to call showDescription itself.
        connect(c, &QComboBox::activated, this, [this, kind] { showDescription(kind); });
        connect(findCtrl<QPushButton>(this, editId), &QPushButton::clicked, this, [this, kind] { editLaws(kind); });
    };
    label(0, "These parameters apply to all enabled connections", 10, 4, 280, 10);
    frame(kLawsFrame, "Mathematical Laws Parameters", 4, 16, 292, 104);
    lawRow(LawListKind::StartTimes, kStartFrame, "Starting time of the Connections", kStartEdit, 26);
    lawRow(LawListKind::Volumes, kVolumeFrame, "Data Volume to send per Connection", kVolumeEdit, 72);
    frame(kSizeFrame, "Data Size", 4, 124, 292, 46);
    auto* size = addIntegerEdit(*this, du, kSize, 1, 65'535, 5, 16, 138, 40, 12);
    label(0, "Max size with TCP: 65535 bytes Max size with UDP: 65507 bytes", 64, 136, 220, 20);
    // The field's own check runs on focus loss; OK follows every keystroke.
    connect(size, &QLineEdit::textChanged, this, [this] { updateOk(); });
    m_ok = button(controls::kIdOk, "OK", 124, 176, 50, 14);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { onOk(); });
    connect(button(controls::kIdCancel, "Cancel", 180, 176, 50, 14), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(kHelp, "Help", 236, 176, 50, 14), &QPushButton::clicked, this, [] { ShowHelpPage("HELP-AUTOMATICPARAM"); });
    findCtrl<CSxGroupBox>(this, kLawsFrame)->SetTextColors(controls::rgb(128, 64, 64), 0, false);
    for (int id : {kStartFrame, kVolumeFrame, kSizeFrame}) findCtrl<CSxGroupBox>(this, id)->SetTextColors(controls::kNavy, 0, false);
    for (int id : {kStartText, kVolumeText}) setTextColour(*findCtrl(this, id), controls::kNavy);
    // Must come last, because it looks up the combos, texts and size edit by id and then sets the
    // state of m_ok.
    FillLawCombos();
}

void CParameterAutomatic::FillLawCombos() {
    for (LawListKind kind : {LawListKind::StartTimes, LawListKind::Volumes}) {
        LawList& list = lawListOf(m_Block, kind);
        // Descriptions are refreshed before the combo is filled; entries with an empty name are
        // skipped.
        for (LawRecord& law : list.law)
            if (law.name[0] != '\0') rewriteLawDescription(law, kind);
        fillLawCombo(*findCtrl<QComboBox>(this, comboOf(kind)), list, kind == LawListKind::StartTimes ? m_StartTimeLaw : m_VolumeLaw);
        showDescription(kind);
    }
    findCtrl<CMyEdit>(this, kSize)->setText(QString::number(m_DataSize));
    updateOk();
}

// The combo is the source here: its selection overwrites the member. A negative selection clears
// the text and is never used as an index into the law array.
void CParameterAutomatic::showDescription(LawListKind kind) {
    const std::int32_t law = selectedLaw(*findCtrl<QComboBox>(this, comboOf(kind)));
    (kind == LawListKind::StartTimes ? m_StartTimeLaw : m_VolumeLaw) = law;
    auto* text = findCtrl<QLabel>(this, textOf(kind));
    if (law < 0) {
        text->clear();
    } else {
        text->setText(QString::fromStdString(rewriteLawDescription(lawListOf(m_Block, kind).law[law], kind)));
    }
    updateOk();
}

void CParameterAutomatic::editLaws(LawListKind kind) {
    std::int32_t& own = kind == LawListKind::StartTimes ? m_StartTimeLaw : m_VolumeLaw;
    LawEditorCall call;
    call.kind = kind;
    call.selection = own;
    // An accepted editor that returns -1 leaves the earlier choice in place.
    if (CSaisieLoiSecondEd::EditLaws(call, m_Block) && call.selection != -1) own = call.selection;
    // Refilled whatever the editor returned, since the list may have changed even without a new
    // choice. showDescription then takes the selection back from the refilled combo.
    fillLawCombo(*findCtrl<QComboBox>(this, comboOf(kind)), lawListOf(m_Block, kind), own);
    showDescription(kind);
}

void CParameterAutomatic::updateOk() {
    // A combo without a selection would store -1 as a law index.
    const bool ok = m_StartTimeLaw >= 0 && m_VolumeLaw >= 0 && InvalidFieldTable.count(this) == 0;
    // The value stays 64 bits wide until the range test is done: 65535 keeps OK enabled, 65536 or
    // 0 disables it.
    const std::int64_t size = leadingInteger(findCtrl<CMyEdit>(this, kSize)->text());
    if (m_ok) m_ok->setEnabled(ok && size >= 1 && size <= 65'535);
}

void CParameterAutomatic::onOk() {
    // Judges the current state again, so nothing is written on the strength of an older button
    // state.
    updateOk();
    if (!m_ok->isEnabled()) return;
    // The cast cannot lose digits, as updateOk has just held the value to 1..65535.
    m_DataSize = static_cast<std::int32_t>(leadingInteger(findCtrl<CMyEdit>(this, kSize)->text()));
    m_Block.automaticStartTimeLaw = m_StartTimeLaw;
    m_Block.automaticVolumeLaw = m_VolumeLaw;
    m_Block.automaticDataSize = m_DataSize;
    accept();
}

void installAutomaticDialog() {
    // The dialog lives on the stack for one exec() and edits the default block, g_Context. The
    // hook returns true only after OK.
    pagehooks::setAutomaticDialog([](QWidget* parent) {
        CParameterAutomatic dialog(parent);
        return dialog.exec() == QDialog::Accepted;
    });
}
