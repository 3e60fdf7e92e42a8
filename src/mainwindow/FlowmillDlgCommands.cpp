// The main dialog after its start-up: menu commands and menu states, the Edit forwarders, the
// main Start and Stop buttons, the status line, scenario mode, the stop request of a second
// instance and the close paths.
#include "mainwindow/FlowmillDlg.h"

#include "common/Trace.h"
#include "controls/CxSkinButton.h"
#include "controls/EnTabCtrl.h"
#include "core/ConnectionKind.h"
#include "core/Context.h"
#include "core/ContextHost.h"
#include "core/FlowmillApp.h"
#include "core/Help.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "engine/StartabilityChecks.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "mainwindow/CThroughput.h"
#include "mainwindow/MainDialogHooks.h"
#include "pages/CReceiver.h"
#include "pages/CSenderStatistics.h"
#include "platform/Caps.h"
#include "platform/GuiBridge.h"
#include "widgets/ControlId.h"
#include "widgets/SystemColors.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

CReceiver* receiverPage(const CFlowmillDlg& dlg) { return qobject_cast<CReceiver*>(dlg.page(PageStep::Receiver)); }

CSenderStatistics* senderStatisticsPage(const CFlowmillDlg& dlg) {
    return qobject_cast<CSenderStatistics*>(dlg.page(PageStep::SenderStatistics));
}

bool schedulerRuns() { return LoadSharedByte(g_Context.automaticRunning) != 0; }
bool receiving() { return g_ReceiverPageState.m_bReceiving.load(); }

bool anySenderRunning() {
    for (const SenderRuntimeRecord& r : g_SenderRecords)
        if (r.running != 0) return true;
    return false;
}

// These ids are the ones OnCommand hands to an address page. An Edit command added to the menus
// must be listed here too, or OnCommand sends it to m_commandHandler instead.
bool isEditCommand(int id) {
    switch (id) {
    case editcmd::kCopyAddressToAll:
    case editcmd::kIncreaseAllPorts:
    case editcmd::kDecreaseAllPorts:
    case editcmd::kIncreaseUdpPorts:
    case editcmd::kDecreaseUdpPorts:
    case editcmd::kIncreaseTcpPorts:
    case editcmd::kDecreaseTcpPorts:
    case editcmd::kSelectUdpForAll:
    case editcmd::kSelectTcpForAll:
        return true;
    default:
        return false;
    }
}

MessageAnswer askYesNo(int id) { return AskQuestion(MessageText(id), MessageButtons::YesNo); }

// Runs `fn` on the main dialog on the GUI thread, after what is already queued.
void postToDialog(std::function<void(CFlowmillDlg&)> fn) {
    // The dialog pointer is tested when the queued call runs, not when it is posted, so a call
    // that finds no main dialog does nothing.
    platform::PostToGui([fn = std::move(fn)] {
        if (g_pMainDlg) fn(*g_pMainDlg);
    });
}

}  // namespace

// ---- Menus ----

QAction* CFlowmillDlg::topAction(int position) const {
    if (position == kMenuFileDownloading) return m_fileDownloading;
    QMenu* menu = topMenu(position);
    return menu ? menu->menuAction() : nullptr;
}

// Null for an id without an entry. applyMenus tests for that, but arrangeEdit passes the result
// straight to addAction, so each command in an Edit layout must have its entry in
// m_commandActions.
QAction* CFlowmillDlg::commandAction(int command) const {
    const auto it = m_commandActions.find(command);
    return it == m_commandActions.end() ? nullptr : it->second;
}

// Collects the state in one struct, so that computeMenus decides from a single snapshot. On tab 2
// both editAllowed and receiverSide are true, on tab 0 just editAllowed.
MenuInputs CFlowmillDlg::menuInputs() const {
    const int tab = currentTab();
    MenuInputs in;
    in.scenarioRunning = theApp.m_bScenarioRunning.load() != 0;
    in.editAllowed = tab == 0 || tab == 2;
    in.receiverSide = tab == 2;
    in.started = theApp.m_bStarted.load() != 0;
    in.receiverPageExists = page(PageStep::Receiver) != nullptr;
    in.anySenderRunning = anySenderRunning();
    in.anySenderActive = IsAnySenderCnxActive();
    in.receiving = receiving();
    in.schedulerRuns = schedulerRuns();
    in.multipleInstance = theApp.m_bMultipleInstance != 0;
    in.stackEditable = true;  // no operating-system class greys it here
    in.reruzozizPathFound = theApp.m_bReruzozizPathFound != 0;
    in.reruzozizRegistered = IsReruzozizWindowRegistered();
    return in;
}

