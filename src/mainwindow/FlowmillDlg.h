// The traffic program's one window: menu, four tabs over the six pages, the sender and receiver
// summary groups and the two main Start/Stop buttons. It creates its pages one per queued step,
// runs the start-up actions after the last one and drives the one-second timer. GUI thread only,
// except where a member says otherwise.
#pragma once
#include "mainwindow/MainPages.h"
#include "mainwindow/MainTimerWork.h"
#include "pages/MainWindowLink.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CEnTabCtrl;
class CSxGroupBox;
class CxSkinButton;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTimer;
class QAction;

// The main dialog while it runs (null before and after).
extern class CFlowmillDlg* g_pMainDlg;
// Client coordinates of the pages' top-left corner (set by the dialog's initialisation).
extern int g_PageOriginX;
extern int g_PageOriginY;
// Set once the start-up actions after the last page ran; the automation handlers wait for it
// before they touch a page. Any thread reads it.
extern std::atomic<bool> g_bPagesReady;

// Menu commands of the designed menu 128.
namespace MenuId {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFileSave = 57603;
constexpr int kFileSaveAs = 32774;
constexpr int kFileMru1 = 57616;  // the four recent contexts: 57616..57619
constexpr int kAppExit = 32775;
constexpr int kForewarnings = 32781;
constexpr int kAbout = 16;
}  // namespace MenuId

class CFlowmillDlg : public QDialog, public MainWindowLink {
    Q_OBJECT
public:
    static constexpr int kWidthDu = 581;
    static constexpr int kHeightDu = 365;

    explicit CFlowmillDlg(QWidget* parent = nullptr);
    ~CFlowmillDlg() override;

    // Installs the page of `step` (before the dialog runs); without one a placeholder is made.
    void setPageFactory(PageStep step, PageFactory factory);
    PageOperations& pageOperations() { return m_pages; }

    // Menu command handlers of the application that live outside this dialog (File menu, Exit,
    // Forewarnings, About). Called with the command id; unknown ids do nothing.
    void setCommandHandler(std::function<void(int command)> handler);

    // The page of `step` once created (nullptr before, or when its creation failed).
    QWidget* page(PageStep step) const { return m_pageWidgets[static_cast<int>(step)]; }
    // The tab shown (0..3) and the page shown in the tab area.
    int currentTab() const;
    QWidget* shownPage() const { return m_shownPage; }
    // Number of creation steps that ran (including those that found nothing to do).
    int creationStepsRun() const { return m_stepsRun; }

    // Title from the context path and the scenario flag; nothing before the window exists.
    void UpdateTitle();
    // The recent contexts' menu entries (up to four paths, newest first).
    void setRecentContexts(const std::vector<std::string>& paths);

    // CFlowmillDlg::EnableSenderSummary / EnableReceiverSummary.
    void EnableSenderSummary(bool on) override;
    void EnableReceiverSummary(bool enable) override;
    bool senderSummaryOn() const override { return m_senderSummaryOn.load() != 0; }
    void focusStartSenderAndReceiver() override;
    // The scenario-mode views' rows (CAutoSenderStats::UpdateConnectionRow,
    // CAutoReceiverStats::UpdateRowState); nothing while a view does not exist.
    void updateAutomationSenderRow(int cnx) override;
    void updateAutomationReceiverRow(int cnx) override;

    // The busy byte (kept on the main Start button). Any thread.
    void setBusy(bool busy);

    // The close path without prompts (the session ends): stops the traffic and ends the dialog.
    void closeForSessionEnd();
    // The close the user asks for (window close, Exit); `allowed` decides whether it may
    // (the file-transfer receiver, the save prompt).
    void setCloseGate(std::function<bool(bool endingSession)> allowed);

    // Template rectangles and the summary groups' controls (FlowmillDlg.cpp).
    struct Rect;
    struct SummaryControl;

    std::atomic<std::uint8_t> m_senderSummaryOn{0};
    std::atomic<std::uint8_t> m_receiverSummaryOn{0};
    int m_lastTab = 0;
    CxSkinButton* m_btnStartAll = nullptr;
    CxSkinButton* m_btnStopAll = nullptr;

Q_SIGNALS:
    // The start-up actions after the last page ran (the tests wait for it).
    void pagesReady();

public Q_SLOTS:
    void reject() override;  // Escape: nothing
    void accept() override;  // Enter: nothing

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <std::size_t N>
    void enableSummary(QWidget& group, const SummaryControl (&controls)[N], bool on);
    void OnInitDialog();
    void buildControls();
    void buildMenus();
    void postNextPage();
    void OnNextPage();
    void runStartupActions();
    void selectTab(int tab);
    void onTabChanged(int tab);
    void OnTimer();
    QWidget* pageForTab(int tab) const;
    void finishClose();

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_client = nullptr;
    CEnTabCtrl* m_tab = nullptr;
    QWidget* m_tabFrame = nullptr;
    CSxGroupBox* m_senderGroup = nullptr;
    CSxGroupBox* m_receiverGroup = nullptr;
    QMenu* m_recentMenu = nullptr;
    std::array<QAction*, 4> m_recentActions{};
    std::array<PageFactory, kPageSteps> m_factories;
    std::array<QWidget*, kPageSteps> m_pageWidgets{};
    QWidget* m_shownPage = nullptr;
    PageOperations m_pages;
    std::function<void(int)> m_commandHandler;
    std::function<bool(bool)> m_closeGate;
    QTimer* m_timer = nullptr;
    std::unique_ptr<MainTimerWork> m_timerWork;
    int m_stepsRun = 0;
    bool m_startupDone = false;
    bool m_closing = false;
};
