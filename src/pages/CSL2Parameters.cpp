/*
 * Builds the page on which a law's two parameters are edited, and keeps fields, stored law, range
 * and explanations in step. SetupForKind turns the selected law into texts, loadFields puts them
 * into the fields, Validate reads them back and locks or unlocks the editor, and StoreParameters
 * writes valid values into the editor's working copy. The range and explanations are computed from
 * that copy, so they have to come after storing. The error line's enabled state doubles as the
 * page's "invalid" flag, which Validate sets and UpdateExplanations reads.
 */
#include "pages/CSL2Parameters.h"

#include "controls/Input.h"
#include "controls/XHTMLStatic.h"
#include "pages/CSaisieLoiSecondEd.h"
#include "pages/DialogParts.h"
#include "pages/LawParameterTexts.h"
#include "widgets/ColorRef.h"
#include "widgets/ControlId.h"
#include "widgets/DialogUnits.h"
#include "widgets/PlainGroupBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kFieldLimit = 15;
// Five characters hold the initial "0.005" as well as a value such as "99.99".
constexpr int kPercentLimit = 5;

// Gives a new widget its control id and its rectangle in dialog units, and returns it with its own
// type, so that creation and assignment fit in one expression. The widgets are children of the
// page, which deletes them.
template <class W>
W* placed(W* w, const controls::DialogUnits& du, int id, int left, int top, int width, int height) {
    controls::setCtrlId(*w, id);
    du.place(*w, left, top, width, height);
    return w;
}

void setNavy(QWidget& w) { setTextColour(w, controls::kNavy); }

}  // namespace

