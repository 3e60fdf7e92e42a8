// Dialog 230: its controls and the copies of the receiver rows.
#include "mainwindow/CAutoReceiverStats.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/ReceiverPageState.h"
#include "mainwindow/AutoStatsLayout.h"
#include "mainwindow/AutoStatsRows.h"
#include "pages/CReceiver.h"
#include "pages/PageBuild.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <vector>

// The destructor resets this pointer, so code that uses it must expect nullptr.
CAutoReceiverStats* pCAutoReceiverStats = nullptr;

namespace {

constexpr controls::ColorRef kGroupCaption = controls::rgb(128, 64, 64);
constexpr int kRowTop = 30;
constexpr int kRowStep = 14;
// Pixel positions in the row list 1979: port | protocol, then the address list 1981 up to 273.
constexpr int kProtocolX = 49;
// The address column starts here, in pixels from the left edge of the row list; the address list
// is laid over the row list from this position on.
constexpr int kAddressX = 104;
constexpr int kAddressEndX = 273;
constexpr const char* kHeadings[] = {"Throughput", "Data received", "Data sent", "Seq. numb. errors",
                                     "Data not echoed"};

// Tells the refresh methods whether they may touch widgets directly or must queue themselves to
// the GUI thread.
bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

// Builds the controls first, since the column and row set-up below works on the lists made there.
// The timer is only prepared here; showEvent starts it.
CAutoReceiverStats::CAutoReceiverStats(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("230"));
    buildControls();
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &CAutoReceiverStats::OnTimer);
    m_StatsList->m_bSenderTable = 0;
    m_StatsList->SetupColumns();
    m_lstRows->SetupRows();
    m_lstMode->SetupRows();
    m_lstAddress->SetupRows();
}

CAutoReceiverStats::~CAutoReceiverStats() {
    // Clears the global only if it still points to this view, so destroying an older view does not
    // wipe out a newer one's entry.
    if (pCAutoReceiverStats == this) pCAutoReceiverStats = nullptr;
}

// Creates everything the view shows, mixing two scales: frames, lists and most labels are placed
// in dialog units, while the columns inside the row list are pixel positions. The lists need their
// final geometry before the row loop, because rowField() reads it.
void CAutoReceiverStats::buildControls() {
    PageBuild b(*this, kWidthDu, kHeightDu);
    // Sixteen rows of 14 units give 224, so the lists reach from 30 to 254.
    const int listHeight = kRowStep * 16;
    // The row list ends just after its second separator; the frames follow it in dialog units.
    b.group(1994, QStringLiteral("Listening To ..."), 54, 4, 63, 254, kGroupCaption);
    b.group(1995, QStringLiteral("Coming From ..."), 117, 4, 103, 254, kGroupCaption);
    b.group(1396, QStringLiteral("Working Mode"), 222, 4, 66, 254, kGroupCaption);
    b.group(1397, QStringLiteral("Statistics (based on application data)"), 290, 4, 278, 254, kGroupCaption);

    m_lstRows = b.put(new CMyListCtrl2(this), 1979, 58, kRowTop, 158, listHeight);
    // Replaces the width of 158 units by a pixel width, 273 + 3 = 276, so that the pixel columns
    // fit whatever the font's unit size; the height from put() stays.
    m_lstRows->resize(kAddressEndX + 3, m_lstRows->height());
    m_lstRows->m_bDestinations = 0;
    m_lstRows->m_bSeparators = 1;
    m_lstRows->m_bLinesAt49And273 = 1;
    m_lstAddress = new CMyListCtrl2(this);
    controls::setCtrlId(*m_lstAddress, 1981);
    // Covers the third column of the row list: it starts 104 pixels in and is 273 - 104 - 1 = 168
    // pixels wide, at the same top and height, so the lines of both lists match.
    m_lstAddress->setGeometry(m_lstRows->x() + kAddressX, m_lstRows->y(), kAddressEndX - kAddressX - 1,
                              m_lstRows->height());
    m_lstAddress->m_bDestinations = 0;
    m_lstMode = b.put(new CMyListCtrl2(this), 1974, 226, kRowTop, 58, listHeight);
    m_lstMode->m_bDestinations = 0;
    m_StatsList = b.put(new CMyListCtrl(this), 1978, 294, kRowTop, 270, listHeight);

    const int headerY = b.units().y(16);
    auto header = [&](int id, const char* text, int x0, int x1) {
        // The label is created with an empty rectangle because its x comes from pixel columns; the
        // real geometry is set here.
        QLabel* l = b.label(id, QString::fromLatin1(text), 0, 0, 0, 0, controls::kNavy);
        l->setGeometry(m_lstRows->x() + x0, headerY, x1 - x0, b.units().y(9));
        // Widens a label whose text needs more room than its column, so the heading is not cut
        // off.
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
        return l;
    };
    header(1231, "Port", 4, kProtocolX);
    header(1232, "Protocol", kProtocolX + 4, kAddressX);
    // Wider than its column: two lines centred on the other headers' line, as the statistics
    // headings are, instead of running over the frames of "Coming From ..." and "Working Mode".
    QLabel* address = header(1230, "Remote IP Address or Host Name", kAddressX + 4, kAddressEndX);
    address->setGeometry(address->x(), b.units().y(12), kAddressEndX - kAddressX - 4, b.units().y(17));
    address->setWordWrap(true);
    address->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    b.label(1398, QStringLiteral("Mode"), 230, 16, 50, 9, controls::kNavy);
    std::vector<QLabel*> headings;
    for (int k = 0; k < 5; ++k) {
        // Five headings of 54 units fill the 270 units of the statistics table exactly, the last
        // one starting at 294 + 216 = 510.
        QLabel* h = b.label(1954 + k, QString::fromLatin1(kHeadings[k]), 294 + 54 * k, 12, 54, 17, controls::kNavy);
        h->setAlignment(Qt::AlignCenter);
        h->setWordWrap(true);
        m_lblHeading[static_cast<std::size_t>(k)] = h;
        headings.push_back(h);
    }
    CMyListCtrl::registerHeadingLabels(false, headings);

    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        // The number is padded to two digits, from "Connection #01" to "Connection #16".
        m_lblConnection[i] = b.label(1740 + n, QStringLiteral("Connection #%1").arg(n + 1, 2, 10, QLatin1Char('0')), 4,
                                     kRowTop + kRowStep * n + 3, 50, 8, controls::kNavy);
        // The field keeps clear of the separator lines: the port runs from pixel 2 to 48, just
        // short of the one at 49.
        m_edtPort[i] = autostats::rowField(*this, receiverids::port(n), *m_lstRows, n, 2, kProtocolX - 1, true);
        m_edtProtocol[i] =
            autostats::rowField(*this, receiverids::protocol(n), *m_lstRows, n, kProtocolX + 2, kAddressX - 2, true);
        // Positions count from the address list's own left edge here, not from the row list's.
        m_edtAddress[i] = autostats::rowField(*this, receiverids::address(n), *m_lstAddress, n, 3,
                                              m_lstAddress->width() - 2, false);
        m_edtMode[i] = autostats::rowField(*this, receiverids::mode(n), *m_lstMode, n, 2, m_lstMode->width() - 2, true);
    }

    m_lblNotice = b.label(1947, autostats::noticeText(), 58, 262, 330, 18, controls::kRed);
    m_lblNotice->setWordWrap(true);
    m_Progress = b.put(new CGradientProgressCtrl(this), 1948, 400, 266, 164, 10);
    // The range has to match autostats::sweep(), which wraps after 100.
    m_Progress->SetRange(0, 100);
    m_Progress->SetPos(0);
}

