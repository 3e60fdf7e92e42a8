/*
 * Draws a button from pictures or plain colours and adds check-box and radio behaviour to
 * QPushButton. Mouse and key handlers update the hover, tracking and checked bytes; paintEvent
 * then picks the face in the order disabled, pressed or checked, hover, focus, normal, and draws
 * the edge and caption over it. The checked state lives in m_bChecked, not in Qt's own checkable
 * state, so code must read it through GetCheck.
 */
#include "controls/CxSkinButton.h"

#include "controls/SkinBitmaps.h"
#include "widgets/SystemColors.h"
#include "core/FlowmillApp.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <algorithm>
#include <utility>

using namespace controls;

namespace {
QColor sys(int index) { return fromColorRef(GetSysColor(index)); }

// The four lines of a Windows 3-D edge: outer then inner, each top-left and bottom-right.
void drawEdge(QPainter& p, const QRect& r, bool sunken) {
    const QColor outerTl = sunken ? sys(kColorBtnShadow) : sys(kColor3dLight);
    const QColor outerBr = sunken ? sys(kColorBtnHighlight) : sys(kColor3dDkShadow);
    const QColor innerTl = sunken ? sys(kColor3dDkShadow) : sys(kColorBtnHighlight);
    const QColor innerBr = sunken ? sys(kColor3dLight) : sys(kColorBtnShadow);
    auto frame = [&p](const QRect& f, const QColor& tl, const QColor& br) {
        p.setPen(tl);
        p.drawLine(f.left(), f.bottom(), f.left(), f.top());
        p.drawLine(f.left(), f.top(), f.right(), f.top());
        // Drawn second, so the two shared corners, top-right and bottom-left, end up in the
        // bottom-right colour.
        p.setPen(br);
        p.drawLine(f.right(), f.top(), f.right(), f.bottom());
        p.drawLine(f.right(), f.bottom(), f.left(), f.bottom());
    };
    frame(r, outerTl, outerBr);
    frame(r.adjusted(1, 1, -1, -1), innerTl, innerBr);
}
}  // namespace

CxSkinButton::CxSkinButton(QWidget* parent)
    : QPushButton(parent), m_crText(GetSysColor(kColorBtnText)), m_crFace(GetSysColor(kColorBtnFace)) {
    setAttribute(Qt::WA_Hover, true);
}

// The check-box bit is tested first, so 0x3 and 0x6 give kCheckBox. 0x4 and 0x9 give kRadio, while
// 0x1 or 0x8 alone stays kPush.
int CxSkinButton::typeFromStyle(std::uint32_t style) {
    if ((style & 0x2u) != 0) {
        return kCheckBox;
    }
    if ((style & 0x4u) != 0 || (style & 0x9u) == 0x9u) {
        return kRadio;
    }
    return kPush;
}

void CxSkinButton::PreSubclassWindow(std::uint32_t style) { m_nType = typeFromStyle(style); }

void CxSkinButton::SetSkin(int normal, int down, int over, int disabled, int focus, int mask,
                           std::int16_t drawMode, std::int16_t border, std::int16_t focusMargin) {
    m_bmpNormal = LoadSkinBitmap(normal);
    m_bmpDown = LoadSkinBitmap(down);
    m_bmpOver = LoadSkinBitmap(over);
    m_bmpDisabled = disabled != 0 ? LoadSkinBitmap(disabled) : m_bmpNormal;
    m_bmpFocus = LoadSkinBitmap(focus);
    m_bmpMask = {};
    m_nDrawMode = std::clamp<std::int16_t>(drawMode, 0, 2);
    m_nBorder = border;
    m_nFocusMargin = std::max<std::int16_t>(focusMargin, 0);
    if (mask != 0) {
        m_bmpMask = LoadSkinBitmap(mask);
        m_hRegion = m_bmpMask.isNull() ? QRegion() : RegionFromMask(m_bmpMask.toImage());
        if (!m_hRegion.isEmpty()) {
            setMask(m_hRegion);
        }
        // Draw mode 0 does not scale pictures, so the button takes the mask's size to keep its
        // shape and face aligned.
        if (m_nDrawMode == 0 && !m_bmpMask.isNull()) {
            resize(m_bmpMask.size());
        }
    }
    update();
}

ColorRef CxSkinButton::SetTextColor(ColorRef color) { return std::exchange(m_crText, color); }
ColorRef CxSkinButton::SetBkColor(ColorRef color) { return std::exchange(m_crFace, color); }

void CxSkinButton::SetCheck(bool checked) {
    // A push button cannot be checked: a request to check it stores 0.
    m_bChecked = (checked && m_nType != kPush) ? 1 : 0;
    if (m_nType == kRadio && m_bChecked != 0 && parentWidget() != nullptr) {
        // Only direct children of the same parent with the same m_radioGroup are told to uncheck;
        // a radio without a parent affects no other button. The queued call is dropped if its
        // target is destroyed first.
        for (CxSkinButton* other : parentWidget()->findChildren<CxSkinButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->m_radioGroup == m_radioGroup) {
                // Posted, as the design's group message is: the others answer after this returns.
                QMetaObject::invokeMethod(other, [other] { other->uncheckFromGroup(); }, Qt::QueuedConnection);
            }
        }
    }
    update();
}

void CxSkinButton::uncheckFromGroup() {
    if (m_bChecked != 0) {
        m_bChecked = 0;
        update();
    }
}