CSL2Parameters::CSL2Parameters(CSaisieLoiSecondEd* editor) : QWidget(editor), m_pEditor(editor) {
    setObjectName(QStringLiteral("226"));
    // The font has to be set before the dialog units are made from it, or the whole layout would
    // be scaled for another font.
    setFont(editor->font());
    const controls::DialogUnits du(font());
    setFixedSize(du.x(278), du.y(196));
    move(editor->pageOrigin());

    const auto label = [&](const QString& text, int id, int l, int t, int w, int h) {
        auto* lb = placed(new QLabel(text, this), du, id, l, t, w, h);
        setNavy(*lb);
        return lb;
    };
    const auto html = [&](const QString& text, int id, int l, int t, int w, int h) {
        auto* x = placed(new CXHTMLStatic(this), du, id, l, t, w, h);
        x->setTransparent(true);
        x->SetWindowText(text);
        return x;
    };
    // The real flag chooses whether the field takes real numbers. For the two parameters it is
    // only a starting value, as SetupForKind sets it again for each law kind.
    const auto field = [&](int id, int l, int t, int w, int limit, bool real) {
        auto* f = placed(new CInput(this), du, id, l, t, w, 12);
        f->setMaxLength(limit);
        f->setRealMode(real);
        return f;
    };

    auto* parameters = placed(new controls::PlainGroupBox(QStringLiteral("Law Parameters"), this), du, kIdParameterGroup,
                              0, 0, 278, 62);
    m_InfoGroup = placed(new controls::PlainGroupBox(QStringLiteral("Information on mathematical law values generated"), this),
                         du, kIdInfoGroup, 0, 66, 278, 130);
    // Lowered behind their siblings so that the frames don't cover the controls inside them.
    parameters->lower();
    m_InfoGroup->lower();

    m_P1Label = label(QString(), kIdP1Label, 6, 12, 64, 8);
    m_P2Label = label(QString(), kIdP2Label, 6, 28, 64, 8);
    m_P1Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_P2Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_P1 = field(kIdP1, 72, 10, 60, kFieldLimit, false);
    m_P2 = field(kIdP2, 72, 26, 60, kFieldLimit, false);
    m_P1Note = label(QString(), kIdP1Note, 136, 12, 74, 8);
    m_P2Note = label(QString(), kIdP2Note, 136, 28, 138, 8);
    m_RestoreDefaults = placed(new QPushButton(QStringLiteral("Restore Defaults ..."), this), du,
                               kIdRestoreDefaults, 204, 8, 68, 14);
    m_RangeLabel = label(QStringLiteral("Calculated Range:"), kIdRangeLabel, 6, 46, 64, 8);
    m_Range = html(QString(), kIdRange, 72, 45, 200, 10);
    // The error line lies on the same strip as the range label and the range, so they take turns:
    // Validate hides one side when it shows the other.
    m_Error = html(QString(), kIdError, 6, 45, 266, 10);
    m_Error->hide();

    m_Explanation = html(QString(), kIdExplanation, 6, 76, 266, 36);
    // Taken right after placement, before any update has shortened the box. UpdateExplanations
    // measures every reduction from this height.
    m_nBoxHeight = m_Explanation->height();
    m_Percent = field(kIdPercent, 6, 96, 28, kPercentLimit, true);
    m_Percentile = html(QString(), kIdPercentile, 36, 98, 236, 10);
    m_ProbabilityLabel = label(QStringLiteral("The probability of the integer value "), kIdProbabilityLabel,
                               6, 112, 118, 8);
    m_K = field(kIdK, 124, 110, 30, kFieldLimit, false);
    m_Probability = html(QString(), kIdProbability, 156, 112, 116, 10);
    m_CumulativeLabel = label(QStringLiteral("For a cumulative frequency:"), kIdCumulativeLabel, 6, 126, 120, 8);
    m_FromCaption = html(QString(), kIdFromCaption, 6, 140, 32, 10);
    m_N1 = field(kIdN1, 38, 138, 30, kFieldLimit, false);
    m_EqualCaption = html(QString(), kIdEqualCaption, 70, 140, 78, 10);
    m_Percent1 = field(kIdPercent1, 148, 138, 26, kPercentLimit, true);
    m_Choose1 = html(QStringLiteral("% you should choose a"), kIdChoose1, 176, 140, 96, 10);
    m_First = html(QString(), kIdFirst, 38, 153, 234, 10);
    m_From = label(QStringLiteral("from"), kIdFrom, 6, 168, 32, 8);
    m_N2 = field(kIdN2, 38, 166, 30, kFieldLimit, false);
    m_InfinityCaption = html(QString(), kIdInfinityCaption, 70, 168, 110, 10);
    m_Percent2 = field(kIdPercent2, 182, 166, 26, kPercentLimit, true);
    m_Choose2 = html(QStringLiteral("% you should choose a"), kIdChoose2, 210, 168, 62, 10);
    m_Second = html(QString(), kIdSecond, 38, 181, 234, 10);

    for (CInput* f : {m_K, m_N1, m_Percent1, m_N2, m_Percent2}) f->setText(QStringLiteral("1"));
    m_Percent->setText(QStringLiteral("0.005"));

    // textEdited fires for the user's typing but not for setText, so loading the fields from code
    // doesn't start a validation and a store halfway through.
    connect(m_P1, &QLineEdit::textEdited, this, [this] { OnChangeP1(); });
    connect(m_P2, &QLineEdit::textEdited, this, [this] { OnChangeP2(); });
    for (CInput* f : {m_Percent, m_K, m_N1, m_Percent1, m_N2, m_Percent2})
        connect(f, &QLineEdit::textEdited, this, [this] { UpdateExplanations(); });
    connect(m_RestoreDefaults, &QPushButton::clicked, this, [this] { OnRestoreDefaults(); });
    hide();
    m_pEditor->UpdateButtons();
}

// Called to show the selected law. The order is fixed: the texts are prepared, loaded into the
// fields, and only then validated, because Validate reads the fields and not the prepared strings.
void CSL2Parameters::Refresh() {
    const int kind = m_pEditor->typeSelection();
    SetupForKind(kind);
    loadFields();
    if (Validate()) {
        StoreParameters(kind);
        m_pEditor->UpdateButtons();
    }
    ShowRange();
    // Goes through the path of a typed change once, which also refreshes the law's row in the
    // editor's list.
    OnChangeP1();
    UpdateExplanations();
}

void CSL2Parameters::loadFields() {
    // Validate later copies the fields back into these same strings, so from then on they hold
    // what the fields accepted, cut to 15 characters if the text was longer.
    m_P1->setText(m_strP1);
    m_P2->setText(m_strP2);
}

