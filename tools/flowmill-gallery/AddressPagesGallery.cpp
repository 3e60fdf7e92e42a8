// Gallery pictures of the receiver page and the sender parameters page, reached the way the
// program reaches them: the records filled, the page refreshed, its operations called.
#include "Gallery.h"

#include <QLabel>
#include <cstring>

#include "core/Context.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/CMetafile.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

namespace {

// Clearing the whole field first removes leftovers of a longer text, and copying at most size - 1
// characters keeps the last byte zero: a 16-byte field takes 15 characters. The size must be at
// least 1, because size - 1 would wrap round at zero.
void setText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

QWidget& pageStage(gallery::Shooter& s) {
    // The page size is given in dialog units of this font, so the stage's pixels follow the font's
    // metrics.
    const controls::DialogUnits du(controls::designFont(QStringLiteral("Arial"), 9));
    return s.stage(du.x(571), du.y(286));
}

// Starts from a default context so that no earlier picture's settings show through. The remainders
// spread the choices over the rows: connection 7 gets port 5007, protocol 1 and mode 1. The
// run-time records are cleared along with it.
void sampleReceivers() {
    g_Context = MakeDefaultContext();
    for (int n = 0; n < kConnectionCount; ++n) {
        ConnectionConfig& c = g_Context.receiver[n];
        c.port = 5000 + n;
        c.protocol = n % 2;
        c.receiverMode = n % 6;
        g_ReceiverRecords[static_cast<std::size_t>(n)].clear();
    }
    setText(g_Context.receiver[1].address, sizeof g_Context.receiver[1].address, "127.0.0.1");
}

// Each block builds a new page from the same sample data. The receiving picture comes last because
// it changes the run-time records, which the earlier two need empty.
void renderReceiver(gallery::Shooter& s) {
    sampleReceivers();
    {
        auto* page = new CReceiver(&pageStage(s));
        page->UpdateFromConfig();
        page->show();
        s.shot(QStringLiteral("idle"));
    }
    {
        auto* page = new CReceiver(&pageStage(s));
        page->UpdateFromConfig();
        // The handler is called directly with the centre of the row's label, so no mouse event has
        // to be delivered.
        page->OnLButtonDown(Qt::LeftButton, Qt::NoModifier, page->rowLabel(1)->geometry().center());
        page->show();
        s.shot(QStringLiteral("copy-source"));
    }
    {
        auto* page = new CReceiver(&pageStage(s));
        page->UpdateFromConfig();
        // The receiving layout without threads: rows locked, Stop live, statistics shown.
        page->BeginStartReceiving();
        // Cleared after BeginStartReceiving, so the flag is 0 whatever that call left in it.
        g_bReceiverRunning = 0;
        for (int n = 0; n < 4; ++n) {
            ReceiverRuntimeRecord& r = g_ReceiverRecords[static_cast<std::size_t>(n)];
            r.started = 1;
            r.callAccepted = 1;
            r.startOk = 1;
            // The ULL suffix makes the product 64-bit. The four rows get different totals:
            // 1,234,567, then 2,469,134, 3,703,701 and 4,938,268.
            r.bytesReceived = 1'234'567ULL * static_cast<unsigned>(n + 1);
            r.packetsReceived = 1'000;
            r.rxBitRate = 2.5e6;
        }
        // The records have to be filled before this call, or the statistics would be refreshed
        // from cleared ones.
        page->RefreshStatistics();
        page->show();
        s.shot(QStringLiteral("receiving"));
        // The records are global, so the sample figures are removed before another picture can
        // pick them up.
        for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.clear();
    }
}

// The three pictures share this context and each changes it as needed. Connection 5, for example,
// gets port 6005, protocol 1 and generator type 2.
void renderSenderParameters(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    for (int n = 0; n < kConnectionCount; ++n) {
        ConnectionConfig& c = g_Context.sender[n];
        c.port = 6000 + n;
        c.protocol = n % 2;
        c.generator.type = n % 3;
    }
    setText(g_Context.sender[0].address, sizeof g_Context.sender[0].address, "127.0.0.1");
    {
        auto* page = new CSenderParameters(&pageStage(s));
        attachSenderParametersBracket(*page);
        page->UpdateFromConfig();
        page->show();
        s.shot(QStringLiteral("unitary"));
    }
    {
        auto* page = new CSenderParameters(&pageStage(s));
        attachSenderParametersBracket(*page);
        // The mode has to change before UpdateFromConfig reads the configuration; it is set back
        // to 1 after the shot so that the next block starts in the first block's mode.
        g_Context.unitaryMode = 0;
        page->UpdateFromConfig();
        page->show();
        s.shot(QStringLiteral("automatic"));
        g_Context.unitaryMode = 1;
    }
    {
        // Replaces the protocol 1 that the loop gave connection 3. Being in the last block, the
        // change reaches neither of the earlier pictures.
        g_Context.sender[3].protocol = static_cast<std::int32_t>(TrafficProtocol::Icmp);
        auto* page = new CSenderParameters(&pageStage(s));
        attachSenderParametersBracket(*page);
        page->UpdateFromConfig();
        page->show();
        s.shot(QStringLiteral("ping-row"));
    }
}

const bool kReceiver = gallery::registerControl("receiver", renderReceiver);
const bool kSenderParameters = gallery::registerControl("senderparameters", renderSenderParameters);

}  // namespace