// With popupOnly the top-level entries and the Edit arrangement stay as they are and just the item
// states are renewed.
void CFlowmillDlg::UpdateMenus(bool popupOnly) {
    if (m_menuBar == nullptr) return;
    const MenuStates states = computeMenus(menuInputs());
    if (!popupOnly) {
        const bool scenario = theApp.m_bScenarioRunning.load() != 0;
        for (int p = 0; p < kMenuPositions; ++p) {
            // A scenario leaves the Automation Tool and Help menus as they are.
            if (scenario && p > kMenuFileDownloading) continue;
            if (QAction* a = topAction(p)) a->setEnabled(states.topLevel[p]);
        }
        if (states.arrangeEdit) arrangeEdit(states.receiverArrangement);
    }
    applyMenus(states, nullptr);
    m_menuBar->update();
}

void CFlowmillDlg::applyMenus(const MenuStates& states, QMenu*) {
    // The File popup as a whole first, then the items by command.
    for (QAction* a : m_topMenus[kMenuFile]->actions())
        if (!a->isSeparator()) a->setEnabled(states.fileItems);
    m_recentMenu->menuAction()->setEnabled(states.fileItems && m_recentActions[0]->isVisible());
    for (const auto& [id, on] : states.commands)
        if (QAction* a = commandAction(id)) a->setEnabled(on);
}

// Moves the same QAction objects between the popups to suit the tab. m_editArrangement remembers
// the layout in place (1 receiver, 0 sender), so a repeated call returns at once. The layout needs
// an entry for each popup.
void CFlowmillDlg::arrangeEdit(bool receiverSide) {
    const int arrangement = receiverSide ? 1 : 0;
    if (m_editArrangement == arrangement) return;
    m_editArrangement = arrangement;
    const EditArrangement& layout = editArrangement(receiverSide);
    std::size_t separator = 0;
    // Separators carry no command id, so they are gathered in order and handed out wherever a
    // layout has id 0. With two separators, a third 0 in the layout would make at() throw.
    std::vector<QAction*> separators;
    for (QAction* a : m_editActions)
        if (a->isSeparator()) separators.push_back(a);
    for (std::size_t i = 0; i < m_editPopups.size(); ++i) {
        QMenu* popup = m_editPopups[i];
        // actions() returns a list of its own, so removing entries does not upset the loop.
        // removeAction detaches an action without deleting it, which lets it be added to another
        // popup below.
        for (QAction* a : popup->actions()) popup->removeAction(a);
        popup->setTitle(QString::fromLatin1(MessageText(layout[i].titleId)));
        for (const int id : layout[i].commands)
            popup->addAction(id == 0 ? separators.at(separator++) : commandAction(id));
    }
}

void CFlowmillDlg::OnCommand(int command) {
    if (isEditCommand(command)) {
        OnEditCommand(command);
        return;
    }
    switch (command) {
    case MenuId::kGeneralParameters: OnGeneralParameters(); break;
    case MenuId::kStackParameters: mainhooks::runStackParametersDialog(this); break;
    case MenuId::kAutoCompleteParameters: mainhooks::runAutoCompleteDialog(this); break;
    case MenuId::kFileDownloading: mainhooks::runFileDownloadingDialog(this); break;
    case MenuId::kGettingStarted: mainhooks::runGettingStartedAssistant(this); break;
    case MenuId::kHelp: ShowHelpPage("HELP-MENU"); break;
    case MenuId::kAppExit: OnAppExit(); break;
    case MenuId::kReruzozizInfo: PostShowAutomationInfo(); break;
    case MenuId::kAboutItem:
        if (m_commandHandler) m_commandHandler(MenuId::kAbout);
        break;
    default:
        if (m_commandHandler) m_commandHandler(command);
        break;
    }
}

void CFlowmillDlg::OnEditCommand(int command) {
    // The menu is grey on tabs 1 and 3; the receiver page still answers there, as designed.
    const PageStep step = currentTab() == 0 ? PageStep::SenderParameters : PageStep::Receiver;
    if (auto* p = qobject_cast<AddressPage*>(page(step))) p->OnEditCommand(command);
}