void CSL2Parameters::SetupForKind(int kind) {
    const int row = m_pEditor->selectedIndex();
    if (row < 0 || row >= kLawCount) return;
    m_P1Note->clear();
    m_P2Note->clear();
    // Mode and length are reset first so that nothing of the previous law's setup remains. Nothing
    // is put into the fields here; the new texts wait in m_strP1 and m_strP2 for loadFields.
    m_P1->setRealMode(false);
    m_P2->setRealMode(false);
    m_P1->setMaxLength(kFieldLimit);
    m_P2->setMaxLength(kFieldLimit);
    // With m_bShowDefaults set the setup is asked for the kind's defaults instead of the law's
    // stored values. OnRestoreDefaults sets the flag just for its own run.
    const LawFieldSetup s =
        lawFieldSetup(kind, m_pEditor->workingCopy().laws().law[row], m_bShowDefaults != 0);
    m_P1Label->setText(s.p1Label);
    m_P2Label->setText(s.p2Label);
    m_P1Note->setText(s.p1Note);
    m_P2Note->setText(s.p2Note);
    m_P1->setEnabled(s.p1Enabled);
    m_P2->setEnabled(s.p2Enabled);
    m_P1->setRealMode(s.p1Real);
    m_P2->setRealMode(s.p2Real);
    m_strP1 = s.p1Text;
    m_strP2 = s.p2Text;
    // The list's "Default" law is shown, never edited.
    const bool isDefault = row == 0;
    if (isDefault) {
        m_P1->setEnabled(false);
        m_P2->setEnabled(false);
    }
    // Restoring needs an editable law and a chosen kind, since the defaults depend on the kind.
    m_RestoreDefaults->setEnabled(!isDefault && kind != kNoLawKind);
}

void CSL2Parameters::markField(CInput* field, bool invalid, bool wasInvalid) {
    // Returns early only when the field was valid and still is. An invalid field is coloured again
    // at each check, and one that has just become valid goes back to navy.
    if (invalid == wasInvalid && !invalid) return;
    setTextColour(*field, invalid ? controls::kRed : controls::kNavy);
    field->update();
}

bool CSL2Parameters::Validate() {
    // The strings always follow the fields, even when the text is invalid; the working copy
    // changes only in StoreParameters.
    m_strP1 = m_P1->text();
    m_strP2 = m_P2->text();
    const bool was1 = m_bP1Invalid != 0;
    const bool was2 = m_bP2Invalid != 0;
    const LawValidation v =
        validateLawParameters(m_pEditor->typeSelection(), m_pEditor->listKind(), m_strP1, m_strP2);
    m_bP1Invalid = v.p1Invalid ? 1 : 0;
    m_bP2Invalid = v.p2Invalid ? 1 : 0;
    if (!v.error.isEmpty()) m_Error->SetWindowText(v.error);
    markField(m_P1, v.p1Invalid, was1);
    markField(m_P2, v.p2Invalid, was2);
    if (!v.valid()) {
        m_RangeLabel->hide();
        m_Range->hide();
        m_Error->show();
        m_Error->setEnabled(true);
    } else {
        m_Error->setEnabled(false);
        m_Error->hide();
        // Only the label comes back here. The range itself is shown again by UpdateExplanations,
        // which callers run after ShowRange has renewed its text.
        m_RangeLabel->show();
    }
    // Both branches above have set the enabled state, so it now stands for "a parameter is
    // invalid".
    const bool locked = m_Error->isEnabled();
    m_pEditor->SetEditLock(locked);
    return !locked;
}

void CSL2Parameters::StoreParameters(int kind) {
    const int row = m_pEditor->selectedIndex();
    // Without a type chosen there is nothing to store: the law keeps its kind and parameters.
    if (kind == kNoLawKind || row < 0 || row >= kLawCount) return;
    LawRecord& law = m_pEditor->workingCopy().laws().law[row];
    law.kind = kind;
    law.p1 = lawTextValue(m_strP1);
    // The exponential law has a single parameter, so its stored second value is left as it was.
    if (kind != static_cast<int>(LawKind::Exponential)) law.p2 = lawTextValue(m_strP2);
}

// Reads the law from the working copy, not from the fields, so new values have to be stored first.
void CSL2Parameters::ShowRange() {
    const int row = m_pEditor->selectedIndex();
    if (row < 0 || row >= kLawCount) return;
    m_Range->SetWindowText(lawRangeHtml(m_pEditor->workingCopy().laws().law[row], m_pEditor->listKind()));
}

void CSL2Parameters::OnChangeP1() { OnChangeParameter(m_P1); }
void CSL2Parameters::OnChangeP2() { OnChangeParameter(m_P2); }

