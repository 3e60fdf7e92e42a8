// Gallery pictures of the statistics tables and the destinations list, over plain rows.
#include "Gallery.h"

#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/Context.h"

#include <QWidget>
#include <array>

namespace {
// Rows in every state the tables show.
class SampleRows final : public StatisticsRows {
public:
    // Status and protocol depend only on n, so the table looks the same in each run. Rows 0 to 2
    // get status 1, row 3 gets 3, row 4 gets 2 and the rest 0; running follows from a status other
    // than 0. Row 3, for instance, has protocol 0, is running and carries the problem text, while
    // row 6 is the one that cannot be started.
    SenderLineInputs senderRow(int n) override {
        SenderLineInputs in;
        in.startable = n != 6;
        in.unitaryMode = n != 6;
        in.senderOff = n == 6;
        in.protocol = n % 3 == 0 ? 0 : 1;
        in.status = n < 3 ? 1 : n == 3 ? 3 : n == 4 ? 2 : 0;
        in.running = in.status != 0;
        in.statusText = n == 3 ? "Problem: connection refused by 192.168.1.20:5001." : "Connecting...";
        in.rttValid = true;
        in.txBitRate = 1.25e6 * (n + 1);
        in.txPacketRate = 104.0 * (n + 1);
        in.rxBitRate = 9.6e5;
        in.rxPacketRate = 80.0;
        in.bytesSent = 1'234'567ULL * static_cast<unsigned>(n + 1);
        in.packetsSent = 12'345'678;
        in.remainingVolume = 4096.0;
        in.volumeToSend = 65536.0;
        in.rttMean = 14.0;
        in.jitterMean = 2.0;
        return in;
    }
    // The table reports its effects here, and they are dropped: the rows are computed from n and
    // hold no state to update.
    void applySenderEffects(int, const SenderLineEffects&) override {}
    // Rows 0 to 3 are started with a call accepted. Row 5 failed to start and has status 16, while
    // the others are neither started nor failed. Even rows report a packet rate of -1, so both
    // kinds of value appear in the column.
    ReceiverLineInputs receiverRow(int n) override {
        ReceiverLineInputs in;
        in.receiving = true;
        in.protocol = n % 2;
        in.started = n < 4;
        in.callAccepted = n < 4;
        in.startOk = n != 5;
        in.status = n == 5 ? 16 : 0;
        in.rxBitRate = 2.5e6;
        in.rxPacketRate = n % 2 == 0 ? -1.0 : 200.0;
        in.bytesReceived = 987'654'321ULL;
        in.packetsReceived = 1'000;
        in.jitterMean = 3.0;
        in.firstHeaderSeen = true;
        return in;
    }
    DestinationLineInputs destinationRow(int n) override {
        DestinationLineInputs in;
        in.address = n == 1 ? "a-rather-long-host-name.lab.example.org" : "192.168.1." + std::to_string(20 + n);
        in.port = n == 2 ? 0 : 5001 + n;
        in.protocol = n == 3 ? 2 : 1;
        in.status = n == 4 ? 1 : 0;
        in.invalidShown = n == 5;
        in.addressUnusable = n == 5;
        return in;
    }
};

void renderTables(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    SampleRows rows;
    for (const int sender : {1, 0}) {
        QWidget& stage = s.stage(520, 274);
        auto* table = new CMyListCtrl(&stage);
        // The side is chosen before SetupColumns and refreshLines, which take no side as an
        // argument.
        table->m_bSenderTable = static_cast<std::uint8_t>(sender);
        table->setGeometry(8, 8, 504, 258);
        table->setRows(&rows);
        table->SetupColumns();
        table->refreshLines();
        table->show();
        s.shot(sender != 0 ? QStringLiteral("sender") : QStringLiteral("receiver"));
    }
}

void renderDestinations(gallery::Shooter& s) {
    SampleRows rows;
    QWidget& stage = s.stage(276, 274);
    auto* list = new CMyListCtrl2(&stage);
    list->setGeometry(8, 8, 260, 258);
    list->setRows(&rows);
    list->SetupRows();
    list->refreshLines();
    list->show();
    s.shot(QStringLiteral("destinations"));
    // The second list gets no row source and no refreshLines, so only the separators and lines are
    // pictured. Its flags are set before SetupRows.
    QWidget& plain = s.stage(296, 274);
    auto* stripes = new CMyListCtrl2(&plain);
    stripes->m_bDestinations = 0;
    stripes->m_bSeparators = 1;
    stripes->m_bLinesAt49And273 = 1;
    stripes->setGeometry(8, 8, 280, 258);
    stripes->SetupRows();
    stripes->show();
    s.shot(QStringLiteral("separators"));
}

const bool kTables = gallery::registerControl("statistics", renderTables);
const bool kDestinations = gallery::registerControl("destinations", renderDestinations);
}  // namespace
