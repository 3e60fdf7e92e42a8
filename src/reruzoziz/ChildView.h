// The editor pane of a part frame: the part's command list and its editing commands (copy, cut,
// paste before and after, delete, insert before and after, modify, indents, text export), the
// double click and the right button's Edit menu. The command line editor itself is installed
// through setCommandLineEditor. GUI thread.
#pragma once
#include "automaton/PartEditing.h"
#include "automaton/ScenarioLine.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace reruzoziz {

class CMainFrame;
class CMyListBox;
class CSplitterFrame;
class PartModel;

inline constexpr int kIdCommandList = 1002;

// Command ids of the Edit menu.
inline constexpr int kIdEditCopy = 57634;
inline constexpr int kIdEditCut = 57635;
inline constexpr int kIdPasteBefore = 32788;
inline constexpr int kIdPasteAfter = 32800;
inline constexpr int kIdEditDelete = 32814;
inline constexpr int kIdInsertBefore = 32792;
inline constexpr int kIdInsertAfter = 32793;
inline constexpr int kIdModifyLine = 32791;
inline constexpr int kIdIncreaseIndent = 32789;
inline constexpr int kIdDecreaseIndent = 32790;
inline constexpr int kIdExportText = 32831;
inline constexpr int kIdShiftDateTime = 32832;

// Message 61238.
inline constexpr const char* kMsgCantCreateText = "Error: can't create the text file.";

// What the command line editor is asked: the part, the list index, and the mode (0 insert
// before `index`, 1 insert after it, 2 modify it).
struct CommandLineEdit {
    bool senderPart = true;
    int index = 0;
    int mode = 0;
    ScenarioLine line{};  // the record of item `index` (the placeholder's for the last item)
};
// The command line editor: shows its dialog over `parent`; on OK it fills `result` and returns
// true. The pane then inserts or replaces the line.
using CommandLineEditor = std::function<bool(QWidget* parent, const CommandLineEdit& request, ScenarioLine& result)>;
// Installs a command line editor in place of the command line dialog (tests; empty: the dialog).
void setCommandLineEditor(CommandLineEditor editor);

// The clipboards of the lines, shared by every open scenario.
PartClipboards& lineClipboards();

class CChildView : public QWidget {
    Q_OBJECT
public:
    CChildView(CMainFrame& main, CSplitterFrame& frame, std::shared_ptr<PartModel> part);

    CMyListBox* list() const { return m_commandList; }
    PartModel& part() const { return *m_part; }

    void OnEditCopy();
    void OnEditCut();
    void OnPasteBefore();
    void OnPasteAfter();
    void OnEditDelete();
    void OnInsertBefore();
    void OnInsertAfter();
    void OnModifyLine();
    void OnIncreaseIndent();
    void OnDecreaseIndent();
    void OnListDoubleClick();
    void OnListSelChange();
    void OnExportText();
    // Writes the part as text into `path`; false (after message 61238 unless silent) on failure.
    bool ExportScenarioText(const QString& path);
    // The Edit menu at `globalPos` for a right click on `row` (-1: no item).
    void ShowContextMenu(int row, const QPoint& globalPos);

    // The selected list rows, ascending.
    std::vector<int> selectedRows() const;
    void selectRow(int row, bool on);
    // The lines changed: the list follows the model.
    void refreshList();
    // The scenario was edited: its document is modified and the part titles say so.
    void markChanged();

    // The export's file dialog; tests install their own.
    std::function<QString()> m_askExportPath;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool checkLineLimit();
    bool runEditor(int index, int mode);

    CMainFrame& m_main;
    CSplitterFrame& m_frame;
    std::shared_ptr<PartModel> m_part;
    CMyListBox* m_commandList;
};

}  // namespace reruzoziz