void CSL2Parameters::OnChangeParameter(CInput* field) {
    const bool enabled = field->isEnabled();
    // A disabled field, as for the "Default" law, is neither validated nor stored; its list row
    // and explanations are still refreshed.
    if (enabled && Validate()) {
        StoreParameters(m_pEditor->typeSelection());
        m_pEditor->UpdateButtons();
    }
    // The flags were renewed by Validate just above. With an invalid parameter the old range text
    // stays, hidden behind the error line.
    if (!m_bP1Invalid && !m_bP2Invalid && enabled) ShowRange();
    m_pEditor->RefreshLawRow(m_pEditor->selectedIndex());
    field->update();
    UpdateExplanations();
}

void CSL2Parameters::OnRestoreDefaults() {
    const int kind = m_pEditor->typeSelection();
    m_bShowDefaults = 1;
    SetupForKind(kind);
    // Stores straight from the strings that SetupForKind has just filled. Validate must not run
    // before loadFields: it would read the old field texts and overwrite the defaults in those
    // strings.
    StoreParameters(kind);
    loadFields();
    Validate();
    ShowRange();
    UpdateExplanations();
    m_pEditor->RefreshLawRow(m_pEditor->selectedIndex());
    // Cleared last, so the next SetupForKind shows the stored values again.
    m_bShowDefaults = 0;
}

void CSL2Parameters::showExplanationRows(bool probability, bool others) {
    // The casts give the list one element type, without which the loop's braces wouldn't compile
    // for mixed widget classes. The second loop names the list type for the same reason.
    for (QWidget* w : {static_cast<QWidget*>(m_ProbabilityLabel), static_cast<QWidget*>(m_K),
                       static_cast<QWidget*>(m_Probability)})
        w->setVisible(probability);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_Percent, m_Percentile, m_CumulativeLabel, m_FromCaption, m_N1, m_EqualCaption, m_Percent1,
             m_Choose1, m_First, m_From, m_N2, m_InfinityCaption, m_Percent2, m_Choose2, m_Second})
        w->setVisible(others);
}

void CSL2Parameters::UpdateExplanations() {
    // The box gets back what it gave up at the last update.
    m_Explanation->resize(m_Explanation->width(), m_nBoxHeight);
    m_bShrunk = 0;
    m_nTaken = 0;
    const int row = m_pEditor->selectedIndex();
    // With an invalid parameter or no selected law there is nothing reliable to explain, so the
    // rows are hidden and the group is disabled.
    if (m_Error->isEnabled() || row < 0 || row >= kLawCount) {
        m_Explanation->hide();
        showExplanationRows(false, false);
        m_InfoGroup->setEnabled(false);
        update();
        return;
    }
    m_Range->show();
    m_InfoGroup->show();
    m_InfoGroup->setEnabled(true);
    m_Explanation->show();
    LawExplanationFields f;
    f.percent = m_Percent->text();
    f.k = m_K->text();
    f.n1 = m_N1->text();
    f.percent1 = m_Percent1->text();
    f.n2 = m_N2->text();
    f.percent2 = m_Percent2->text();
    // The first parameter is passed as typed text too, next to the law record with its stored
    // number.
    f.p1Text = m_strP1;
    const LawExplanation e =
        explainLaw(m_pEditor->typeSelection(), m_pEditor->workingCopy().laws().law[row], f);
    m_Explanation->SetWindowText(e.main);
    showExplanationRows(e.probabilityRow, e.percentileAndCumulativeRows);
    m_Percentile->SetWindowText(e.percentile);
    m_Probability->SetWindowText(e.probability);
    m_FromCaption->SetWindowText(e.fromCaption);
    m_EqualCaption->SetWindowText(e.equalCaption);
    m_InfinityCaption->SetWindowText(e.infinityCaption);
    m_First->SetWindowText(e.first);
    m_Second->SetWindowText(e.second);
    if (e.shrink == ExplanationShrink::Third) m_nTaken = m_nBoxHeight / 3;
    // Integer division makes the two reductions round differently: a box 62 pixels high gives up
    // 62 / 3 = 20 for a third, but (62 / 4) * 2 = 30 for a half, leaving 42 or 32. Without a
    // shrink request m_nTaken stays 0 and the box keeps its full height.
    if (e.shrink == ExplanationShrink::Half) m_nTaken = (m_nBoxHeight / 4) * 2;
    if (m_nTaken > 0) {
        m_Explanation->resize(m_Explanation->width(), m_nBoxHeight - m_nTaken);
        m_bShrunk = 1;
    }
    update();
}
