// The pages of the main dialog: each existing page is installed here with one line; steps
// without a line get the dialog's placeholder.
#include "flowmill/FlowmillProgram.h"
#include "controls/MyListCtrl.h"
#include "mainwindow/CAutoReceiverStats.h"
#include "mainwindow/CAutoSenderStats.h"
#include "mainwindow/CChooseColumns.h"
#include "mainwindow/CMetafile.h"
#include "mainwindow/CThroughput.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/GettingStarted.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "services/QtAutomationOps.h"

#include <QObject>

namespace {

// Makes a page, publishes it through its global pointer and clears the pointer when the page goes.
template <class Page, class Pointer>
PageFactory pageOf(Pointer*& global) {
    return [&global](QWidget* parent) -> QWidget* {
        auto* page = new Page(parent);
        global = page;
        QObject::connect(page, &QObject::destroyed, [&global] { global = nullptr; });
        return page;
    };
}

// Appends `next` to an operation that several pages serve (in registration order).
void chain(std::function<void()>& op, std::function<void()> next) {
    op = [first = std::move(op), next = std::move(next)] {
        if (first) first();
        next();
    };
}

// Runs `fn` on the page of `step` when it exists.
template <class Page, class Fn>
std::function<void()> onPage(CFlowmillDlg& dlg, PageStep step, Fn fn) {
    return [&dlg, step, fn] {
        if (auto* page = qobject_cast<Page*>(dlg.page(step))) fn(*page);
    };
}

}  // namespace

