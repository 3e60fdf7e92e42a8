/*
 * Decides character by character what may enter the edit; typed keys may also be one of a few
 * control characters before acceptsChar is asked.
 */
#include "controls/Input.h"

CInput::CInput(QWidget* parent) : FilteredLineEdit(parent) {}

bool CInput::acceptsChar(QChar c, const QString& text) const {
    // The range covers ASCII digits only; digits of other scripts are refused.
    if (c >= u'0' && c <= u'9') {
        return true;
    }
    return m_bDecimal && c == u'.' && !text.contains(u'.');
}

bool CInput::FilterChar(QChar ch, int, int) {
    switch (ch.unicode()) {
    case 8: case 9: case 12: case 13: case 16: case 17:
        return true;
    default:
        return acceptsChar(ch, text());
    }
}

bool CInput::FilterSysChar(QChar ch, int repeatCount, int flags) { return FilterChar(ch, repeatCount, flags); }
