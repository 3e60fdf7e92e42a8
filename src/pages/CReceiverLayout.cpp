// Dialog 130's controls on their template rectangles.
#include "pages/CReceiver.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "controls/ACEdit.h"
#include "controls/Arrow.h"
#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/AddressHistory.h"
#include "core/Messages.h"
#include "pages/HeaderField.h"
#include "pages/PageBuild.h"
#include "widgets/ControlId.h"

namespace receiverids {
int address(int n) { return rowCtrlId(n, 1003, 1017); }
int port(int n) { return rowCtrlId(n, 1004, 1018); }
int protocol(int n) { return rowCtrlId(n, 1005, 1019); }
int mode(int n) { return rowCtrlId(n, 1006, 1020); }
int rowButton(int n) { return rowCtrlId(n, 1008, 1022); }
int rowNumber(int n) { return rowCtrlId(n, 1015, 1023); }
}  // namespace receiverids

namespace {

constexpr controls::ColorRef kGroupCaption = controls::rgb(128, 64, 64);
// Row n starts at 30 + 14 * n, so row 3 is at 72. The row controls are 12 high, which leaves 2
// units between neighbours.
constexpr int kRowTop = 30;
constexpr int kRowStep = 14;
// The mode lists are filled in this order, so a mode's position here is its index in the list:
// Absorber is 0 and Disable is 5.
constexpr const char* kModes[] = {"Absorber", "Absorber File", "Echoer", "Echoer File", "Generator", "Disable"};
constexpr const char* kColumns[] = {"Throughput", "Data received", "Data sent", "Seq. numb. errors", "Data not echoed"};

}  // namespace

