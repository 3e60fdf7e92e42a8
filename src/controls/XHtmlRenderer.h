// Lays the runs of the HTML label out with word wrapping and draws them. GUI thread (fonts).
#pragma once
#include "controls/XHtmlParser.h"

#include <QFont>
#include <QRect>
#include <QStringList>
#include <QVector>

class QPainter;

struct XHtmlLink {
    QRect rect;     // hot rectangle in the label's coordinates
    QString target;
};

struct XHtmlRenderResult {
    QVector<XHtmlLink> links;
    int bottom = 0;  // y below the last line laid out
};

// Draws `runs` into `area` with `baseFont` as the label's own font; backgrounds are filled
// behind the text unless `transparent`. `painter` may be null to lay out without drawing.
XHtmlRenderResult renderXHtml(QPainter* painter, const std::vector<HtmlRun>& runs,
                              const QRect& area, const QFont& baseFont, bool transparent);
