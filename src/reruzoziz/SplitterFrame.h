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

class CMainFrame;
class PartModel;
struct ScenarioWindowDoc;

class CSplitterFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CSplitterFrame(CMainFrame& main, std::shared_ptr<ScenarioWindowDoc> document, bool senderPart);

    // The splitter's rows: 70 % for the command pane in Edit Mode, half in Exec Mode.
    void ApplyRowLayout();
    // The window flags of Edit Mode (system menu, maximise box, no minimise box) or of Exec Mode
    // (caption only).
    void setSystemMenu(bool on);

    QWidget* commandPane() const { return m_commandPane; }
    QWidget* resultsPane() const { return m_resultsPane; }
    QSplitter* splitter() const { return m_splitter; }
    PartModel& model() const;

    CSplitterFrame* m_partner = nullptr;
    bool m_isSenderPart = true;
    QTreeWidgetItem* m_treeItem = nullptr;
    std::shared_ptr<ScenarioWindowDoc> m_document;
    bool m_splitterReady = false;
    bool m_resultsSaved = false;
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
    QWidget* m_commandPane = nullptr;
    QWidget* m_resultsPane = nullptr;
    bool m_restoring = false;
};

}  // namespace reruzoziz