void CFlowmillDlg::OnGeneralParameters() {
    mainhooks::runGeneralParametersDialog(this);
    // Whatever the dialog's result: both exports stop and the graph takes the settings again.
    if (CReceiver* r = receiverPage(*this)) r->OnExportStop();
    if (CSenderStatistics* s = senderStatisticsPage(*this)) s->OnExportStop();
    if (auto* graph = qobject_cast<CThroughput*>(page(PageStep::Throughput))) {
        graph->ApplySettings();
        graph->OnUserMaxChanged();
    }
}

bool CFlowmillDlg::IsReruzozizWindowRegistered() const { return theApp.m_ReruzozizWnd != 0; }

// ---- Main buttons and summaries ----

void CFlowmillDlg::OnStartAll() {
    // Both pages are looked up before a button changes, since a return after the next lines would
    // leave Start grey and the dialog busy.
    CReceiver* receiver = receiverPage(*this);
    CSenderStatistics* statistics = senderStatisticsPage(*this);
    if (receiver == nullptr || statistics == nullptr) return;
    m_btnStartAll->EnableButton(false);
    setBusy(true);
    if (!receiving() && CanStartAnyReceiverCnx()) receiver->OnStartReceiving();
    const bool unitary = g_Context.unitaryMode != 0;
    // Unitary mode starts the senders directly; otherwise the scheduler is started, provided that
    // no sender is active and it does not run yet. For example, with unitaryMode 0, three
    // startable senders and the scheduler already running, neither branch starts anything.
    if (CountStartableIdleSenderCnx() != 0 && unitary) statistics->OnStartAll();
    if (!IsAnySenderCnxActive() && !unitary && !schedulerRuns() && CountStartableIdleSenderCnx() != 0)
        statistics->StartAutomatic();
    setBusy(false);
    m_btnStopAll->EnableButton(true);
    m_btnStopAll->SetBkColor(0xFCFCF8);
    m_btnStopAll->SetTextColor(controls::kNavy);
    m_btnStopAll->update();
}

void CFlowmillDlg::OnStopAll() {
    if (receiving() && (CountActiveSenderCnx() > 0 || schedulerRuns())) {
        setBusy(true);
    } else {
        setBusy(false);
        m_btnStopAll->EnableMainButton(false);
    }
    m_btnStartAll->EnableButton(true);
    CReceiver* receiver = receiverPage(*this);
    CSenderStatistics* statistics = senderStatisticsPage(*this);
    if (receiver != nullptr && statistics != nullptr) {
        // The senders stop before the receiver, the reverse of OnStopRequested. The state is read
        // anew for each side, so a receiver that has ended by the second test is not stopped
        // twice.
        if (CountActiveSenderCnx() > 0 || schedulerRuns()) statistics->OnStopAll();
        if (receiving()) receiver->OnStopReceiving();
    }
    setBusy(false);
    m_btnStartAll->EnableButton(true);
}

void CFlowmillDlg::OnStopRequested() {
    // While a start is in progress the request puts itself off by 20 ms and tries again, so a
    // start that lasts 100 ms costs about five rounds. The dialog is the timer's context object,
    // so a pending retry is dropped if the dialog is destroyed.
    if (theApp.m_trafficStarting > 0) {
        // A start is waiting for its threads (its wait took this request): stop once it is done.
        QTimer::singleShot(20, this, [this] { OnStopRequested(); });
        return;
    }
    WriteTrace(TraceLevel::Automation, "Stop requested");
    // The receiver goes first: the senders' runs learn beforehand that losing it is the stop.
    for (int n = 0; n < kConnectionCount; ++n)
        if (g_SenderRecords[n].running != 0) MarkSenderStopAsked(n);
    CReceiver* receiver = receiverPage(*this);
    if (receiver != nullptr && receiver->m_bReceiving.load() != 0) receiver->OnStopReceiving();
    CSenderStatistics* statistics = senderStatisticsPage(*this);
    if (statistics != nullptr && IsAnySenderCnxTransmitting()) statistics->OnStopAll();
}

