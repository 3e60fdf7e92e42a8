/*
 * Holds the four law pictures and swaps them in a single label as the type list changes. The
 * pictures are loaded once in the constructor, so UpdatePicture(), which the editor's ShowTab()
 * calls before showing the page, only picks one. The kind comes from the editor's type list, not
 * from the stored law.
 */
#include "pages/CSL2Theory.h"

#include "pages/CSaisieLoiSecondEd.h"
#include "pages/LawPictures.h"
#include "widgets/ControlId.h"
#include "widgets/DialogUnits.h"

#include <QLabel>

CSL2Theory::CSL2Theory(CSaisieLoiSecondEd* editor)
    : QWidget(editor), m_pEditor(editor), m_Picture(new QLabel(this)) {
    setObjectName(QStringLiteral("227"));
    setFont(editor->font());
    const controls::DialogUnits du(font());
    setFixedSize(du.x(278), du.y(196));
    // pageOrigin() is read once here, so the editor must have computed it before creating this
    // page.
    move(editor->pageOrigin());
    controls::setCtrlId(*m_Picture, kIdPicture);
    m_Uniform = lawPicture(kUniformPicture);
    m_Exponential = lawPicture(kExponentialPicture);
    m_Pareto = lawPicture(kParetoPicture);
    m_Gauss = lawPicture(kGaussPicture);
    hide();
}

void CSL2Theory::UpdatePicture() {
    const int kind = m_pEditor->typeSelection();
    if (kind < 0 || kind >= m_pEditor->workingCopy().offeredKinds()) return;
    const QPixmap* pm = &m_Uniform;
    QPoint at(85, 4);
    switch (static_cast<LawKind>(kind)) {
    case LawKind::Uniform: m_nShown = kUniformPicture; break;
    case LawKind::Exponential: pm = &m_Exponential; m_nShown = kExponentialPicture; break;
    case LawKind::Gauss: pm = &m_Gauss; m_nShown = kGaussPicture; break;
    case LawKind::Pareto:
        // The wide Pareto picture starts further left, in both lists that offer it.
        pm = &m_Pareto;
        m_nShown = kParetoPicture;
        at = QPoint(18, 4);
        break;
    }
    m_Picture->setPixmap(*pm);
    m_Picture->resize(pm->size());
    m_Picture->move(at);
}