void CReceiver::buildControls() {
    PageBuild b(*this, 571, 286);
    using namespace receiverids;
    b.group(1994, QStringLiteral("Listening To ..."), 54, 4, 70, 254, kGroupCaption);
    b.group(1995, QStringLiteral("Coming From ..."), 124, 4, 124, 254, kGroupCaption);
    b.group(1396, QStringLiteral("Working Mode"), 248, 4, 96, 254, kGroupCaption);
    b.group(1397, QStringLiteral("Statistics (based on application data)"), 344, 4, 225, 254, kGroupCaption);

    const char* headers[] = {"Remote IP Address or Host Name", "Port", "Protocol"};
    const int headerIds[] = {1230, 1231, 1232};
    const int arrowIds[] = {1868, 1869, 1870};
    const int headerX[] = {128, 58, 88};
    const int headerW[] = {106, 20, 28};
    // The headers are stored as address, port, protocol, not from left to right; OnStopReceiving
    // relies on that order when it puts the tooltips back. Each arrow sits one unit right of its
    // header: the port header starts at 58 and is 20 wide, so its arrow is at 79.
    for (std::size_t h = 0; h < 3; ++h) {
        auto* field = b.put(new HeaderField(this), headerIds[h], headerX[h], 16, headerW[h], 10);
        field->setText(QString::fromLatin1(headers[h]));
        field->m_bForwardToReceiver = 1;
        m_headers[h] = field;
        m_arrows[h] = b.put(new CArrow(this), arrowIds[h], headerX[h] + headerW[h] + 1, 18, 6, 6);
        // Clicks on an arrow pass through to the widget beneath it.
        m_arrows[h]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (std::size_t k = 0; k < 5; ++k) {
        // The captions advance by 41 units, a fifth of the statistics list's width of 205. The
        // last one starts at 364 + 41 * 4 = 528 and ends at 568, just inside the frame that ends
        // at 569.
        auto* l = b.label(static_cast<int>(1954 + k), QString::fromLatin1(kColumns[k]), 364 + 41 * static_cast<int>(k), 12,
                          40, 17, controls::kNavy);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }

    for (int n = 0; n < kConnectionCount; ++n) {
        const auto i = static_cast<std::size_t>(n);
        const int y = kRowTop + kRowStep * n;
        // The number is padded to two digits and counts from one, so row 0 reads "Connection #01".
        m_lblConnection[i] = b.label(1740 + n, QStringLiteral("Connection #%1").arg(n + 1, 2, 10, QLatin1Char('0')), 4,
                                     y + 3, 50, 8, controls::kNavy);
        m_lblConnection[i]->setMouseTracking(true);
        m_lblConnection[i]->setAttribute(Qt::WA_TransparentForMouseEvents);

        auto* port = b.put(new CMyEdit(this), receiverids::port(n), 58, y, 28, 12);
        // Five characters are enough for the largest port, 65535. The range below starts at 1, so
        // port 0 is outside it.
        port->SetLimitText(5);
        port->m_bFilterKeys = 1;
        port->m_bIntegerField = 1;
        port->m_fMin = 1.0f;
        port->m_fMax = 65535.0f;
        port->m_bSignalInvalid = 1;
        m_edtPort[i] = port;

        auto* protocol = b.put(new CMyComboBox(this), receiverids::protocol(n), 88, y, 34, 12);
        protocol->addItems({QStringLiteral("TCP"), QStringLiteral("UDP")});
        m_cboProtocol[i] = protocol;

        auto* address = b.put(new CACEdit(this), receiverids::address(n), 128, y, 104, 12);
        // The edit is handed the address of the page's own row state, the same object in which
        // start and stop set m_bSkipNextAutoComplete. That state has to outlive the edit's use of
        // it.
        address->setRowState(&rowState(n));
        // The history is passed whatever the auto-completion setting is; CheckConnection tests the
        // setting on its own at each check.
        address->SetMode(CACEdit::kModeNavigateEmpty, m_History.get());
        // The page's eventFilter sees the events of the address field before the field does.
        address->installEventFilter(this);
        m_edtAddress[i] = address;

        m_btnInterface[i] = b.interfaceButton(1878 + n, 234, y);

        auto* mode = b.put(new CMyComboBox(this), receiverids::mode(n), 252, y, 58, 12);
        for (const char* m : kModes) mode->addItem(QString::fromLatin1(m));
        m_cboMode[i] = mode;

        auto* rowButton = b.put(new CxSkinButton(this), receiverids::rowButton(n), 312, y, 28, 12);
        rowButton->setText(QStringLiteral("Browse"));
        m_btnRow[i] = rowButton;

        // This second row number stands inside the statistics frame, in the gap between its left
        // edge at 344 and the list at 362.
        b.label(rowNumber(n), QStringLiteral("#%1").arg(n + 1, 2, 10, QLatin1Char('0')), 346, y + 3, 14, 8, controls::kNavy);
    }
    // The list begins at the first row's top and is one row step high per connection, so it covers
    // the same band as the controls on its left. Changing kRowTop or kRowStep moves both together.
    m_StatsList = b.put(new CMyListCtrl(this), 1972, 362, kRowTop, 205, kRowStep * kConnectionCount);
    m_StatsList->m_bSenderTable = 0;

    m_btnResetDisplay = b.put(new QPushButton(QStringLiteral("Reset Display"), this), 1213, 4, 262, 50, 20);
    m_btnStartReceiving = b.put(new CxSkinButton(this), 1211, 58, 262, 64, 20);
    m_btnStartReceiving->setText(QStringLiteral("Start Receiving\nTraffic"));
    m_btnStopReceiving = b.put(new CxSkinButton(this), 1212, 126, 262, 64, 20);
    m_btnStopReceiving->setText(QStringLiteral("Stop Receiving\nTraffic"));

    // The frame is created before the buttons it surrounds. Stacking it directly under the
    // Parameters button lifts it over the column frames yet keeps that button on top; the widgets
    // created afterwards land above it anyway.
    QGroupBox* exportFrame = b.group(1913, QStringLiteral("Export Statistics into a File"), 196, 256, 240, 29, kGroupCaption);
    m_btnExportParameters = b.put(new QPushButton(QStringLiteral("Parameters"), this), 1921, 202, 266, 46, 14);
    // Over the four column frames, whose bottom lines run 2 DLU below its top: its caption hides them.
    exportFrame->stackUnder(m_btnExportParameters);
    m_btnExportStart = b.put(new QPushButton(QStringLiteral("Start"), this), 1922, 252, 266, 36, 14);
    m_btnExportStop = b.put(new CxSkinButton(this), 1923, 292, 266, 36, 14);
    m_btnExportStop->setText(QStringLiteral("Stop"));
    // The status field covers the same strip as the Start and Stop buttons: it runs from 252 to
    // 328, Start from 252 to 288 and Stop from 292 to 328. applyExportState hides both buttons
    // when it shows the field.
    m_ExportStatus = b.put(new CMyEdit(this), 2006, 252, 267, 76, 12);
    m_ExportStatus->setReadOnly(true);
    m_ExportStatus->setFocusPolicy(Qt::NoFocus);
    m_ExportStatus->m_bArrowCursor = 1;
    m_ExportStatus->m_bGreyBackground = 1;
    m_ExportStatus->m_bNavyText = 1;
    m_ExportStatus->m_bIgnoreClicks = 1;
    m_ExportProgress = b.put(new CGradientProgressCtrl(this), 1939, 332, 268, 100, 10);
    m_btnChooseColumns = b.put(new QPushButton(QStringLiteral("Choose Columns"), this), 1967, 500, 264, 66, 16);

    // Tooltips of the headers (tools 33-35).
    m_headers[0]->setToolTip(QString::fromLatin1(MessageText(221)));
    // BeginStartReceiving empties these tooltips and OnStopReceiving sets them again from the same
    // message numbers, so a change here has to be made there too.
    m_headers[1]->setToolTip(QString::fromLatin1(MessageText(222)));
    m_headers[2]->setToolTip(QString::fromLatin1(MessageText(223)));
    applyLabelColors();
}