// Refreshes the sender and receiver summaries independently. A summary whose flag is off skips the
// counting, but its texts are still written, so the text function decides what an inactive summary
// shows. Ids without a widget under m_client are passed over.
void CFlowmillDlg::UpdateStatusLine() {
    auto setTexts = [this](const SummaryTexts& texts) {
        for (const auto& [id, text] : texts)
            if (auto* field = controls::findCtrl<QWidget>(m_client, id)) {
                if (auto* e = qobject_cast<QLineEdit*>(field)) e->setText(QString::fromStdString(text));
                else if (auto* l = qobject_cast<QLabel*>(field)) l->setText(QString::fromStdString(text));
            }
    };
    SenderSummaryInputs sender;
    sender.on = m_senderSummaryOn.load() != 0;
    if (sender.on) {
        for (int n = 0; n < kConnectionCount; ++n) {
            if (g_SenderRecords[n].status == 0) continue;
            const ConnectionConfig& c = g_Context.sender[n];
            sender.tcp += IsTcp(c) ? 1 : 0;
            sender.udp += IsUdp(c) ? 1 : 0;
            sender.icmp += IsIcmp(c) ? 1 : 0;
        }
        sender.sendBits = GetTotalThroughput(TotalKind::SenderSent);
        sender.receiveBits = GetTotalThroughput(TotalKind::SenderReceived);
    }
    setTexts(senderSummaryTexts(sender));
    ReceiverSummaryInputs receiver;
    receiver.on = m_receiverSummaryOn.load() != 0;
    if (receiver.on) {
        receiver.sendBits = GetTotalThroughput(TotalKind::ReceiverSent);
        receiver.receiveBits = GetTotalThroughput(TotalKind::ReceiverReceived);
        for (int n = 0; n < kConnectionCount; ++n) {
            const ConnectionConfig& c = g_Context.receiver[n];
            // The two protocols count at different moments: a UDP row as soon as it is started, a
            // TCP row once a call is accepted, so a TCP row still waiting for its caller adds
            // nothing.
            if (IsUdp(c) && g_ReceiverRecords[n].started != 0) ++receiver.udp;
            if (IsTcp(c) && g_ReceiverRecords[n].callAccepted != 0) ++receiver.tcp;
        }
    }
    setTexts(receiverSummaryTexts(receiver));
}

void CFlowmillDlg::HideAllPages() {
    for (QWidget* w : m_pageWidgets)
        if (w) w->hide();
    m_shownPage = nullptr;
}

// ---- Scenario mode ----

void CFlowmillDlg::OnAutomationStart() {
    HideAllPages();
    selectTab(1);
    m_lastTab = 1;
    if (page(PageStep::AutoSenderStats)) callPage(m_pages.fillAutoSenderStats);
    if (page(PageStep::AutoReceiverStats)) callPage(m_pages.fillAutoReceiverStats);
    UpdateTitle();
    g_Context.autoCompleteOn = 0;
    WriteTrace(TraceLevel::Detail, "PrepareFMV2ForExecution finished");
    setBusy(false);
    m_btnStartAll->EnableButton(true);
    // The scenario flag this depends on was set in PostAutomationStart before the call was queued,
    // so the menus come out in their scenario state.
    UpdateMenus();
}

void CFlowmillDlg::OnAutomationEnd(bool stopAll) {
    HideAllPages();
    selectTab(m_lastTab);
    UpdateTitle();
    g_Context.autoCompleteOn = 1;
    WriteTrace(TraceLevel::Detail, "PrepareFMV2ForExecution finished");
    setBusy(false);
    // Start is left grey after a scenario that does not ask for a stop. With stopAll, OnStopAll
    // below enables it again, so this line has to come before that call.
    m_btnStartAll->EnableButton(false);
    if (stopAll) {
        OnStopAll();
        if (CSenderStatistics* s = senderStatisticsPage(*this)) {
            s->OnExportStop();
            StoreSharedByte(g_Context.senderExport.enabled, 0);
            s->SetExportState(0);
        }
        if (CReceiver* r = receiverPage(*this)) {
            r->OnExportStop();
            StoreSharedByte(g_Context.receiverExport.enabled, 0);
            r->SetExportState(0);
        }
    }
    // The Edit menu follows the tab shown again (it stayed as the scenario left it).
    UpdateMenus();
}

void CFlowmillDlg::OnShowAutomationInfo() { mainhooks::showAutomationInfoWindow(this); }

