// The six pages of the main dialog, in their creation order, and what the main dialog and the
// program ask of them. Each page drops in with one line that installs its factory (and fills the
// operations it serves); a step without a factory gets a placeholder so the window still runs.
// GUI thread only.
#pragma once
#include <array>
#include <functional>
#include <utility>

class QWidget;

enum class PageStep : int {
    Receiver = 0,          // CReceiver, dialog 130, tab 2
    SenderParameters = 1,  // CSenderParameters, dialog 132, tab 0
    AutoReceiverStats = 2, // CAutoReceiverStats, dialog 230, tab 2 in scenario mode
    AutoSenderStats = 3,   // CAutoSenderStats, dialog 229, tab 1 in scenario mode
    SenderStatistics = 4,  // CSenderStatistics, dialog 134, tab 1
    Throughput = 5,        // CThroughput, dialog 137, tab 3
};
constexpr int kPageSteps = 6;

// Dialog resource number of each step's page (its object name as a placeholder).
constexpr std::array<int, kPageSteps> kPageDialogIds = {130, 132, 230, 229, 134, 137};

// Creates a page as a child of `parent`; nullptr when it cannot (the steps stop there).
using PageFactory = std::function<QWidget*(QWidget* parent)>;

// The page operations of the start-up actions, the timer, the context commands and the close.
// Each is installed by the page that serves it; missing ones do nothing (and the tests and the
// placeholders run without them).
struct PageOperations {
    // Start-up actions 1 to 3: refill the pages from the block.
    std::function<void()> receiverInit;          // m_bRowsReady, UpdateFromConfig, UpdateStartStopButtons
    std::function<void()> senderParametersInit;  // m_bRowsReady, UpdateFromConfig
    std::function<void()> throughputApplySettings;
    // Start-up actions 9 and 10.
    std::function<void()> receiverStartIfDefined;
    std::function<void()> senderAutomaticMode;   // CSenderParameters::OnAutomaticMode
    std::function<void()> senderUnitaryMode;     // CSenderParameters::OnUnitaryMode
    std::function<void()> startAutomatic;        // CSenderStatistics::StartAutomatic
    // CSenderStatistics::StartStopConnection(i): returns after the thread acknowledged.
    std::function<void(int cnx)> startStopConnection;
    // The timer's refresh: CReceiver::RefreshStatistics, CSenderStatistics::RefreshStatistics(false).
    std::function<void()> refreshReceiverStatistics;
    std::function<void()> refreshSenderStatistics;
    std::function<void()> repaintGraph;           // CThroughput::InvalidatePlot(false)
    // After a load or New: interface texts parsed and the pages refilled.
    std::function<void()> refreshFromConfig;
    // Closes both statistics-export files (receiver first) and marks them closed.
    std::function<void()> closeExportFiles;
    std::function<void()> markExportFilesClosed;
    // The close path: stop every sender connection and the receiver, without prompts.
    std::function<void()> stopAllTraffic;
    // Scenario start: the read-only views take the current figures (CAutoSenderStats::FillDialog,
    // CAutoReceiverStats::FillDialog); called only when the view exists.
    std::function<void()> fillAutoSenderStats;
    std::function<void()> fillAutoReceiverStats;
};

// Calls `fn` when it is installed.
template <class Fn, class... Args>
void callPage(const Fn& fn, Args&&... args) {
    if (fn) fn(std::forward<Args>(args)...);
}