// Paints one face by draw mode: 0 places it unscaled at the top left, 1 stretches picture and mask
// to the button, 2 tiles the picture and ignores the mask.
void CxSkinButton::drawPicture(QPainter& p, const QPixmap& pm) const {
    QPixmap face = pm;
    QPixmap mask = m_bmpMask;
    if (m_nDrawMode == 1) {
        face = pm.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!mask.isNull()) {
            // Fast scaling adds no new colours. Smooth scaling would blend greys along the mask's
            // edge and blur the line between white and the rest.
            mask = mask.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
    }
    if (m_nDrawMode == 2) {
        p.drawTiledPixmap(rect(), face);
        return;
    }
    // With a mask, the background shows through where the mask is white.
    p.save();
    // The clip must end with this picture, because the caller goes on to draw the edge and caption
    // with the same painter; hence the save and restore.
    if (!mask.isNull()) {
        p.setClipRegion(RegionFromMask(mask.toImage()));
    }
    p.drawPixmap(0, 0, face);
    p.restore();
}

void CxSkinButton::drawCaption(QPainter& p, bool disabled) const {
    const int inset = m_nFocusMargin + 2;
    const bool oneLineFits = fontMetrics().horizontalAdvance(text()) < width();
    // A caption that fits on one line of a main button starts 10 pixels down, any other 3. With a
    // focus margin of 4, the sides are inset by 6.
    const int down = isMainButton() && oneLineFits ? 10 : 3;
    const QRect r = rect().adjusted(inset, down + (disabled ? 1 : 0), -inset, 0);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip;
    p.setFont(font());
    if (disabled) {
        // Embossed text: a highlight copy one pixel low, then the grey text over it, moved back up
        // to the height of an enabled caption.
        p.setPen(sys(kColorBtnHighlight));
        p.drawText(r, flags, text());
        p.setPen(sys(kColorGrayText));
        p.drawText(r.translated(-1, -1), flags, text());
        return;
    }
    p.setPen(fromColorRef(m_crText));
    p.drawText(r, flags, text());
}

void CxSkinButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (!isEnabled()) {
        if (!m_bmpDisabled.isNull()) {
            // Filled first because the picture may not cover the button: the mask can cut parts
            // away, and in draw mode 0 it may be smaller.
            p.fillRect(r, sys(kColorBtnFace));
            drawPicture(p, m_bmpDisabled);
        } else {
            p.fillRect(r, sys(kColorBtnFace));
        }
        if (m_nBorder != 0) {
            drawEdge(p, r, false);
        }
        drawCaption(p, true);
        return;
    }
    if (isDown() || m_bChecked != 0) {
        p.fillRect(r, sys(kColorBtnFace));
        // Without a down picture the face is the plain system colour, not the normal picture or
        // m_crFace, and only the sunken edge, if there is a border, shows the press.
        if (!m_bmpDown.isNull()) {
            drawPicture(p, m_bmpDown);
        }
        if (m_nBorder != 0) {
            drawEdge(p, r, true);
        }
    } else {
        // m_crFace is seen only here. Without a normal picture, the over and focus pictures are
        // not used either.
        if (m_bmpNormal.isNull()) {
            p.fillRect(r, fromColorRef(m_crFace));
        } else {
            p.fillRect(r, sys(kColorBtnFace));
            // Hover beats focus, and a state without a picture falls through: a hovered, focused
            // button with no over picture shows m_bmpFocus.
            const QPixmap& pm = (m_bHover != 0 && !m_bmpOver.isNull())     ? m_bmpOver
                                : (hasFocus() && !m_bmpFocus.isNull()) ? m_bmpFocus
                                                                        : m_bmpNormal;
            drawPicture(p, pm);
        }
        if (m_nBorder != 0) {
            drawEdge(p, r, false);
        }
        if (hasFocus() && m_nFocusMargin > 0) {
            QStyleOptionFocusRect fr;
            fr.initFrom(this);
            fr.rect = r.adjusted(m_nFocusMargin, m_nFocusMargin, -m_nFocusMargin, -m_nFocusMargin);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
        }
    }
    drawCaption(p, false);
}

void CxSkinButton::enterEvent(QEnterEvent* e) {
    // The hover look stays off while a left press is being tracked, even if the pointer leaves and
    // comes back.
    if (m_bHover == 0 && m_bTracking == 0) {
        m_bHover = 1;
        update();
    }
    QPushButton::enterEvent(e);
}

void CxSkinButton::leaveEvent(QEvent* e) {
    m_bHover = 0;
    update();
    QPushButton::leaveEvent(e);
}

void CxSkinButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // The release does not set this again, so the over picture returns only when the pointer
        // next enters the button.
        m_bHover = 0;
        m_bTracking = 1;
    }
    QPushButton::mousePressEvent(e);
}

void CxSkinButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        // A release outside the button leaves the check state alone. Inside, the state changes
        // before QPushButton's handler emits clicked, so a slot that calls GetCheck sees the new
        // value.
        if (rect().contains(e->position().toPoint())) {
            if (m_nType == kCheckBox) {
                SetCheck(m_bChecked == 0);
            } else if (m_nType == kRadio) {
                SetCheck(true);
            }
        }
        m_bTracking = 0;
        update();
    }
    QPushButton::mouseReleaseEvent(e);
}

// Qt delivers the second press of a double click as this event; handled as a press, it starts
// tracking and shows the down look again.
void CxSkinButton::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CxSkinButton::keyPressEvent(QKeyEvent* e) {
    // The check changes on the key press, before QPushButton emits clicked on the release.
    // Auto-repeat is skipped, or holding Space would keep flipping a check box.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        if (m_nType == kCheckBox) {
            SetCheck(m_bChecked == 0);
        } else if (m_nType == kRadio) {
            SetCheck(true);
        }
    }
    QPushButton::keyPressEvent(e);
}
