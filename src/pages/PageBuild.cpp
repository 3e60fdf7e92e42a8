/*
 * Builds a page from template coordinates. The constructor fixes the page's font and size; label
 * and group then create a child of the page, pass it through put for its place and control id, and
 * set its colour. interfaceButton places its widget itself, because that size is in pixels. The
 * page owns these children and deletes them with itself.
 */
#include "pages/PageBuild.h"

#include <QGroupBox>
#include <QLabel>

#include "controls/CxSkinButton.h"
#include "controls/SkinBitmaps.h"
#include "pages/DialogParts.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/PlainGroupBox.h"

// The units and the page use the same font; changing one without the other would put the scaled
// rectangles out of step with the text.
PageBuild::PageBuild(QWidget& page, int width, int height)
    : m_page(page), m_units(controls::designFont(QStringLiteral("Arial"), 9)) {
    page.setFont(controls::designFont(QStringLiteral("Arial"), 9));
    page.setFixedSize(m_units.x(width), m_units.y(height));
    controls::setDialogRoot(page);
}

void PageBuild::placeWidget(QWidget& w, int id, int x, int y, int width, int height) {
    // Reparenting is skipped when not needed, since setParent hides a widget.
    if (w.parentWidget() != &m_page) w.setParent(&m_page);
    m_units.place(w, x, y, width, height);
    // Id 0 leaves the widget without a control id.
    if (id != 0) controls::setCtrlId(w, id);
}

QLabel* PageBuild::label(int id, const QString& text, int x, int y, int width, int height, controls::ColorRef color) {
    auto* l = put(new QLabel(text, &m_page), id, x, y, width, height);
    setTextColour(*l, color);
    return l;
}

QGroupBox* PageBuild::group(int id, const QString& title, int x, int y, int width, int height, controls::ColorRef color) {
    auto* g = put(new controls::PlainGroupBox(title, &m_page), id, x, y, width, height);
    setTextColour(*g, color);
    g->lower();  // a frame lies under the row controls it surrounds
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    return g;
}

CxSkinButton* PageBuild::interfaceButton(int id, int x, int y) {
    auto* b = new CxSkinButton(&m_page);
    controls::setCtrlId(*b, id);
    b->SetSkin(controls::kRowButtonBitmap, controls::kRowButtonBitmap, controls::kRowButtonBitmap,
               controls::kRowButtonDisabledBitmap, controls::kRowButtonBitmap, 0, 0, 1, 0);
    // Only the position is scaled; the 14 x 14 size stays in pixels.
    b->setGeometry(m_units.x(x), m_units.y(y), 14, 14);
    return b;
}
