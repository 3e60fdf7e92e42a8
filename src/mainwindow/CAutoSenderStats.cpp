// Dialog 229: its controls and the copies of the sender rows.
#include "mainwindow/CAutoSenderStats.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "mainwindow/AutoStatsLayout.h"
#include "mainwindow/AutoStatsRows.h"
#include "pages/PageBuild.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <vector>

// The constructor does not set this pointer; this file only clears it, in the destructor.
CAutoSenderStats* pCAutoSenderStats = nullptr;

namespace {

constexpr controls::ColorRef kGroupCaption = controls::rgb(128, 64, 64);
// In dialog units: row n starts at 31 + 14 * n, so row 15 starts at 241 and ends at 255, inside
// the group boxes, which end at 258.
constexpr int kRowTop = 31;
constexpr int kRowStep = 14;
// Pixel positions in the row list 1980: address | port | protocol.
constexpr int kPortX = 183;
constexpr int kProtocolX = 233;
// In dialog units, unlike the two pixel positions above; the two kinds must not be added together.
constexpr int kRowsWidthDu = 190;
constexpr const char* kHeadings[] = {"Throughput", "Data sent", "Data received", "Volume to send",
                                     "Remaining volume", "Seq. numb. errors", "RTT"};

bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

// buildControls comes first because the later steps use the lists it creates. The timer is only
// prepared here: showEvent starts it, so a view that has not been shown does no periodic work.
CAutoSenderStats::CAutoSenderStats(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("229"));
    buildControls();
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &CAutoSenderStats::OnTimer);
    // The table is told its side before its columns are set up, so keep this order.
    m_StatsList->m_bSenderTable = 1;
    m_StatsList->SetupColumns();
    m_lstRows->SetupRows();
    m_lstMode->SetupRows();
}

CAutoSenderStats::~CAutoSenderStats() {
    // The comparison keeps the destruction of one view from clearing a pointer that refers to
    // another.
    if (pCAutoSenderStats == this) pCAutoSenderStats = nullptr;
}

void CAutoSenderStats::buildControls() {
    PageBuild b(*this, kWidthDu, kHeightDu);
    const int listHeight = kRowStep * 16;
    b.group(1420, QStringLiteral("Destination Parameters"), 54, 4, kRowsWidthDu + 8, 254, kGroupCaption);
    b.group(1938, QStringLiteral("Mode"), 256, 4, 58, 254, kGroupCaption);
    b.group(1472, QStringLiteral("Statistics (based on application data)"), 314, 4, 254, 254, kGroupCaption);

    m_lstRows = b.put(new CMyListCtrl2(this), 1980, 58, kRowTop, kRowsWidthDu, listHeight);
    m_lstRows->m_bDestinations = 0;
    m_lstRows->m_bSeparators = 1;
    m_lstRows->m_bLinesAt183And233 = 1;
    m_lstMode = b.put(new CMyListCtrl2(this), 1981, 260, kRowTop, 50, listHeight);
    m_lstMode->m_bDestinations = 0;
    m_StatsList = b.put(new CMyListCtrl(this), 1982, 318, kRowTop, 246, listHeight);

    const int headerY = b.units().y(17);
    // The column bounds are pixel offsets inside the row list, but b.label takes dialog units.
    // Each label is therefore created with an empty rectangle and then placed in pixels, shifted
    // by the list's x. The list must already be in place.
    auto header = [&](int id, const char* text, int x0, int x1) {
        QLabel* l = b.label(id, QString::fromLatin1(text), 0, 0, 0, 0, controls::kNavy);
        l->setGeometry(m_lstRows->x() + x0, headerY, x1 - x0, b.units().y(9));
    };
    header(1421, "IP Address or Host Name", 4, kPortX);
    header(1422, "Port", kPortX + 4, kProtocolX);
    header(1423, "Protocol", kProtocolX + 4, m_lstRows->width());
    std::vector<QLabel*> headings;
    // Seven headings of 35 units start at 318, so the last one covers 528 to 563 and stays within
    // the table, which ends at 564.
    for (int k = 0; k < 7; ++k) {
        QLabel* h = b.label(1947 + k, QString::fromLatin1(kHeadings[k]), 318 + 35 * k, 12, 35, 17, controls::kNavy);
        h->setAlignment(Qt::AlignCenter);
        h->setWordWrap(true);
        m_lblHeading[static_cast<std::size_t>(k)] = h;
        headings.push_back(h);
    }
    // The labels are registered through the class, not through m_StatsList, and before the
    // constructor calls SetupColumns.
    CMyListCtrl::registerHeadingLabels(true, headings);

    const int rowsRight = m_lstRows->width();
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // The number is padded to two digits, from "Connection #01" to "Connection #16". The
        // offset of 3 centres the 8-unit label in its 14-unit row.
        QLabel* l = b.label(autosenderids::label(n), QStringLiteral("Connection #%1").arg(n + 1, 2, 10, QLatin1Char('0')),
                            4, kRowTop + kRowStep * n + 3, 50, 8, controls::kNavy);
        m_lblConnection[i] = l;
        // The bounds passed here and below leave the separators at 183 and 233 uncovered: the
        // address spans 3 to 182, the port 185 to 232, and the protocol starts at 235.
        m_edtAddress[i] = autostats::rowField(*this, autosenderids::address(n), *m_lstRows, n, 3, kPortX - 1, false);
        m_edtPort[i] = autostats::rowField(*this, autosenderids::port(n), *m_lstRows, n, kPortX + 2, kProtocolX - 1, true);
        m_edtProtocol[i] =
            autostats::rowField(*this, autosenderids::protocol(n), *m_lstRows, n, kProtocolX + 2, rowsRight - 1, true);
        m_edtMode[i] = autostats::rowField(*this, autosenderids::mode(n), *m_lstMode, n, 2, m_lstMode->width() - 2, true);
    }

    m_lblNotice = b.label(1936, autostats::noticeText(), 58, 262, 330, 18, controls::kRed);
    m_lblNotice->setWordWrap(true);
    m_Progress = b.put(new CGradientProgressCtrl(this), 1939, 400, 266, 164, 10);
    m_Progress->SetRange(0, 100);
    m_Progress->SetPos(0);
}