// ---- Closing ----

bool CFlowmillDlg::anyTrafficRuns() const { return IsAnySenderCnxActive() || schedulerRuns() || receiving(); }

void CFlowmillDlg::OnAppExit() {
    // File reception has to stop before the program may close; if it does not, the message is
    // shown and the dialog stays open.
    if (!theApp.StopFileReceiving(false)) {
        DeliverMessage(MessageRoute::Box, MessageText(151), MessageIcon::Error, false);
        return;
    }
    // The design posts the system menu's close.
    QMetaObject::invokeMethod(this, [this] { OnSysClose(); }, Qt::QueuedConnection);
}

// trafficAgreed says that question 196 has been answered already, so it is not asked twice. While
// the session ends, no question is asked and a file reception that will not stop does not hold up
// the close. m_closing turns away a close that arrives once finishClose has begun.
void CFlowmillDlg::OnSysClose(bool trafficAgreed) {
    if (m_closing) return;
    const bool ending = theApp.m_bEndingSession.load() != 0;
    if (!theApp.StopFileReceiving(false) && !ending) {
        DeliverMessage(MessageRoute::Box, MessageText(151), MessageIcon::Error, false);
        return;
    }
    // A refused close keeps the file-downloading listener the check above stopped.
    auto refuse = [] { GetContextHost().restartFileReceiver(); };
    // A running scenario asks question 157 in place of 196, so the user answers one question at
    // most. After a Yes the traffic is not stopped here but left to stopAllTraffic in finishClose.
    if (theApp.m_bScenarioRunning.load() != 0 && !ending) {
        if (askYesNo(157) != MessageAnswer::Yes) return refuse();
    } else if (!trafficAgreed && anyTrafficRuns() && !ending) {
        if (askYesNo(196) != MessageAnswer::Yes) return refuse();
        OnStopAll();
        theApp.m_bStopRequested = 1;
    }
    m_timer->stop();
    theApp.SaveIfModified();
    finishClose();
}

// Brings the window up before asking, since it may be minimized or covered. With traffic running,
// the question and the stop happen here, and OnSysClose(true) is queued so that it does not ask
// again. Without traffic, OnAppExit does the rest.
void CFlowmillDlg::OnClose() {
    if (m_closing) return;
    showNormal();
    raise();
    activateWindow();
    if (!anyTrafficRuns()) {
        OnAppExit();
        return;
    }
    if (askYesNo(196) != MessageAnswer::Yes) return;
    OnStopAll();
    theApp.m_bStopRequested = 1;
    if (!theApp.StopFileReceiving(false)) {
        DeliverMessage(MessageRoute::Box, MessageText(151), MessageIcon::Error, false);
        return;
    }
    QMetaObject::invokeMethod(this, [this] { OnSysClose(true); }, Qt::QueuedConnection);
}

void CFlowmillDlg::closeForSessionEnd() {
    // Set first, because OnSysClose reads the flag to go through without questions.
    theApp.m_bEndingSession = 1;
    OnSysClose();
}

void CFlowmillDlg::finishClose() {
    // Set before stopAllTraffic runs, so a close that arrives during it returns at once in OnClose
    // and OnSysClose.
    m_closing = true;
    m_timer->stop();
    theApp.m_bStopRequested = 1;
    callPage(m_pages.stopAllTraffic);
    QDialog::done(0);
}

// ---- Posted from other threads ----

void PostAutomationStart() {
    // Set on the calling thread at once, before the dialog hears of it, so code that reads the
    // flag in between already sees a scenario.
    theApp.m_bScenarioRunning = 1;
    postToDialog([](CFlowmillDlg& dlg) { dlg.OnAutomationStart(); });
}

void PostAutomationEnd(bool stopAll) {
    // Cleared before posting, so that the UpdateMenus at the end of OnAutomationEnd computes the
    // ordinary menu states.
    theApp.m_bScenarioRunning = 0;
    postToDialog([stopAll](CFlowmillDlg& dlg) { dlg.OnAutomationEnd(stopAll); });
}

void PostShowAutomationInfo() {
    postToDialog([](CFlowmillDlg& dlg) { dlg.OnShowAutomationInfo(); });
}

void PostStopTraffic() {
    postToDialog([](CFlowmillDlg& dlg) { dlg.OnStopRequested(); });
}
