// A part frame: the command pane above the results pane of one part of a scenario, in the main
// frame's child-window area. In Exec Mode the main frame places it and it stays there. GUI thread.
#pragma once
#include <QMdiSubWindow>
#include <QRect>
#include <memory>
#include <string>

class QListView;
class QSplitter;
class QTreeWidgetItem;
class QWidget;

namespace reruzoziz {

class CChildView;
class CMainFrame;
class CResultsView;
class PartModel;
struct ScenarioWindowDoc;

class CSplitterFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CSplitterFrame(CMainFrame& main, std::shared_ptr<ScenarioWindowDoc> document, bool senderPart);
    ~CSplitterFrame() override;

    // The splitter's rows: 70 % for the command pane in Edit Mode, half in Exec Mode.
    void ApplyRowLayout();
    // The window flags of Edit Mode (system menu, maximise box, no minimise box) or of Exec Mode
    // (caption only).
    void setSystemMenu(bool on);

    CChildView* commandPane() const { return m_commandPane; }
    CResultsView* resultsPane() const { return m_resultsPane; }
    // The part's lines, marks or results changed: both panes follow the model.
    void refreshPanes();
    QSplitter* splitter() const { return m_splitter; }
    PartModel& model() const;

    CSplitterFrame* m_partner = nullptr;
    bool m_isSenderPart = true;
    QTreeWidgetItem* m_treeItem = nullptr;
    std::shared_ptr<ScenarioWindowDoc> m_document;
    bool m_splitterReady = false;
    QRect m_savedPlacement;
    bool m_placedForExec = false;
    bool m_skipPlacementOnce = false;
    bool m_execTiled = false;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CMainFrame& m_main;
    QSplitter* m_splitter = nullptr;
    CChildView* m_commandPane = nullptr;
    CResultsView* m_resultsPane = nullptr;
    bool m_restoring = false;
};

}  // namespace reruzoziz
