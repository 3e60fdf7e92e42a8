/*
 * Turns the automation server's requests into calls on the dialog's pages, so a scenario line
 * drives the same handlers that the pages themselves offer. A call travels from a server thread
 * through onPage or onGui into platform::CallOnGui and brings its answer back in a captured local,
 * which keeps its preset value when the page cannot be reached. Waiting is done in short sleeps on
 * the calling thread, and each sleep ends early once the program closes. The hooks are held by
 * reference and tested at each call, so they must outlive these objects.
 */
#include "services/QtAutomationOps.h"

#include "controls/ACEdit.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "core/FileCommands.h"
#include "core/FlowmillApp.h"
#include "engine/StartabilityChecks.h"
#include "engine/receiver/ReceiverStart.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/QtContextHost.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "platform/GuiBridge.h"

#include <QMenuBar>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs `fn` with the page of `step` on the GUI thread; nothing when the page or the dialog is
// gone or the program is closing. True when it ran.
template <class Page, class Fn>
bool onPage(PageStep step, Fn&& fn) {
    // Captured by reference, which works because CallOnGui blocks until the lambda is done. It
    // stays false when the call is refused, so callers need no separate check for closing.
    bool ran = false;
    platform::CallOnGui([&] {
        if (g_pMainDlg == nullptr) return;
        // qobject_cast gives null for a missing page and also for a page of another type, so a
        // wrong PageStep and Page pair makes the call do nothing.
        if (auto* page = qobject_cast<Page*>(g_pMainDlg->page(step))) {
            fn(*page);
            ran = true;
        }
    });
    return ran;
}

// An unset hook is skipped here, since calling an empty std::function throws
// std::bad_function_call.
void onGui(const std::function<void()>& fn) {
    if (fn) platform::CallOnGui(fn);
}

// Sleeps `total` in short slices; false once the program began to close.
bool sleepUnlessClosing(std::chrono::milliseconds total) {
    // A 500 ms sleep runs as ten slices of 50 ms, so a close is noticed after about one slice
    // instead of after the whole time.
    for (auto slept = 0ms; slept < total; slept += 50ms) {
        if (platform::GuiShutdownBegun()) return false;
        std::this_thread::sleep_for(50ms);
    }
    // Checked once more because closing may have begun during the last slice; it also gives the
    // right answer for a total of zero, where the loop never runs.
    return !platform::GuiShutdownBegun();
}

// Polls about every 100 ms with no upper limit: both flags must be set for true, and false means
// only that the program is closing. Callers give up their command on false.
bool waitForPages() {
    for (;;) {
        if (g_bPagesReady.load() && theApp.m_bStarted.load() != 0) return true;
        if (!sleepUnlessClosing(100ms)) return false;
    }
}

constexpr auto kSenderParameters = PageStep::SenderParameters;
constexpr auto kSenderStatistics = PageStep::SenderStatistics;
constexpr auto kReceiver = PageStep::Receiver;

}  // namespace

// ---- Sender ----

bool QtSenderPageOps::waitPagesReady() { return waitForPages(); }
// One step of the polling loops in the command code, such as the wait for a connection to stop.
// Those loops must end when it returns false, or closing would hang on them.
bool QtSenderPageOps::pause() { return sleepUnlessClosing(500ms); }

std::string QtSenderPageOps::loadContext(const std::string& path, bool newContext) {
    // The last argument picks the side: true here for the sender, false in the receiver's
    // loadContext. The call is made on the server thread, without CallOnGui around it.
    return RunAutomationContextCommand(path, newContext, true);
}

void QtSenderPageOps::setupColumns() {
    // The page takes over the configuration first, then the hook sets the columns of the
    // scenario's own view. These are two separate GUI calls, so other GUI work may run between
    // them.
    onPage<CSenderStatistics>(kSenderStatistics, [](CSenderStatistics& p) { p.UpdateFromConfig(); });
    onGui(m_hooks.setupSenderViewColumns);
}

