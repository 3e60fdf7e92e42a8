// The tool's main window: the child-window area with the two part frames of each open scenario,
// the toolbar and the mode bar (Edit Mode, Exec Mode, the clocks), the "Scenario list" bar, the
// status bar with its mode pane, the menus and the close, which asks first. GUI thread.
#pragma once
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
class QMdiSubWindow;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace reruzoziz {

class CReruzozizApp;
class CSplitterFrame;
struct ScenarioDocument;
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

inline constexpr const char* kPlaceholderExecText =
    "-------------------------------------- End -------------------------------------------";

// The clock texts of the mode bar.
QString clockText(bool local, std::int64_t utcMs);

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

    bool saveScenario(CSplitterFrame& frame);
    void closeScenarioWindows(CSplitterFrame& frame);
    void report(const QString& text, bool error, bool eventLog);
};

}  // namespace reruzoziz
