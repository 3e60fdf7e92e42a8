// The program's ContextHost: what a context load, New or Save asks of the window, the pages, the
// runtime storage, the recent list and the file-transfer receiver. Installed by the program at
// start-up and removed at shut-down. GUI thread (the automation handlers reach it through
// CallOnGui).
#pragma once
#include "core/ContextHost.h"
#include "mainwindow/RecentContexts.h"

#include <functional>

class CFlowmillDlg;
namespace platform {
class SettingsStore;
}

class QtContextHost final : public ContextHost {
public:
    // `store` keeps the recent list; `restartReceiver` starts the file-transfer receiver when it
    // is stopped (empty: nothing to start).
    QtContextHost(CFlowmillDlg& dlg, platform::SettingsStore& store, std::function<void()> restartReceiver);

    void resetRuntimeStorage() override;
    void clearRunFlags() override;
    void resetRuntimeRecords(bool senders, bool receivers) override;
    void closeExportFiles() override;
    void markExportFilesClosed() override;
    void refreshPages() override;
    void refreshScenarioSenderView() override;
    void updateTitle() override;
    void addRecentFile(const std::string& path) override;
    void enableMainButtons() override;
    void restartFileReceiver() override;
    bool anyConnectionRuns() override;

    RecentContexts& recent() { return m_recent; }

private:
    CFlowmillDlg& m_dlg;
    platform::SettingsStore& m_store;
    std::function<void()> m_restartReceiver;
    RecentContexts m_recent;
};

// True when a sender record runs or a receiver record is started. Any thread.
bool AnyConnectionRuns();