void QtSenderPageOps::refreshInterface(int cnx) {
    // No page is needed, so this goes straight to CallOnGui. The first argument is false for a
    // sender row and true for a receiver row.
    platform::CallOnGui([cnx] { RefreshConnectionRow(false, cnx); });
}

void QtSenderPageOps::fillView() { onGui(m_hooks.fillSenderView); }

bool QtSenderPageOps::exportRunning() {
    // False is also the answer when the page is gone, so callers see no export in that case.
    bool running = false;
    onPage<CSenderStatistics>(kSenderStatistics, [&](CSenderStatistics& p) { running = p.m_bExporting.load() != 0; });
    return running;
}

std::int32_t QtSenderPageOps::lastExportResult() {
    // Stays 0 when the page cannot be reached, which a caller cannot tell from a stored result of
    // 0.
    std::int32_t result = 0;
    onPage<CSenderStatistics>(kSenderStatistics, [&](CSenderStatistics& p) { result = p.m_LastExportResult.load(); });
    return result;
}

void QtSenderPageOps::exportStart() {
    onPage<CSenderStatistics>(kSenderStatistics, [](CSenderStatistics& p) { p.OnExportStart(); });
}

void QtSenderPageOps::exportStop() {
    onPage<CSenderStatistics>(kSenderStatistics, [](CSenderStatistics& p) { p.OnExportStop(); });
}

void QtSenderPageOps::setExportState(int state) {
    onPage<CSenderStatistics>(kSenderStatistics, [state](CSenderStatistics& p) { p.SetExportState(state); });
}

void QtSenderPageOps::selectProtocol(int cnx, int entry) {
    onPage<CSenderParameters>(kSenderParameters, [cnx, entry](CSenderParameters& p) {
        p.m_cboProtocol[static_cast<std::size_t>(cnx)]->setCurrentIndex(entry);
        // Called outright after setting the entry, because Qt emits no currentIndexChanged when
        // the entry was already the current one.
        p.OnProtocolChanged(cnx);
    });
}

void QtSenderPageOps::unitaryMode() {
    onPage<CSenderParameters>(kSenderParameters, [](CSenderParameters& p) { p.OnUnitaryMode(); });
}

void QtSenderPageOps::showAddress(int cnx, const std::string& host) {
    onPage<CSenderParameters>(kSenderParameters, [cnx, &host](CSenderParameters& p) {
        // Set before setText, because Qt delivers the text's change signal during that call; set
        // afterwards, the flag would come too late for this text.
        g_SenderAddressRows[static_cast<std::size_t>(cnx)].m_bSkipNextAutoComplete = 1;
        p.addressField(cnx)->setText(QString::fromStdString(host));
        // Runs after the text is in the field. SetSenderConnection relies on this order, as
        // setAndStart reads the row's m_bAddressUnusable right after it.
        p.CheckConnection(cnx, true);
    });
}

void QtSenderPageOps::showPort(int cnx, std::int32_t port) {
    onPage<CSenderParameters>(kSenderParameters, [cnx, port](CSenderParameters& p) {
        p.m_edtPort[static_cast<std::size_t>(cnx)]->setText(QString::number(port));
        p.OnPortChanged(cnx);
    });
}

void QtSenderPageOps::setPingMode(int cnx, bool ping) {
    onPage<CSenderParameters>(kSenderParameters, [cnx, ping](CSenderParameters& p) { p.SetPingMode(cnx, ping); });
}

void QtSenderPageOps::setRunDuration(int cnx, std::int32_t seconds) {
    // Only stores the duration; nothing is started here. SetSenderConnection calls it before the
    // start so that the value is in place.
    onPage<CSenderStatistics>(kSenderStatistics, [cnx, seconds](CSenderStatistics& p) {
        p.m_RunDuration[static_cast<std::size_t>(cnx)].seconds = seconds;
    });
}

