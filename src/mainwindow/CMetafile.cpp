/*
 * Draws a brace as one line through seven points, shaped by the width and height kept in m_rect
 * and coloured from g_Context at each paint. The attach functions create, place and bind the
 * widget; the general one leaves it hidden, and the sender page's one builds on it and then shows
 * it.
 */
#include "mainwindow/CMetafile.h"

#include "core/Context.h"
#include "pages/CSenderParameters.h"
#include "widgets/ControlId.h"
#include "widgets/DialogUnits.h"
#include "widgets/SystemColors.h"

#include <QPainter>

CMetafile::CMetafile(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

// For w = 10 and h = 100 the line runs (0,0), (5,10), (5,40), (10,50), (5,60), (5,90), (0,100).
// Below a height of 40 the upright parts would double back.
std::array<QPoint, 7> bracePoints(int w, int h) {
    return {QPoint(0, 0),          QPoint(w / 2, 10),      QPoint(w / 2, h / 2 - 10), QPoint(w, h / 2),
            QPoint(w / 2, h / 2 + 10), QPoint(w / 2, h - 10), QPoint(0, h)};
}

controls::ColorRef braceColour(bool unitary) {
    return unitary ? controls::GetSysColor(controls::kColorGrayText) : controls::kBlack;
}

void CMetafile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPen pen(controls::fromColorRef(braceColour(g_Context.unitaryMode == 1)));
    pen.setWidth(2);
    pen.setStyle(Qt::SolidLine);
    p.setPen(pen);
    const std::array<QPoint, 7> points = bracePoints(m_rect.width(), m_rect.height());
    p.drawPolyline(points.data(), static_cast<int>(points.size()));
}

CMetafile* attachModeBracket(QWidget& page, int id, int left, int top, int width, int height) {
    auto* bracket = new CMetafile(&page);
    controls::setCtrlId(*bracket, id);
    controls::DialogUnits(page.font()).place(*bracket, left, top, width, height);
    // Copied once, after placing: paintEvent draws from m_rect, so a later resize needs it set
    // again.
    bracket->m_rect = bracket->geometry();
    bracket->m_hWnd = bracket;
    bracket->hide();
    return bracket;
}

CMetafile* attachSenderParametersBracket(QWidget& page) {
    using P = CSenderParameters;
    CMetafile* bracket = attachModeBracket(page, P::kIdModeBracket, P::kBracketLeft, P::kBracketTop, P::kBracketWidth,
                                           P::kBracketHeight);
    bracket->show();
    return bracket;
}
