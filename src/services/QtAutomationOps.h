// The automation handlers' operations on the real program: each page operation runs on the GUI
// thread (blocking; refused once the program began to close) on the pages of the main dialog
// that runs (g_pMainDlg); the waits for acknowledgements run on the calling server thread.
// Made once for the program's life, before the server; used from the server's call threads.
#pragma once
#include "services/AutomationServer.h"

#include <functional>

// What the scenario views and the main dialog's scenario handlers add; empty ones do nothing.
// Each is called on the GUI thread.
struct ScenarioHooks {
    std::function<void()> fillSenderView;               // CAutoSenderStats::FillDialog
    std::function<void()> fillReceiverView;             // CAutoReceiverStats::FillDialog
    std::function<void()> updateReceiverViewRowStates;  // CAutoReceiverStats::UpdateRowStates
    std::function<void()> setupSenderViewColumns;       // the read-only sender view's columns
    std::function<void()> setupReceiverViewColumns;     // the read-only receiver view's columns
    std::function<void()> automationStart;              // the main dialog's scenario start
    std::function<void(bool stopAll)> automationEnd;    // the main dialog's scenario end
};

class QtSenderPageOps final : public SenderPageOps {
public:
    explicit QtSenderPageOps(const ScenarioHooks& hooks) : m_hooks(hooks) {}
    bool waitPagesReady() override;
    bool pause() override;
    std::string loadContext(const std::string& path, bool newContext) override;
    void setupColumns() override;
    void refreshInterface(int cnx) override;
    void fillView() override;
    bool exportRunning() override;
    std::int32_t lastExportResult() override;
    void exportStart() override;
    void exportStop() override;
    void setExportState(int state) override;
    void selectProtocol(int cnx, int entry) override;
    void unitaryMode() override;
    void showAddress(int cnx, const std::string& host) override;
    void showPort(int cnx, std::int32_t port) override;
    void setPingMode(int cnx, bool ping) override;
    void setRunDuration(int cnx, std::int32_t seconds) override;
    bool isStartable(int cnx) override;
    int startStopConnection(int cnx) override;
    void refreshConnection(int cnx) override;
    void stopAll() override;

private:
    const ScenarioHooks& m_hooks;
};

class QtReceiverPageOps final : public ReceiverPageOps {
public:
    explicit QtReceiverPageOps(const ScenarioHooks& hooks) : m_hooks(hooks) {}
    bool waitPagesReady() override;
    bool pause() override;
    std::string loadContext(const std::string& path, bool newContext) override;
    void setupColumns() override;
    void refreshInterface(int cnx) override;
    void fillView() override;
    bool exportRunning() override;
    std::int32_t lastExportResult() override;
    void exportStart() override;
    void exportStop() override;
    void setExportState(int state) override;
    void selectProtocol(int cnx, int entry) override;
    bool receiving() override;
    void updateFromConfig() override;
    void checkConnection(int cnx) override;
    void selectMode(int cnx, int mode) override;
    void startReceiver() override;
    void stopReceiver() override;
    void updateViewRowStates() override;

private:
    const ScenarioHooks& m_hooks;
};

class QtServerOps final : public ServerOps {
public:
    explicit QtServerOps(const ScenarioHooks& hooks) : m_hooks(hooks) {}
    bool started() override;
    bool waitStarted() override;
    bool anyConnectionRuns() override;
    std::int32_t stopFileReceiving() override;
    void enterOrLeaveScenario(bool start, bool stopAll) override;
    std::int32_t mainWindow() override;

private:
    const ScenarioHooks& m_hooks;
};