bool QtSenderPageOps::isStartable(int cnx) {
    // A refused GUI call leaves this false, so a closing program reports the connection as not
    // startable.
    bool startable = false;
    platform::CallOnGui([&] { startable = IsSenderCnxStartable(cnx); });
    return startable;
}

int QtSenderPageOps::startStopConnection(int cnx) {
    // The page lives until the server stopped (shut-down stops the server first); the start's
    // begin and finish go to the GUI thread, its wait stays on this one.
    CSenderStatistics* page = nullptr;
    onPage<CSenderStatistics>(kSenderStatistics, [&](CSenderStatistics& p) { page = &p; });
    // Called on the server thread with the pointer fetched above. 28 is the answer when there is
    // no page; other values come from StartStopConnection. The same call starts and stops, so
    // callers check first whether the connection runs.
    return page != nullptr ? page->StartStopConnection(cnx) : 28;
}

void QtSenderPageOps::refreshConnection(int cnx) {
    onPage<CSenderStatistics>(kSenderStatistics, [cnx](CSenderStatistics& p) { p.RefreshConnection(cnx); });
}

void QtSenderPageOps::stopAll() {
    onPage<CSenderStatistics>(kSenderStatistics, [](CSenderStatistics& p) { p.OnStopAll(); });
}

// ---- Receiver ----

bool QtReceiverPageOps::waitPagesReady() { return waitForPages(); }
bool QtReceiverPageOps::pause() { return sleepUnlessClosing(500ms); }

std::string QtReceiverPageOps::loadContext(const std::string& path, bool newContext) {
    return RunAutomationContextCommand(path, newContext, false);
}

void QtReceiverPageOps::setupColumns() {
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.m_StatsList->SetupColumns(); });
    onGui(m_hooks.setupReceiverViewColumns);
}

void QtReceiverPageOps::refreshInterface(int cnx) {
    platform::CallOnGui([cnx] { RefreshConnectionRow(true, cnx); });
}

void QtReceiverPageOps::fillView() { onGui(m_hooks.fillReceiverView); }

bool QtReceiverPageOps::exportRunning() {
    bool running = false;
    onPage<CReceiver>(kReceiver, [&](CReceiver& p) { running = p.m_bExporting.load() != 0; });
    return running;
}

std::int32_t QtReceiverPageOps::lastExportResult() {
    std::int32_t result = 0;
    onPage<CReceiver>(kReceiver, [&](CReceiver& p) { result = p.m_LastExportResult; });
    return result;
}

void QtReceiverPageOps::exportStart() {
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.OnExportStart(); });
}

void QtReceiverPageOps::exportStop() {
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.OnExportStop(); });
}

void QtReceiverPageOps::setExportState(int state) {
    onPage<CReceiver>(kReceiver, [state](CReceiver& p) { p.SetExportState(state); });
}

void QtReceiverPageOps::selectProtocol(int cnx, int entry) {
    onPage<CReceiver>(kReceiver, [cnx, entry](CReceiver& p) {
        // As on the sender page, the entry is set first and the handler is then called explicitly,
        // so it also runs when the entry does not change.
        p.m_cboProtocol[static_cast<std::size_t>(cnx)]->setCurrentIndex(entry);
        p.OnProtocolChanged(cnx);
    });
}

bool QtReceiverPageOps::receiving() {
    bool on = false;
    onPage<CReceiver>(kReceiver, [&](CReceiver& p) { on = p.m_bReceiving.load() != 0; });
    return on;
}

void QtReceiverPageOps::updateFromConfig() {
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.UpdateFromConfig(); });
}

void QtReceiverPageOps::checkConnection(int cnx) {
    onPage<CReceiver>(kReceiver, [cnx](CReceiver& p) { p.CheckConnection(cnx, true); });
}

