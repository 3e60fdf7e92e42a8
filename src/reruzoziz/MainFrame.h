// The tool's main window: the child-window area with the two part frames of each open scenario,
// the toolbar and the mode bar (Edit Mode, Exec Mode, the clocks), the "Scenario list" bar, the
// status bar with its mode pane, the menus and the close, which asks first. GUI thread.
#pragma once
#include "automaton/PartRunner.h"
#include "reruzoziz/PartTitle.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace reruzoziz {

class CReruzozizApp;
class CSplitterFrame;
struct ScenarioDocument;
struct ScenarioRun;
struct ScenarioWindowDoc;

// Control ids of the mode bar and the scenario list.
inline constexpr int kIdModeBar = 150;
inline constexpr int kIdEditMode = 1084;
inline constexpr int kIdExecMode = 1085;
inline constexpr int kIdUtcClock = 1030;
inline constexpr int kIdLocalClock = 1029;
inline constexpr int kIdScenarioBar = 127;
inline constexpr int kIdScenarioTree = 100;
inline constexpr int kIdViewScenarioList = 32771;
inline constexpr int kIdViewToolbar = 59392;
inline constexpr int kIdViewStatusBar = 59393;
inline constexpr int kIdTileVertical = 57652;
inline constexpr int kIdTileHorizontal = 57651;
inline constexpr int kIdCascade = 57649;
inline constexpr int kIdFileNew = 57600;
inline constexpr int kIdFileOpen = 57601;
inline constexpr int kIdFileClose = 57602;
inline constexpr int kIdFileSave = 57603;
inline constexpr int kIdFileSaveAs = 57604;
inline constexpr int kIdCloseAll = 32817;
inline constexpr int kIdArrangeIcons = 57648;
inline constexpr int kIdRecentFirst = 57616;
inline constexpr int kRecentFiles = 6;

// Command ids of the Command and Trace menus.
inline constexpr int kIdStop = 32777;
inline constexpr int kIdRun = 32778;
inline constexpr int kIdPause = 32779;
inline constexpr int kIdRewind = 32780;
inline constexpr int kIdStep = 32784;
inline constexpr int kIdGo = 32794;
inline constexpr int kIdClearScenarioResults = 32818;
inline constexpr int kIdSaveScenarioResults = 32819;
inline constexpr int kIdResultsOptions = 32820;
inline constexpr int kIdClearSenderResults = 32821;
inline constexpr int kIdClearReceiverResults = 32822;
inline constexpr int kIdSaveReceiverResults = 32823;
inline constexpr int kIdSaveSenderResults = 32824;
inline constexpr int kIdTimeReferenceOptions = 32833;

inline constexpr const char* kPlaceholderExecText =
    "-------------------------------------- End -------------------------------------------";

// The clock texts of the mode bar.
QString clockText(bool local, std::int64_t utcMs);

