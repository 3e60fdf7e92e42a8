/*
 * Carries the engine's requests to the pages and the main window. Most methods wrap their work in
 * a job for the GUI thread through post, which drops it if the connection's run generation has
 * changed by then; a few check the generation and act at once on the calling thread. Requests not
 * bound to a run go to the GUI without that check. Page pointers are tested just before use, since
 * a page may not exist.
 */
#include "pages/QtEngineHost.h"

#include "controls/CxSkinButton.h"
#include "core/Messages.h"
#include "engine/export/StatisticsExport.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "pages/ReceiverPageLink.h"
#include "pages/SenderParametersLink.h"
#include "platform/GuiBridge.h"

#include <QString>
#include <mutex>
#include <utility>

// The object registers itself for both roles, so it has to outlive the engine's use of it; the
// destructor takes the registrations back in reverse order.
QtEngineHost::QtEngineHost() {
    InstallEngineHost(this);
    SetExportHost(this);
}

QtEngineHost::~QtEngineHost() {
    SetExportHost(nullptr);
    InstallEngineHost(nullptr);
}

// A row outside the table counts as current, so a request not tied to a connection still runs.
// Methods that index a table with n therefore check the range themselves.
bool QtEngineHost::isCurrent(Side side, int n, std::uint32_t generation) {
    if (n < 0 || n >= kConnectionCount) return true;
    return generation == (side == Side::Sender ? SenderRunGeneration(n) : ReceiverRunGeneration(n));
}

// The generation is compared when the job runs, not when it is queued. A job posted with
// generation 4 is dropped if the row is at 5 by the time the GUI thread reaches it. The job does
// not capture the host, so it can still run after the host is gone.
void QtEngineHost::post(Side side, int n, std::uint32_t generation, std::function<void()> job) {
    platform::PostToGui([side, n, generation, job = std::move(job)] {
        if (isCurrent(side, n, generation)) job();
    });
}

void QtEngineHost::refreshSenderConnection(int n, std::uint32_t generation) {
    if (n < 0 || n >= kConnectionCount) return;
    // Captured now, because the record may change before the job runs.
    const std::int32_t status = g_SenderRecords[n].status;  // as the worker saw it
    post(Side::Sender, n, generation, [n, status] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->refreshConnectionAs(n, status);
    });
}

void QtEngineHost::setSenderMulticastDestination(int n, bool multicast, std::uint32_t generation) {
    if (n < 0 || n >= kConnectionCount) return;
    // The block is the GUI thread's: the byte is written there (file and row copies read it).
    post(Side::Sender, n, generation, [n, multicast] { g_Context.sender[n].multicastDestination = multicast ? 1 : 0; });
}

void QtEngineHost::storeGeneratorValue(Side side, int n, GeneratorValue which, std::int32_t value,
                                       std::uint32_t generation) {
    if (n < 0 || n >= kConnectionCount) return;
    post(side, n, generation, [side, n, which, value] {
        // The receiver's TCP listener and call threads copy the row under this lock.
        std::unique_lock<std::mutex> rowLock;
        // For the sender the lock object stays empty and locks nothing; for the receiver it is
        // held until the job ends, over the whole write.
        if (side == Side::Receiver) rowLock = std::unique_lock<std::mutex>(g_RxSlotLock);
        GeneratorParameters& g = (side == Side::Sender ? g_Context.sender[n] : g_Context.receiver[n]).generator;
        switch (which) {
        case GeneratorValue::LimitKbps: g.limitKbps = value; break;
        case GeneratorValue::LimitPps: g.limitPps = value; break;
        case GeneratorValue::SizeRampStep: g.size.rampStep = value; break;
        case GeneratorValue::DelayRampStep: g.delay.rampStep = value; break;
        case GeneratorValue::ContentRampStep: g.content.rampStep = value; break;
        }
    });
}

void QtEngineHost::resetSenderStartButton(int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [n] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->ResetStartButton(n);
    });
}

// The state belongs to the page as a whole; n only names the run whose generation is checked.
void QtEngineHost::setSenderExportState(int state, int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [state] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->SetExportState(state);
    });
}

// target is the row to start or stop, n the run that asks. They may differ, and only the
// generation of n decides whether the job still counts.
void QtEngineHost::startStopSenderConnection(int target, int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [target] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->startStopForScheduler(target);
    });
}

void QtEngineHost::enableSenderRowButton(int n, bool enable, std::uint32_t generation) {
    post(Side::Sender, n, generation, [n, enable] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->enableRowButton(n, enable);
    });
}

void QtEngineHost::setSenderRowButtonText(int n, const std::string& text, std::uint32_t generation) {
    // The text is copied into the job, since the caller's string may be gone when it runs. It is
    // read as UTF-8.
    post(Side::Sender, n, generation, [n, text] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->setRowButtonText(n, QString::fromStdString(text));
    });
}