void QtReceiverPageOps::selectMode(int cnx, int mode) {
    onPage<CReceiver>(kReceiver, [cnx, mode](CReceiver& p) {
        // The mode number serves directly as the list index, so the caller must keep it in range;
        // SetReceiverConnection does so before it calls here.
        p.m_cboMode[static_cast<std::size_t>(cnx)]->setCurrentIndex(mode);
        p.OnWorkingModeChanged(cnx);
    });
}

void QtReceiverPageOps::startReceiver() {
    // OnStartReceiving in its pieces: each row's acknowledgement is awaited here, not on the
    // GUI thread, so the window stays live for up to 4 s per row.
    bool begun = false;
    onPage<CReceiver>(kReceiver, [&](CReceiver& p) {
        // Tested in the same GUI call that begins the start, so no other GUI work can start the
        // receiver between the test and BeginStartReceiving.
        if (p.m_bReceiving.load() != 0) return;
        p.BeginStartReceiving();
        begun = true;
    });
    // Covers both a receiver that already runs and a page that cannot be reached; neither may go
    // on to the rows.
    if (!begun) return;
    for (int i = 0; i < kConnectionCount; ++i) {
        bool await = false;
        // Each row is a GUI call of its own. When the page is gone the sequence ends at once,
        // without EndStartReceiving, as there is nothing left to finish it on.
        if (!onPage<CReceiver>(kReceiver, [&](CReceiver& p) { await = p.StartRow(i); })) return;
        // StartRow returns false for a row with nothing to wait for, and such a row gets no
        // FinishRow. If only rows 0 and 2 return true, the waits add up to at most about 8 s.
        if (!await) continue;
        const bool seen = waitReceiverAcknowledge(i, nullptr);
        // Called even when no acknowledgement was seen, so that the row is completed either way
        // and the page learns the outcome.
        onPage<CReceiver>(kReceiver, [&](CReceiver& p) { p.FinishRow(i, seen); });
    }
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.EndStartReceiving(); });
}

void QtReceiverPageOps::stopReceiver() {
    onPage<CReceiver>(kReceiver, [](CReceiver& p) { p.OnStopReceiving(); });
}

void QtReceiverPageOps::updateViewRowStates() { onGui(m_hooks.updateReceiverViewRowStates); }

// ---- Server ----

bool QtServerOps::started() { return theApp.m_bStarted.load() != 0 && g_bPagesReady.load(); }

bool QtServerOps::waitStarted() { return waitForPages(); }

bool QtServerOps::anyConnectionRuns() { return AnyConnectionRuns(); }

// Returns 0 when StopFileReceiving allows going on, 5 when it does not and the file receiver is
// still serving, and 3 otherwise. A GUI call that does not complete within 10 s also gives 3.
std::int32_t QtServerOps::stopFileReceiving() {
    bool mayGoOn = false;
    if (!platform::CallOnGui([&] { mayGoOn = theApp.StopFileReceiving(true); }, std::chrono::seconds(10))) return 3;
    if (mayGoOn) return 0;
    return g_FileReceiverState.load() == FileReceiverState::Serving ? 5 : 3;
}

void QtServerOps::enterOrLeaveScenario(bool start, bool stopAll) {
    // All of this runs in one GUI call, so the menus and the hook's work change together. The
    // hooks are called directly, as this is already the GUI thread.
    platform::CallOnGui([&] {
        CFlowmillDlg* dlg = g_pMainDlg;
        if (dlg == nullptr) return;
        // The last argument is the enabled state: start true passes false, which locks the menus
        // for the scenario, and its end passes true.
        EnableMainMenus(dlg->findChild<QMenuBar*>(), dlg->m_btnStartAll, !start);
        if (start && m_hooks.automationStart) m_hooks.automationStart();
        if (!start && m_hooks.automationEnd) m_hooks.automationEnd(stopAll);
    });
}

// The process id stands in for a window handle: nonzero once the program has started, 0 before.
// Unlike started(), it does not look at the pages flag.
std::int32_t QtServerOps::mainWindow() { return theApp.m_bStarted.load() != 0 ? static_cast<std::int32_t>(::getpid()) : 0; }