// The status while Run and Step wait for the last run's threads.
inline constexpr const char* kMsgPreviousRunEnding = "Waiting for the end of the previous run...";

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

    // Opens the windows of a scenario: two part frames and its tree item, which gets
    // `itemText`. The new scenario becomes the active one.
    CSplitterFrame* addScenario(std::shared_ptr<ScenarioWindowDoc> document, const QString& itemText);
    // Forgets the windows of a scenario (its frames are closing).
    void removeScenario(CSplitterFrame* frame);

    void OnEditMode();
    void OnExecMode();
    void OnTileVertical();
    void OnTileHorizontal();
    bool editMode() const;

    // Sets a part frame's title and its tree item's text; mode as titleFor.
    void SetPartWindowTitle(CSplitterFrame& frame, int mode);
    // Marks the scenario of `frame` as the active one in the tree.
    void markActive(CSplitterFrame& frame);
    // The placement lock of a part frame that moved; true when it was put back.
    void partFrameMoved(CSplitterFrame& frame);
    // The clocks of the mode bar, in the colour of the time reference.
    void updateClocks();

    QMdiArea* mdiArea() const { return m_mdi; }
    QTreeWidget* scenarioTree() const { return m_tree; }
    QDockWidget* scenarioBar() const { return m_scenarioBar; }
    QLabel* modePane() const { return m_modePane; }
    QTreeWidgetItem* activeScenarioItem() const { return m_activeItem; }
    std::vector<CSplitterFrame*> partFrames() const;
    CSplitterFrame* execWindow() const { return m_execWindow; }
    int scenarioCount() const;

    // File commands on the scenarios (the active one for Save, Save As and Close).
    CSplitterFrame* OnFileNew();
    void OnFileOpen();
    bool OpenScenarioFile(const QString& path);
    // The same for a path of any bytes (a command line's name need not be UTF-8); a relative
    // one is taken from the folder the tool was started in and kept absolutely.
    bool OpenScenarioFile(const std::string& path);
    // The recent-file list's open: the 20-scenario bound first.
    bool OpenDocumentFile(const QString& path);
    // The recent-file list, newest first (at most six, kept in the tool's settings).
    QStringList recentFiles() const;
    bool OnFileSave();
    bool OnFileSaveAs();
    bool OnFileClose();
    bool OnCloseAll();
    // The part frame of the active scenario (its sender part), or nullptr.
    CSplitterFrame* activeScenarioFrame() const;

    // Boxes and dialogs of the file commands; tests install their own.
    std::function<void(const QString& text)> m_error;
    std::function<void(const QString& text)> m_warning;
    std::function<QMessageBox::StandardButton(const QString& text)> m_askYesNoCancel;
    std::function<QString(const QString& proposal)> m_askSavePath;
    std::function<QString()> m_askOpenPath;

    // The time reference of the clocks and the results (true: local time).
    std::function<bool()> m_useLocalTime;

    // Shows a box with the tool's caption unless silent (error icon or exclamation icon).
    void toolMessage(const QString& text, bool error);
    // The menu bar's Edit and Trace menus (the panes pop them up).
    QMenu* editMenu() const { return m_editMenu; }
    QMenu* traceMenu() const { return m_traceMenu; }
    // Pops a menu up at a screen point; tests install their own.
    std::function<void(QMenu* menu, const QPoint& globalPos)> m_popupMenu;
    // The part frame that is active, when it belongs to the active scenario; else that
    // scenario's sender frame.
    CSplitterFrame* activePartFrame() const;

    // The run commands on the active scenario (Command menu) and the results commands (Trace
    // menu) of the active part frame.
    void OnRun();
    void OnStep();
    void OnPause();
    void OnStop();
    void OnRewind();
    // 0 both parts, 1 the sender part, 2 the receiver part.
    void OnClearResults(int which);
    void OnSaveResults(int which);
    void OnResultsOptions();
    // The run state's titles and progress bars follow the state (after commands and when idle).
    void followRunState();
    // A part thread's message for its part frame.
    void onPartMessage(bool senderPart, PartMessage message);
    // Results files of the scenario of `frame`: automatic saves in Exec Mode write the configured
    // files; the others ask for a file. True when the caller may go on.
    bool PrepareResultsFiles(CSplitterFrame& frame, bool senderPart, bool oneFile, bool automatic);
    // The save through the dialog of the scenario whose run record is `run` (automatic saves in
    // Edit Mode reach it from the run control).
    bool saveResultsByDialog(const ScenarioRun& run, bool senderPart, bool oneFile, bool automatic);
    // The results pane's menu (the Trace menu) for the pane of `frame`, at a screen point.
    void showResultsMenu(CSplitterFrame& frame, const QPoint& globalPos);
    std::int32_t executionState() const;
    CReruzozizApp& app() const { return m_app; }
    // Repaints the command and results lists of every open scenario (after the time reference
    // or the units changed).
    void RepaintAllScenarios();
    // Enables or greys the commands of the Edit, Command and Trace menus.
    void updateCommandStates();
    // The results file dialog: proposal in, chosen path out (empty: Cancel).
    std::function<QString(const QString& proposal)> m_askResultsPath;
    // The results options dialog's run; tests install their own.
    std::function<void(CSplitterFrame& frame)> m_runResultsOptions;
    // Dialogs that live beside the windows: Time Reference Options and Shift Date/Time.
    std::function<void()> m_timeReferenceOptions;
    std::function<void(CSplitterFrame& frame)> m_shiftDateTime;

Q_SIGNALS:
    // Emitted once the close went through (after the question and the clean-up).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createMenus();
    void createBars();
    void OnAppAbout();
    void updateWindowMenu();
    void updateFileMenu();
    void setActiveItem(QTreeWidgetItem* item);
    void applyVerticalLayout(bool fromEditMode);
    void applyHorizontalLayout();
    void applyExecLayout();
    int usableHeight() const;
    void setPlaceholders(bool execMode);
    void createRunMenus();
    void updateRecentMenu();
    // Puts `path` first in the recent-file list; a name the settings file cannot hold as it is
    // (not UTF-8) is not recorded (traced).
    void addRecentFile(const std::string& path);
    std::vector<CSplitterFrame*> boundFrames() const;
    void setRunTitles(int mode);

    CReruzozizApp& m_app;
    QMdiArea* m_mdi = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_modeBar = nullptr;
    QLabel* m_utcClock = nullptr;
    QLabel* m_localClock = nullptr;
    QDockWidget* m_scenarioBar = nullptr;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_modePane = nullptr;
    QTreeWidgetItem* m_activeItem = nullptr;
    CSplitterFrame* m_execWindow = nullptr;
    QRect m_editPlacement[2];
    bool m_horizontalTiling = false;
    bool m_scenarioListShown = true;
    bool m_created = false;
    LastTitleModes m_lastModes;
    int m_scenarioCounter = 0;
    bool m_closingScenario = false;  // the area's own activation does not move the active mark
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_traceMenu = nullptr;
    bool m_menuPinned = false;  // a pane set the popup's items itself
    int m_lastState = 0;
    bool m_previousRunShown = false;  // the status bar tells that the last run is ending

    bool saveScenario(CSplitterFrame& frame);
    void closeScenarioWindows(CSplitterFrame& frame);
    void report(const QString& text, bool error, bool eventLog);
};

}  // namespace reruzoziz
