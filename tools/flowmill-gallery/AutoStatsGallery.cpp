// Gallery pictures of the scenario-mode views, the column chooser and the mode bracket, reached
// the way the program reaches them: the pages made and published, the records filled, the views
// filled by FillDialog and the receiver's start.
#include "Gallery.h"

#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/ReceiverPageState.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/CAutoReceiverStats.h"
#include "mainwindow/CAutoSenderStats.h"
#include "mainwindow/CChooseColumns.h"
#include "mainwindow/CMetafile.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstring>

namespace {

QWidget& pageStage(gallery::Shooter& s) {
    // Pages and views get stages of one size, in dialog units of this font, so a view at 0,0 lies
    // on the same area as the page it draws from.
    const controls::DialogUnits du(controls::designFont(QStringLiteral("Arial"), 9));
    return s.stage(du.x(571), du.y(286));
}

// Data passes from the context to the two hidden pages and from them to the view, so the
// configuration, the pages and the view are filled in that order.
void renderAutoSenderStats(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    const char* addresses[] = {"192.168.1.20", "fe80::1%eth0", "NO_ADDRESS", "nohost.invalid"};
    for (int n = 0; n < 4; ++n) {
        ConnectionConfig& c = g_Context.sender[n];
        // The text goes through "%s" because the IPv6 address contains a percent sign, which would
        // be taken as a conversion if it were the format itself. snprintf also cuts at the field's
        // size and ends the text with a zero.
        std::snprintf(c.address, sizeof c.address, "%s", addresses[n]);
        c.port = 5001 + n;
        // Row 1 is forced to ICMP; the other rows take their own index, 0, 2 and 3, so the four
        // rows show different protocols.
        c.protocol = n == 1 ? static_cast<std::int32_t>(TrafficProtocol::Icmp) : n;
        c.generator.type = n % 3;
    }
    for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
    QWidget& stage = pageStage(s);
    // The pages the view copies, hidden as in scenario mode.
    auto* parameters = new CSenderParameters(&stage);
    // The view is given only the stage, so the page is published through this global before
    // FillDialog runs.
    g_pSenderParameters = parameters;
    parameters->UpdateFromConfig();
    parameters->hide();
    auto* statistics = new CSenderStatistics(&stage);
    g_pSenderStatistics = statistics;
    statistics->UpdateFromConfig();
    statistics->RefreshStatistics(true);
    statistics->hide();
    auto* view = new CAutoSenderStats(&stage);
    view->move(0, 0);
    // Both pages have to be published and up to date by now, since the view is filled from them.
    view->FillDialog();
    view->show();
    s.shot(QStringLiteral("scenario"));
    // The stage owns the pages, so the globals are cleared before they can outlive what they point
    // to.
    g_pSenderStatistics = nullptr;
    g_pSenderParameters = nullptr;
    g_Context = MakeDefaultContext();
}

void renderAutoReceiverStats(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    for (int n = 0; n < kConnectionCount; ++n) {
        ConnectionConfig& c = g_Context.receiver[n];
        c.port = 5000 + n;
        c.protocol = n % 2;
        c.receiverMode = n % 6;
        g_ReceiverRecords[static_cast<std::size_t>(n)].clear();
    }
    std::snprintf(g_Context.receiver[1].address, sizeof g_Context.receiver[1].address, "127.0.0.1");
    QWidget& stage = pageStage(s);
    auto* page = new CReceiver(&stage);
    g_pReceiver = page;
    page->UpdateFromConfig();
    page->hide();
    auto* view = new CAutoReceiverStats(&stage);
    view->move(0, 0);
    view->FillDialog();
    // The receiving state without threads: the page's start, then the view's rows greyed.
    page->BeginStartReceiving();
    // Cleared after BeginStartReceiving, so the flag is 0 whatever that call left in it. The
    // records below then supply what running receivers would have written.
    g_bReceiverRunning = 0;
    for (int n = 0; n < 4; ++n) {
        ReceiverRuntimeRecord& r = g_ReceiverRecords[static_cast<std::size_t>(n)];
        r.started = 1;
        r.callAccepted = 1;
        r.startOk = 1;
        r.bytesReceived = 1'234'567ULL * static_cast<unsigned>(n + 1);
        r.packetsReceived = 1'000;
        r.rxBitRate = 2.5e6;
    }
    // The page takes in the records first, and only then are the view's row states updated, so
    // that they follow the receiving layout.
    page->RefreshStatistics();
    view->UpdateRowStates();
    view->show();
    s.shot(QStringLiteral("receiving"));
    // Ends the page's receiving state while the page is still published and its records still hold
    // the figures; clearing those and the pointer comes afterwards.
    page->OnStopReceiving();
    for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.clear();
    g_pReceiver = nullptr;
    g_Context = MakeDefaultContext();
}

void renderChooseColumns(gallery::Shooter& s) {
    g_Context = MakeDefaultContext();
    // Slot k gets column k, so seven columns are already set when the second picture adds another.
    for (int k = 0; k < 7; ++k) g_Context.senderColumns[static_cast<std::size_t>(k)] = k;
    // The dialog is measured in Arial 8, where the page stages above use size 9.
    const QSize size = controls::DialogUnits(controls::designFont(QStringLiteral("Arial"), 8))
                           .rect(0, 0, CChooseColumns::kWidthDu, CChooseColumns::kHeightDu)
                           .size();
    {
        auto* dlg = new CChooseColumns(&s.stage(size.width(), size.height()), g_Context);
        dlg->setWindowFlags(Qt::Widget);
        // The side is chosen before the dialog is shown.
        dlg->m_bSenderSide = 1;
        dlg->show();
        // Rows count from zero, so this selects the third entry.
        dlg->availableList(2)->setCurrentRow(2);
        s.shot(QStringLiteral("sender"));
    }
    {
        auto* dlg = new CChooseColumns(&s.stage(size.width(), size.height()), g_Context);
        dlg->setWindowFlags(Qt::Widget);
        dlg->m_bSenderSide = 1;
        dlg->show();
        dlg->availableList(2)->setCurrentRow(2);
        // click() runs the connected handlers before it returns, so their effect is in place when
        // the picture is taken.
        dlg->addButton()->click();
        s.shot(QStringLiteral("over-limit"));
    }
    g_Context = MakeDefaultContext();
}

void renderMetafile(gallery::Shooter& s) {
    for (const std::uint8_t unitary : {1, 0}) {
        // Each pass starts from defaults and then sets the mode, which has to be in the context
        // before the bracket is attached and shown.
        g_Context = MakeDefaultContext();
        g_Context.unitaryMode = unitary;
        QWidget& stage = s.stage(80, 340);
        stage.setFont(controls::designFont(QStringLiteral("Arial"), 9));
        attachModeBracket(stage, 1493, 5, 4, 40, 192)->show();
        s.shot(unitary != 0 ? QStringLiteral("unitary") : QStringLiteral("automatic"));
    }
    // Leaves defaults behind, because the last pass ends with unitaryMode at 0.
    g_Context = MakeDefaultContext();
}

const bool kAutoSender = gallery::registerControl("autosenderstats", renderAutoSenderStats);
const bool kAutoReceiver = gallery::registerControl("autoreceiverstats", renderAutoReceiverStats);
const bool kChooseColumns = gallery::registerControl("choosecolumns", renderChooseColumns);
const bool kMetafile = gallery::registerControl("metafile", renderMetafile);

}  // namespace
