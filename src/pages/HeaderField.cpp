#include "pages/HeaderField.h"

#include "widgets/ColorRef.h"

HeaderField::HeaderField(QWidget* parent) : CMyEdit(parent) {
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    m_bNavyText = 1;
    m_bArrowCursor = 1;
    m_bGreyBackground = 1;
    // A caption on the button face: no frame, and its start shown when it is written.
    setFrame(false);
    connect(this, &QLineEdit::textChanged, this, [this] { setCursorPosition(0); });
}

void HeaderField::paintEvent(QPaintEvent* e) {
    if (!m_bHot) {
        CMyEdit::paintEvent(e);
        return;
    }
    QPalette p = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Text, Qt::white);
        p.setColor(group, QPalette::Base, controls::fromColorRef(controls::kNavy));
    }
    setPalette(p);
    FilteredLineEdit::paintEvent(e);  // CMyEdit would put its own colours back
}
