/*
 * Builds and refreshes the overlay fields of the scenario-mode views and finds the live tables
 * behind their statistics. rowField() creates a field over one list line, and setFieldText() later
 * updates it. The two table functions go through the page globals at each call and hold nothing,
 * so a caller asks again instead of keeping the pointer across a page's lifetime.
 */
#include "mainwindow/AutoStatsLayout.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/StatisticsPaint.h"
#include "pages/CReceiver.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "widgets/ControlId.h"

#include <QKeyEvent>

namespace autostats {

namespace {
constexpr int kSenderPageTableId = 1975;
}  // namespace

QString noticeText() {
    return QStringLiteral(
        "The Automation Tool for Flowmill V2 is running a scenario. You can view the statistics in the different tabs only.");
}

CMyEdit* rowField(QWidget& view, int id, const QWidget& list, int n, int x0, int x1, bool centred) {
    auto* f = new CMyEdit(&view);
    controls::setCtrlId(*f, id);
    const QRect line = controls::statisticsLineRect(n, list.width(), list.height());
    // The field is a child of the view, not of the list, so the list's own position is added; list
    // and view must share one coordinate system, and the list must already have its final
    // geometry.
    f->setGeometry(list.x() + x0, list.y() + line.top(), x1 - x0, line.height());
    f->setFrame(false);
    f->setReadOnly(true);
    f->setFocusPolicy(Qt::NoFocus);
    f->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    f->m_bNavyText = 1;
    f->m_bArrowCursor = 1;
    f->m_bContextMenuOn = 0;
    f->setCursor(Qt::ArrowCursor);
    f->raise();
    return f;
}

void setFieldText(CMyEdit& field, const QString& text) {
    if (field.text() != text) field.setText(text);
}

bool swallowDialogKey(QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: e.accept(); return true;
    default: return false;
    }
}

void sweep(CGradientProgressCtrl& bar) {
    const int next = bar.m_nPosition + 1;
    // The bar does show 100: 99 gives 100, and only the next step, 101, falls back to 0.
    bar.SetPos(next > 100 ? 0 : next);
}

CMyListCtrl* senderPageTable() {
    return g_pSenderStatistics != nullptr ? controls::findCtrl<CMyListCtrl>(g_pSenderStatistics, kSenderPageTableId)
                                          : nullptr;
}

CMyListCtrl* receiverPageTable() {
    // The cast gives nullptr both for a missing page and for one of another type.
    auto* page = dynamic_cast<CReceiver*>(g_pReceiver);
    return page != nullptr ? page->m_StatsList : nullptr;
}

}  // namespace autostats