void CAutoSenderStats::FillDialog() {
    if (!onGuiThread()) {
        // The queued call has this view as its context object, so Qt drops it if the view is
        // destroyed before the call runs.
        QMetaObject::invokeMethod(this, [this] { FillDialog(); }, Qt::QueuedConnection);
        return;
    }
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const ConnectionConfig& c = g_Context.sender[n];
        autostats::setFieldText(*m_edtAddress[i], QString::fromLatin1(viewAddressText(c)));
        applyAddressColour(n);
        m_lblConnection[i]->setToolTip(QString::fromStdString(g_SenderAddressRows[i].parts().m_ToolTipText));
        autostats::setFieldText(*m_edtPort[i], QString::fromStdString(senderViewPortText(c)));
        autostats::setFieldText(*m_edtProtocol[i], QString::fromStdString(senderViewProtocolText(c.protocol)));
        // A generator type without a mode text leaves the field as it was, so an earlier text can
        // remain.
        if (const auto mode = senderViewModeText(c.generator.type)) {
            autostats::setFieldText(*m_edtMode[i], QString::fromStdString(*mode));
        }
    }
    m_StatsList->SetupColumns();
}

void CAutoSenderStats::UpdateConnectionRow(int i) {
    // The row is checked before queuing, so the copy of i carried to the GUI thread is already a
    // valid index.
    if (i < 0 || i >= 16) return;
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, [this, i] { UpdateConnectionRow(i); }, Qt::QueuedConnection);
        return;
    }
    const ConnectionConfig& c = g_Context.sender[i];
    const auto k = static_cast<std::size_t>(i);
    autostats::setFieldText(*m_edtAddress[k], QString::fromLatin1(viewAddressText(c)));
    applyAddressColour(i);
    // Protocol and mode are not refreshed here; a change to either needs FillDialog.
    autostats::setFieldText(*m_edtPort[k], QString::fromStdString(senderViewPortText(c)));
    m_StatsList->update();
}

// Combines the record with the row's two marks. It runs for all 16 rows at each timer tick, so it
// requests a repaint only when the result differs from what the field already shows.
void CAutoSenderStats::applyAddressColour(int i) {
    const auto k = static_cast<std::size_t>(i);
    const AddressRowState& row = g_SenderAddressRows[k];
    const bool red = senderViewAddressRed(g_Context.sender[i], row.m_bInvalidShown.load() != 0,
                                          row.m_bAddressUnusable.load() != 0);
    CMyEdit& f = *m_edtAddress[k];
    // The row colours draw an invalid field red on its stripe; the view only shows the mark.
    if ((f.m_bInvalidShown != 0) != red) {
        f.m_bInvalidShown = red ? 1 : 0;
        f.update();
    }
}

// Runs every 50 ms while the view is shown. The line source is fetched again each time, so the
// table follows whatever senderPageTable returns at that moment.
void CAutoSenderStats::OnTimer() {
    autostats::sweep(*m_Progress);
    // The page's marks change with its row checks: the colours follow while the view is seen.
    for (int n = 0; n < 16; ++n) applyAddressColour(n);
    m_StatsList->setLineSource(autostats::senderPageTable());
    m_StatsList->update();
}

void CAutoSenderStats::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Set here as well as in OnTimer, so the first paint need not wait for the first tick.
    m_StatsList->setLineSource(autostats::senderPageTable());
    m_timer->start();
}

void CAutoSenderStats::hideEvent(QHideEvent* e) {
    m_timer->stop();
    QWidget::hideEvent(e);
}

void CAutoSenderStats::keyPressEvent(QKeyEvent* e) {
    // Only keys that swallowDialogKey does not take reach the default handling.
    if (!autostats::swallowDialogKey(*e)) QWidget::keyPressEvent(e);
}