void QtEngineHost::enableStopAllConnections(bool enable, int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [enable] {
        if (g_pSenderStatistics != nullptr) g_pSenderStatistics->enableStopAllConnections(enable);
    });
}

void QtEngineHost::updateMainButtons(int n, std::uint32_t generation) {
    (void)n, (void)generation;
    // Both main buttons follow the program's state, whichever run asks.
    platform::PostToGui([] { CxSkinButton::UpdateMainStartStop(); });
}

void QtEngineHost::enableSenderSummary(bool on, int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [on] {
        if (g_pMainWindow != nullptr) g_pMainWindow->EnableSenderSummary(on);
    });
}

void QtEngineHost::clearMainBusy(int n, std::uint32_t generation) {
    post(Side::Sender, n, generation, [] {
        // The busy byte lives on the main Start button.
        if (CxSkinButton* start = CxSkinButton::mainStartButton()) {
            // The byte is cleared first, so the update runs on the new state.
            start->m_busy = 0;
            CxSkinButton::UpdateMainStartStop();
        }
    });
}

// Not queued: the check and the change both happen on the calling thread and are done when the
// call returns. The next two methods work the same way.
void QtEngineHost::enableConnectionRow(int target, bool enable, int n, std::uint32_t generation) {
    if (!isCurrent(Side::Sender, n, generation)) return;
    if (g_pSenderParameters != nullptr) g_pSenderParameters->EnableConnectionRow(target, enable);
}

void QtEngineHost::enableIdleRows(bool enable, int n, std::uint32_t generation) {
    if (!isCurrent(Side::Sender, n, generation)) return;
    if (g_pSenderParameters != nullptr) g_pSenderParameters->EnableIdleRows(enable);
}

void QtEngineHost::enableAutomaticControls(bool enable, int n, std::uint32_t generation) {
    // One check covers both calls, so the mode radios and the automatic parameters are switched
    // together or not at all.
    if (!isCurrent(Side::Sender, n, generation) || g_pSenderParameters == nullptr) return;
    g_pSenderParameters->enableModeRadios(enable);
    g_pSenderParameters->enableAutoParameters(enable);
}

void QtEngineHost::refreshReceiverConnection(int n, std::uint32_t generation) {
    if (n < 0 || n >= kConnectionCount) return;
    // The flag is read once here and travels with the job, so a later change of it does not alter
    // what this refresh shows.
    const int accepted = g_ReceiverRecords[n].callAccepted.load();  // as the thread saw it
    post(Side::Receiver, n, generation, [n, accepted] {
        if (g_pReceiver != nullptr) g_pReceiver->RefreshConnection(n, accepted);
    });
}

// Acts at once on the calling thread, unlike setSenderExportState, which queues its change.
void QtEngineHost::setReceiverExportState(int state, int n, std::uint32_t generation) {
    if (!isCurrent(Side::Receiver, n, generation)) return;
    if (g_pReceiver != nullptr) g_pReceiver->SetExportState(state);
}

// side selects both the generation table and the page. The job calls the free function
// RefreshConnectionRow, which differs from this method only in its capital letter.
void QtEngineHost::refreshConnectionRow(Side side, int row, int n, std::uint32_t generation) {
    post(side, n, generation, [side, row] { RefreshConnectionRow(side == Side::Receiver, row); });
}

void QtEngineHost::exportErrorLine(Side side, int n, const std::string& text, std::uint32_t generation) {
    // The range test is needed besides isCurrent, which answers true for a row outside the table,
    // while n is passed on with the line to write.
    if (n < 0 || n >= kConnectionCount || !isCurrent(side, n, generation)) return;
    const ExportSide es = side == Side::Sender ? ExportSide::Sender : ExportSide::Receiver;
    const ExportSettings& settings = side == Side::Sender ? g_Context.senderExport : g_Context.receiverExport;
    WriteExportLines(ExportRecords::Live, nullptr, es, exportFileOf(es), true, n, settings.maxSizeMB, true,
                     text.c_str());
}

// No run generation is involved, so the request is carried out whatever the connections have done
// since. The state is set after the stop handler, which makes 3 the last state set here.
void QtEngineHost::stopExport(ExportSide side) {
    platform::PostToGui([side] {
        if (side == ExportSide::Sender) {
            if (g_pSenderStatistics == nullptr) return;
            g_pSenderStatistics->OnExportStop();
            g_pSenderStatistics->SetExportState(3);
        } else if (g_pReceiver != nullptr) {
            g_pReceiver->OnExportStop();
            g_pReceiver->SetExportState(3);
        }
    });
}

// The text is copied into the job and shown without a generation check, so an error still appears
// after the run that caused it has ended.
void QtEngineHost::showError(const std::string& text) {
    platform::PostToGui([text] { DeliverMessage(MessageRoute::Box, text, MessageIcon::Error, true); });
}
