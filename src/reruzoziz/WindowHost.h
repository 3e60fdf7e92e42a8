// The windowed program's ToolHost: message boxes, the main frame, and the close and raise
// requests of the traffic program. GUI thread (showAccessRightsMessage from any thread).
#pragma once
#include "automaton/ToolHost.h"

#include <memory>

namespace platform {
class SignalBridge;
}

namespace reruzoziz {

class CMainFrame;
class CReruzozizApp;

class WindowHost : public ToolHost {
public:
    explicit WindowHost(CReruzozizApp& app);
    ~WindowHost() override;

    void showError(const std::string& text) override;
    void showAccessRightsMessage(const std::string& text) override;
    bool createMainFrame() override;
    void postLaunchRequested() override;
    void closeRequested() override;
    void raiseRequested() override;
    void partMessage(bool senderPart, PartMessage message) override;
    bool saveResultsByDialog(ScenarioRun& scenario, bool senderPart, bool oneFile) override;

    CMainFrame* mainFrame() const { return m_frame.get(); }

private:
    CReruzozizApp& m_app;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<platform::SignalBridge> m_signals;
};

}  // namespace reruzoziz
