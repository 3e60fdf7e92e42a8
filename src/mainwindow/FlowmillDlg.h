// The traffic program's one window: menu, four tabs over the six pages, the sender and receiver
// summary groups and the two main Start/Stop buttons. It creates its pages one per queued step,
// runs the start-up actions after the last one and drives the one-second timer. GUI thread only,
// except where a member says otherwise.
#pragma once
#include "mainwindow/MainMenus.h"
#include "mainwindow/MainPages.h"
#include "mainwindow/MainTimerWork.h"
#include "pages/MainWindowLink.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    // The Getting Started assistant that the start-up actions offer (without one, none is).
    void setStartupAssistant(std::function<void()> run);

    // The page of `step` once created (nullptr before, or when its creation failed).
    QWidget* page(PageStep step) const { return m_pageWidgets[static_cast<int>(step)]; }
    // The tab shown (0..3) and the page shown in the tab area.
    int currentTab() const;
    QWidget* shownPage() const { return m_shownPage; }
    // Number of creation steps that ran (including those that found nothing to do).
    int creationStepsRun() const { return m_stepsRun; }
    // The start-up New and load have run (the start-up actions after the last page).
    bool startupDone() const { return m_startupDone; }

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

    // ---- Closing ----
    // The system menu's close (title bar, Alt+F4, File Exit): file downloading, the scenario and
    // running-connection questions, the save prompt, then the dialog ends. `trafficAgreed`: the
    // caller already asked about running connections.
    void OnSysClose(bool trafficAgreed = false);
    // The close another program asks for (a "CLOSE" line): comes to the top, asks when traffic
    // runs, then takes the Exit command's path.
    void OnClose();
    // The session ends (SIGTERM): m_bEndingSession = 1, no question, traffic stopped, the dialog
    // ends.
    void closeForSessionEnd();
    // File Exit: refused with message 151 while a file is served, else the system menu's close.
    void OnAppExit();

    // ---- Menus ----
    // The menu bar for the tab shown (tab change, scenario start and end) or, with `popupOnly`,
    // the popup about to open; both apply computeMenus to every item.
    void UpdateMenus(bool popupOnly = false);
    MenuInputs menuInputs() const;
    QMenuBar* mainMenu() const { return m_menuBar; }
    // The top-level menu of `position`, the Edit popup `i` (0..2), the action of `command`.
    QMenu* topMenu(int position) const { return m_topMenus[static_cast<std::size_t>(position)]; }
    QAction* topAction(int position) const;
    QMenu* editPopup(int i) const { return m_editPopups[static_cast<std::size_t>(i)]; }
    QAction* commandAction(int command) const;
    // Runs menu command `command` as its item does.
    void OnCommand(int command);
    // The Edit commands: the receiver page's on every tab but 0, the sender parameters page's
    // on tab 0.
    void OnEditCommand(int command);

    // ---- Main buttons, summaries, requests ----
    void OnStartAll();
    void OnStopAll();
    // A second instance's "-STOP" (SIGUSR1): stops the receiver and the sender connections.
    void OnStopRequested();
    void UpdateStatusLine();
    void HideAllPages();
    bool IsReruzozizWindowRegistered() const;

    // ---- Scenario mode (the automation server posts these; see PostAutomationStart) ----
    void OnAutomationStart();
    void OnAutomationEnd(bool stopAll);
    void OnShowAutomationInfo();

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
    void OnInitDialog();
    void buildControls();
    void buildMenus();
    void postNextPage();
    void OnNextPage();
    void runStartupActions();
    void selectTab(int tab);
    void onTabChanged(int tab);
    void applyMenus(const MenuStates& states, QMenu* popup);
    void arrangeEdit(bool receiverSide);
    bool anyTrafficRuns() const;
    void OnGeneralParameters();
    void OnTimer();
    QWidget* pageForTab(int tab) const;
    void finishClose();

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_client = nullptr;
    CEnTabCtrl* m_tab = nullptr;
    QWidget* m_tabFrame = nullptr;
    CSxGroupBox* m_senderGroup = nullptr;
    CSxGroupBox* m_receiverGroup = nullptr;
    std::array<QMenu*, kMenuPositions> m_topMenus{};  // null for "File &Downloading"
    QAction* m_fileDownloading = nullptr;
    std::array<QMenu*, 3> m_editPopups{};
    std::map<int, QAction*> m_commandActions;
    std::vector<QAction*> m_editActions;  // owned by the dialog; the popups show them
    int m_editArrangement = -1;           // 0 sender, 1 receiver, -1 not yet built
    QMenu* m_recentMenu = nullptr;
    std::array<QAction*, 4> m_recentActions{};
    std::array<PageFactory, kPageSteps> m_factories;
    std::array<QWidget*, kPageSteps> m_pageWidgets{};
    QWidget* m_shownPage = nullptr;
    PageOperations m_pages;
    std::function<void(int)> m_commandHandler;
    std::function<void()> m_startupAssistant;
    QTimer* m_timer = nullptr;
    std::unique_ptr<MainTimerWork> m_timerWork;
    int m_stepsRun = 0;
    bool m_startupDone = false;
    bool m_closing = false;
};

// Scenario mode from the automation server, any thread: m_bScenarioRunning is set (cleared) at
// once, so the next automation call already sees it, then the window's part is queued.
void PostAutomationStart();
void PostAutomationEnd(bool stopAll);
// The information window request of "Automation Tool, what for? ...", queued. Any thread.
void PostShowAutomationInfo();
// The stop request of a second instance, queued. Any thread.
void PostStopTraffic();