// Copies the receiver configuration into the sixteen rows. It may be called from another thread:
// the call is then queued and returns at once, and the values are read when the GUI thread gets to
// it, not at the time of the call. Qt drops a queued call if the view is destroyed first.
void CAutoReceiverStats::FillDialog() {
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, [this] { FillDialog(); }, Qt::QueuedConnection);
        return;
    }
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const ConnectionConfig& c = g_Context.receiver[n];
        autostats::setFieldText(*m_edtAddress[i], QString::fromLatin1(viewAddressText(c)));
        autostats::setFieldText(*m_edtPort[i], QString::number(c.port));
        autostats::setFieldText(*m_edtMode[i],
                                QString::fromStdString(receiverViewModeText(g_ReceiverPageState.m_ModeSelection[i].load())));
        autostats::setFieldText(*m_edtProtocol[i], QString::fromStdString(receiverViewProtocolText(c.protocol)));
        // The address row's tooltip text is attached to the "Connection #" label, not to the
        // address field.
        m_lblConnection[i]->setToolTip(QString::fromStdString(g_ReceiverAddressRows[i].parts().m_ToolTipText));
    }
    m_StatsList->SetupColumns();
}

void CAutoReceiverStats::UpdateRowStates() {
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, [this] { UpdateRowStates(); }, Qt::QueuedConnection);
        return;
    }
    update();
    // One flag governs all 64 fields: they are disabled together while receiving runs and enabled
    // when it stops. They stay read-only fields in both cases unless EnableEdit itself changes
    // that.
    const bool enable = !g_ReceiverPageState.m_bReceiving.load();
    for (std::size_t i = 0; i < 16; ++i) {
        for (CMyEdit* f : {m_edtPort[i], m_edtAddress[i], m_edtProtocol[i], m_edtMode[i]}) f->EnableEdit(enable);
    }
}

// The row number is ignored because the receiving flag applies to all rows, so a change in one
// refreshes them all.
void CAutoReceiverStats::UpdateRowState(int) { UpdateRowStates(); }

void CAutoReceiverStats::OnTimer() {
    autostats::sweep(*m_Progress);
    // Looked up again at every tick, since the receiver page may have been created or destroyed
    // since the last one; with no page the source becomes nullptr.
    m_StatsList->setLineSource(autostats::receiverPageTable());
    m_StatsList->update();
}

void CAutoReceiverStats::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Set at once, so the first painting does not have to wait 50 ms for the timer.
    m_StatsList->setLineSource(autostats::receiverPageTable());
    m_timer->start();
}

void CAutoReceiverStats::hideEvent(QHideEvent* e) {
    // The sweep and the repaints run only while the view is shown; the bar keeps its position and
    // goes on from there at the next showing.
    m_timer->stop();
    QWidget::hideEvent(e);
}

void CAutoReceiverStats::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape end here instead of travelling on to the parent widget; other keys get the
    // normal handling.
    if (!autostats::swallowDialogKey(*e)) QWidget::keyPressEvent(e);
}
