/*
 * Remembers one picture id, accepted only if the picture exists, and draws it over the whole
 * widget at each paint, so resizing rescales it.
 */
#include "controls/EnhMetaFileCtrl.h"

#include "controls/EmfPictures.h"

#include <QPainter>

CEnhMetaFileCtrl::CEnhMetaFileCtrl(QWidget* parent) : QWidget(parent) {}

bool CEnhMetaFileCtrl::LoadEmf(unsigned id) {
    if (!hasEmfPicture(id)) return false;
    m_hEnhMetaFile = id;
    update();
    return true;
}

void CEnhMetaFileCtrl::paintEvent(QPaintEvent*) {
    if (m_hEnhMetaFile == 0) return;
    QPainter p(this);
    drawEmfPicture(m_hEnhMetaFile, p, QRectF(rect()));
}