void RegisterPages(CFlowmillDlg& dlg) {
    dlg.setPageFactory(PageStep::Receiver, pageOf<CReceiver>(g_pReceiver));
    dlg.setPageFactory(PageStep::SenderParameters,
                       [make = pageOf<CSenderParameters>(g_pSenderParameters)](QWidget* parent) -> QWidget* {
                           QWidget* page = make(parent);
                           attachSenderParametersBracket(*page);
                           return page;
                       });
    // The Automatic mode's bracket in place of the statistics page's Start buttons.
    dlg.setPageFactory(PageStep::SenderStatistics,
                       [make = pageOf<CSenderStatistics>(g_pSenderStatistics)](QWidget* parent) -> QWidget* {
                           QWidget* page = make(parent);
                           attachModeBracket(*page, 1493, 5, 32, 40, 192);
                           return page;
                       });
    dlg.setPageFactory(PageStep::AutoReceiverStats, pageOf<CAutoReceiverStats>(pCAutoReceiverStats));
    dlg.setPageFactory(PageStep::AutoSenderStats, pageOf<CAutoSenderStats>(pCAutoSenderStats));
    dlg.setPageFactory(PageStep::Throughput, [](QWidget* parent) -> QWidget* { return new CThroughput(parent); });

    CMyListCtrl::setColumnChooser([](bool senderTable) { return runColumnChooser(g_pMainDlg, senderTable); });

    PageOperations& ops = dlg.pageOperations();
    ops.receiverInit = onPage<CReceiver>(dlg, PageStep::Receiver, [](CReceiver& p) {
        p.UpdateFromConfig();
        p.UpdateStartStopButtons();
    });
    ops.senderParametersInit =
        onPage<CSenderParameters>(dlg, PageStep::SenderParameters, [](CSenderParameters& p) { p.UpdateFromConfig(); });
    ops.receiverStartIfDefined =
        onPage<CReceiver>(dlg, PageStep::Receiver, [](CReceiver& p) { p.StartIfDefined(); });
    ops.senderAutomaticMode =
        onPage<CSenderParameters>(dlg, PageStep::SenderParameters, [](CSenderParameters& p) { p.OnAutomaticMode(); });
    ops.senderUnitaryMode =
        onPage<CSenderParameters>(dlg, PageStep::SenderParameters, [](CSenderParameters& p) { p.OnUnitaryMode(); });
    ops.startAutomatic =
        onPage<CSenderStatistics>(dlg, PageStep::SenderStatistics, [](CSenderStatistics& p) { p.StartAutomatic(); });
    ops.startStopConnection = [&dlg](int cnx) {
        if (auto* p = qobject_cast<CSenderStatistics*>(dlg.page(PageStep::SenderStatistics))) p->StartStopConnection(cnx);
    };
    ops.refreshReceiverStatistics =
        onPage<CReceiver>(dlg, PageStep::Receiver, [](CReceiver& p) { p.RefreshStatistics(); });
    ops.refreshSenderStatistics = onPage<CSenderStatistics>(dlg, PageStep::SenderStatistics,
                                                            [](CSenderStatistics& p) { p.RefreshStatistics(false); });
    ops.throughputApplySettings =
        onPage<CThroughput>(dlg, PageStep::Throughput, [](CThroughput& p) { p.ApplySettings(); });
    ops.repaintGraph = onPage<CThroughput>(dlg, PageStep::Throughput, [](CThroughput& p) { p.InvalidatePlot(false); });
    // After a load or New: the receiver page, the sender parameters page, the sender statistics page.
    chain(ops.refreshFromConfig, ops.receiverInit);
    chain(ops.refreshFromConfig, ops.senderParametersInit);
    chain(ops.refreshFromConfig, onPage<CSenderStatistics>(dlg, PageStep::SenderStatistics,
                                                           [](CSenderStatistics& p) { p.UpdateFromConfig(); }));
    chain(ops.refreshFromConfig, ops.throughputApplySettings);
    // Both export files, receiver first.
    chain(ops.closeExportFiles, onPage<CReceiver>(dlg, PageStep::Receiver, [](CReceiver& p) { p.OnExportStop(); }));
    chain(ops.closeExportFiles, onPage<CSenderStatistics>(dlg, PageStep::SenderStatistics,
                                                          [](CSenderStatistics& p) { p.OnExportStop(); }));
    // The close: every sender connection, then the receiver.
    chain(ops.stopAllTraffic, onPage<CSenderStatistics>(dlg, PageStep::SenderStatistics,
                                                        [](CSenderStatistics& p) { p.OnStopAll(); }));
    chain(ops.stopAllTraffic, onPage<CReceiver>(dlg, PageStep::Receiver, [](CReceiver& p) {
              if (p.m_bReceiving.load() != 0) p.OnStopReceiving();
          }));
    dlg.setStartupAssistant([&dlg] { RunGettingStarted(dlg); });

    // Scenario mode: the read-only views and the main dialog's start and end, for the main dialog
    // and for the automation server.
    ops.fillAutoSenderStats =
        onPage<CAutoSenderStats>(dlg, PageStep::AutoSenderStats, [](CAutoSenderStats& p) { p.FillDialog(); });
    ops.fillAutoReceiverStats =
        onPage<CAutoReceiverStats>(dlg, PageStep::AutoReceiverStats, [](CAutoReceiverStats& p) { p.FillDialog(); });
    ScenarioHooks& scenario = AutomationScenarioHooks();
    scenario.fillSenderView = [] {
        if (pCAutoSenderStats != nullptr) pCAutoSenderStats->FillDialog();
    };
    scenario.fillReceiverView = [] {
        if (pCAutoReceiverStats != nullptr) pCAutoReceiverStats->FillDialog();
    };
    scenario.updateReceiverViewRowStates = [] {
        if (pCAutoReceiverStats != nullptr) pCAutoReceiverStats->UpdateRowStates();
    };
    // FillDialog sets the columns up again after copying the rows.
    scenario.setupSenderViewColumns = scenario.fillSenderView;
    scenario.setupReceiverViewColumns = scenario.fillReceiverView;
    scenario.automationStart = [] { PostAutomationStart(); };
    scenario.automationEnd = [](bool stopAll) { PostAutomationEnd(stopAll); };
}
