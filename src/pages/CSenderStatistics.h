// The sender "Statistics" page (dialog 134): one row per sender connection with its Start/Stop
// button, Start All / Stop All, the run-duration stop, the statistics table and the destination
// list, "Reset Display", "Clear on Stop" and the sender statistics export. It owns the start and
// stop of the sender connections. GUI thread, except StartStopConnection (any thread) and the
// plain members that the automation server reads and writes.
#pragma once
#include <QString>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/sender/SenderStart.h"

class CMyEdit;
class CMyListCtrl;
class CMyListCtrl2;
class CGradientProgressCtrl;
class CxSkinButton;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;
class RuntimeStatisticsRows;
struct ExportSettings;

// Run duration of one connection: `seconds` set by the automation server (0: no limit) and the
// 64-bit steady second of the start, once the start was acknowledged (`started`).
struct RunDuration {
    std::atomic<std::int32_t> seconds{0};
    std::atomic<std::int64_t> startSecond{0};
    std::atomic<bool> started{false};

    void clear() {
        seconds = 0;
        startSecond = 0;
        started = false;
    }
    void arm(std::int64_t now) {
        startSecond = now;
        started = true;
    }
    // The whole seconds since the start exceed the limit.
    bool expired(std::int64_t now) const { return started && seconds != 0 && now - startSecond > seconds; }
};

class CSenderStatistics : public QWidget {
    Q_OBJECT
public:
    // Builds dialog 134 as a child of `parent`. `starter` makes the send threads and keeps the
    // clock of the start wait (tests inject their own).
    explicit CSenderStatistics(QWidget* parent = nullptr, SenderStarter starter = SenderStarter());
    ~CSenderStatistics() override;

    // Starts an idle connection or stops a running one: 0 done, 27 no acknowledgement within
    // 4,000 ms, 28 no thread. Any thread: on the GUI thread the wait keeps the event loop turning
    // (user input excluded); another thread runs the begin and the finish on the GUI thread and
    // waits on its own. A second start of a row that is being started is refused (0).
    int StartStopConnection(int cnx);
    // The scheduler's start: begun now, finished by a 10 ms poll while the scheduler waits on its
    // own thread. GUI thread.
    void startStopForScheduler(int cnx);

    // One row and the page's buttons from the live record. GUI thread.
    void RefreshConnection(int cnx);
    // The same with the status that the worker saw when it asked (the export's START/END).
    void refreshConnectionAs(int cnx, std::int32_t status);
    // Every row (all) or the running ones; snapshot; the periodic export line (not with all).
    void RefreshStatistics(bool all);
    // The send thread of row cnx ended.
    void ResetStartButton(int cnx);
    void UpdateFromConfig();
    void UpdateExportButtons();
    // 0 disabled, 1 enabled, 2 running, 3 stopped.
    void SetExportState(int state);
    void OnExportStart();
    void OnExportStop();
    void OnExportParameters();
    void OnStartAll();
    void OnStopAll();
    void StartAutomatic();
    void OnResetDisplay();
    void OnClearOnStop();
    // The 50 ms tick: run-duration stops and the export progress bar.
    void OnTimer();

    // Row button operations the send threads ask for.
    void enableRowButton(int cnx, bool enable);
    void setRowButtonText(int cnx, const QString& text);
    void enableStopAllConnections(bool enable);

    // The widgets, for the main window, the gallery and tests.
    CxSkinButton* startButton(int cnx) const { return m_btnStart[static_cast<std::size_t>(cnx)]; }
    CxSkinButton* startAllButton() const { return m_btnStartAllConnections; }
    CxSkinButton* stopAllButton() const { return m_btnStopAllConnections; }
    QPushButton* resetDisplayButton() const { return m_btnResetDisplay; }
    QCheckBox* clearOnStopBox() const { return m_chkClearOnStop; }
    CMyEdit* exportStatus() const { return m_ExportStatus; }
    CGradientProgressCtrl* exportProgress() const { return m_ExportProgress; }
    QPushButton* exportParametersButton() const { return m_btnExportParameters; }

    // The export settings dialog (CExportSenderStats) on a copy of the settings; true on OK.
    // Installed by the services layer; without it the Parameters button changes nothing.
    using ExportParametersDialog = std::function<bool(ExportSettings& settings)>;
    static void setExportParametersDialog(ExportParametersDialog dialog);

    // Control ids of the Start buttons by connection.
    static const std::array<int, 16> kStartButtonIds;
    // The page's size in dialog units.
    static constexpr int kWidthDu = 465;
    static constexpr int kHeightDu = 264;

    std::atomic<std::uint8_t> m_bExporting{0};
    std::array<RunDuration, 16> m_RunDuration;
    std::atomic<std::int32_t> m_LastExportResult{0};

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    // The start's first part, or the whole stop; true when a start waits for its acknowledgement.
    bool beginStartStop(int cnx, int& result);
    void pollSchedulerStart(int cnx, std::uint32_t startMs);
    // Enabled with the active colours, or disabled on the button face.
    void setStopAllLook(bool enabled);
    void setExportStopLook(bool enabled);
    void showModeLabel();
    int finishStart(int cnx, bool acknowledged);
    void stopSteps(int cnx);
    void commonEnd(int cnx);
    void applyStartButtonLook(int cnx, bool active);

    static bool unitary();
    static std::atomic_ref<std::uint8_t> automaticRunning();
    // EnableButton(1) on the main Start button: both main buttons recomputed.
    static void updateMainButtons();
    // Message `id` in a box with the stop icon, unless a scenario runs (a code reports it then).
    static void stopBox(int id);

    static ExportParametersDialog s_exportParametersDialog;

    SenderStarter m_starter;
    std::unique_ptr<RuntimeStatisticsRows> m_rows;
    std::array<bool, 16> m_starting{};
    int m_shownExportState = -1;

    QLabel* m_lblUnitaryMode = nullptr;
    QLabel* m_lblAutomaticMode = nullptr;
    CMyListCtrl* m_StatsList = nullptr;
    CMyListCtrl2* m_DestinationList = nullptr;
    std::array<CxSkinButton*, 16> m_btnStart{};
    CxSkinButton* m_btnStartAllConnections = nullptr;
    QPushButton* m_btnResetDisplay = nullptr;
    CxSkinButton* m_btnStopAllConnections = nullptr;
    QPushButton* m_btnExportParameters = nullptr;
    CxSkinButton* m_btnExportStop = nullptr;
    QPushButton* m_btnExportStart = nullptr;
    QPushButton* m_btnChooseColumns = nullptr;
    QCheckBox* m_chkClearOnStop = nullptr;
    CMyEdit* m_ExportStatus = nullptr;
    CGradientProgressCtrl* m_ExportProgress = nullptr;
    QTimer* m_timer = nullptr;
};
