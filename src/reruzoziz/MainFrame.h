// The tool's main window: for now its menus (File, Flowmill V2, Help) and its close, which asks
// first. The scenario windows, bars and modes are added to it later. GUI thread.
#pragma once
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;

namespace reruzoziz {

class CReruzozizApp;

// Questions of the close path.
inline constexpr const char* kMsgConfirmClose = "Are you sure you want to close the Automation Tool for Flowmill V2?";  // 61235
inline constexpr const char* kMsgConfirmCloseRunning =
    "A scenario is running. Are you sure you want to close the Automation Tool for Flowmill V2?";  // 61236

// Command ids of the Flowmill V2 menu and the About box.
inline constexpr int kIdOpenFmv2 = 32795;
inline constexpr int kIdCloseFmv2 = 32796;
inline constexpr int kIdBringFmv2ToTop = 32797;
inline constexpr int kIdAppAbout = 57664;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CReruzozizApp& app, QWidget* parent = nullptr);

    // Asks a Yes/No question; the message box unless a test installs its own answer.
    std::function<bool(const QString& text)> m_ask;

    // The launch request of a command-line scenario (opened and run by the scenario windows).
    void OnLaunchRequested();
    // Brings the window to the top, restoring it when minimised.
    void bringToTop();
    // Refreshes the Flowmill V2 menu's enabling.
    void updateFmv2Menu();

    QAction* action(int commandId) const;

Q_SIGNALS:
    // Emitted once the close went through (after the question and the clean-up).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void OnAppAbout();

    CReruzozizApp& m_app;
};

}  // namespace reruzoziz
