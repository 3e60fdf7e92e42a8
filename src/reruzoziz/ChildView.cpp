/*
 * Shows one scenario part as a list and carries out the edit commands on it. A changing command
 * takes its rows from selectedRows, alters the shared PartModel, brings the list up to date and
 * calls markChanged for the document flag and the window titles. The list has a placeholder row at
 * index lineCount(), after the last line: it marks the place to append and is no line itself, so
 * several handlers treat it apart. Inserting and modifying meet in runEditor.
 */
#include "reruzoziz/ChildView.h"
#include "reruzoziz/EditCommand.h"

#include "automaton/ReruzozizApp.h"
#include "automaton/ToolSettings.h"
#include "reruzoziz/CommandList.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"
#include "platform/RegularFile.h"
#include "widgets/ControlId.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <fcntl.h>

namespace reruzoziz {

namespace {

// Empty until setCommandLineEditor fills it; runEditor then uses EditCommandLine. One hook serves
// all views.
CommandLineEditor& editorHook() {
    static CommandLineEditor editor;
    return editor;
}

}  // namespace

void setCommandLineEditor(CommandLineEditor editor) { editorHook() = std::move(editor); }

// Shared by all views, so lines copied in one window can be pasted in another; the callers pick
// the clipboard by isSenderPart().
PartClipboards& lineClipboards() {
    static PartClipboards clipboards;
    return clipboards;
}

// m_part copies the pointer and the list then takes it by move, so m_part must be declared ahead
// of m_commandList in the class.
CChildView::CChildView(CMainFrame& main, CSplitterFrame& frame, std::shared_ptr<PartModel> part)
    : m_main(main), m_frame(frame), m_part(part), m_commandList(new CMyListBox(std::move(part), this)) {
    setObjectName(QStringLiteral("131"));
    controls::setCtrlId(*m_commandList, kIdCommandList);
    // The two globals are read at each call, not captured, so a changed setting counts the next
    // time a line's text is made.
    m_commandList->listModel().m_options = [] { return LineTextOptions{g_UseLocalTime, g_BinaryUnits}; };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_commandList);
    connect(m_commandList, &CMyListBox::doubleClicked, this, [this] { OnListDoubleClick(); });
    connect(m_commandList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnListSelChange(); });
    connect(m_commandList, &CMyListBox::contextMenuAt, this, &CChildView::ShowContextMenu);
    m_commandList->installEventFilter(this);
    // Held as a replaceable function; an empty string means the user cancelled.
    m_askExportPath = [this] {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.setNameFilter(QStringLiteral("Text File (*.txt)"));
        dialog.setDirectory(QString::fromStdString(g_PublicFolders.automationDir));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                         : QString();
    };
}

bool CChildView::eventFilter(QObject* watched, QEvent* event) {
    // Tab and Shift+Tab are the indent commands while they are offered, not focus moves.
    if (watched == m_commandList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab, backtab = key->key() == Qt::Key_Backtab;
        // When one of these conditions fails the key goes on to the list as usual. The line count
        // keeps a selected placeholder in an empty part from being indented.
        if ((tab || backtab) && m_main.editMode() && m_main.executionState() == 0 && !selectedRows().empty() &&
            m_part->lineCount() > 0) {
            tab ? OnIncreaseIndent() : OnDecreaseIndent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Ascending, because the selection model gives no such order and callers take front() and back()
// as the topmost and lowest row. The placeholder can be among them.
std::vector<int> CChildView::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& i : m_commandList->selectionModel()->selectedIndexes()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CChildView::selectRow(int row, bool on) {
    const QModelIndex index = m_commandList->model()->index(row, 0);
    // A row past the end is ignored, so callers need not check the range.
    if (!index.isValid()) return;
    m_commandList->selectionModel()->select(index, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CChildView::refreshList() {
    m_commandList->listModel().refresh();
}

// Call after a change to the part. The partner window, if there is one, gets its title renewed
// too.
void CChildView::markChanged() {
    m_frame.m_document->modified = true;
    m_main.SetPartWindowTitle(m_frame, 5);
    if (m_frame.m_partner != nullptr) m_main.SetPartWindowTitle(*m_frame.m_partner, 9);
}

bool CChildView::checkLineLimit() {
    if (CheckLineLimit(*m_part)) return true;
    m_main.toolMessage(QString::fromLatin1(kMsgLineLimit), false);
    return false;
}

void CChildView::OnEditCopy() {
    CopyLines(*m_part, selectedRows(), lineClipboards().of(m_part->isSenderPart()));
    // Copy leaves 0 here and cut leaves 1.
    m_main.app().m_clipboardOperation = 0;
}

void CChildView::OnEditCut() {
    const std::vector<int> rows = selectedRows();
    CutLines(*m_part, rows, lineClipboards().of(m_part->isSenderPart()));
    refreshList();
    m_main.app().m_clipboardOperation = 1;
    markChanged();
}

void CChildView::OnPasteBefore() {
    std::vector<int> rows = selectedRows();
    // With nothing selected the paste goes to the end, as if the placeholder were selected.
    if (rows.empty()) rows.push_back(m_part->lineCount());
    const std::vector<ScenarioLine> clip = lineClipboards().of(m_part->isSenderPart());
    const PasteOutcome out = PasteLines(*m_part, rows.front(), clip);
    // A refusal does not return by itself: if some lines still went in, the list and the titles
    // must follow.
    if (out.refused) m_main.toolMessage(QString::fromLatin1(kMsgLineLimit), false);
    if (out.inserted == 0) return;
    refreshList();
    // The selected lines stay selected; they moved down by the pasted ones.
    const int placeholder = m_part->lineCount();
    for (int r : rows) {
        const int shifted = r + out.inserted;
        // With 5 lines and 2 pasted, rows 1 and 2 become 3 and 4. A row of 5 was the placeholder
        // and becomes 7, the new lineCount(), so it is not selected again unless the paste was
        // refused.
        if (shifted == placeholder && !out.refused) continue;
        selectRow(shifted, true);
    }
    markChanged();
}

void CChildView::OnPasteAfter() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    const std::vector<ScenarioLine> clip = lineClipboards().of(m_part->isSenderPart());
    // A selected placeholder would give lineCount() + 1; the minimum brings that back to the end.
    // Selected lines lie above the insertion and keep their row numbers.
    const PasteOutcome out = PasteLines(*m_part, std::min(rows.back() + 1, m_part->lineCount()), clip);
    if (out.refused) m_main.toolMessage(QString::fromLatin1(kMsgLineLimit), false);
    if (out.inserted == 0) return;
    refreshList();
    for (int r : rows) selectRow(r, true);
    markChanged();
}

void CChildView::OnEditDelete() {
    DeleteLines(*m_part, selectedRows());
    refreshList();
    markChanged();
}

// Mode 0 inserts before `index`, 1 after it and 2 replaces it: index 3 with mode 1 puts the new
// line at 4. False means the editor was left without a result; the part is then not marked as
// changed.
bool CChildView::runEditor(int index, int mode) {
    const CommandLineEditor& editor = editorHook();
    if (!editor) {
        int lineIndex = index;
        if (!EditCommandLine(this, *m_part, lineIndex, static_cast<EditAction>(mode))) return false;
        refreshList();
        markChanged();
        return true;
    }
    CommandLineEdit request;
    request.senderPart = m_part->isSenderPart();
    request.index = index;
    request.mode = mode;
    request.line = m_commandList->listModel().lineAt(index);
    // Starts as a copy of the request's line, so whatever the editor leaves alone keeps its value.
    ScenarioLine result = request.line;
    if (!editor(this, request, result)) return false;
    if (mode == 2) {
        ReplaceLine(*m_part, index, result);
    } else {
        InsertLine(*m_part, mode == 1 ? index + 1 : index, result);
    }
    refreshList();
    markChanged();
    return true;
}

void CChildView::OnInsertBefore() {
    std::vector<int> rows = selectedRows();
    const int placeholder = m_part->lineCount();
    // The rows were read before the placeholder is deselected below, so its selection still
    // counts. In a part of 3 lines with no selection this is 3, which appends.
    const int i = rows.empty() ? placeholder : rows.front();
    selectRow(placeholder, false);
    if (!checkLineLimit()) return;
    runEditor(i, 0);
}

void CChildView::OnInsertAfter() {
    const std::vector<int> rows = selectedRows();
    // The limit is tested before the editor opens, so the user does not fill in a line that cannot
    // be added.
    if (rows.empty() || !checkLineLimit()) return;
    runEditor(rows.back(), 1);
}

void CChildView::OnModifyLine() {
    const std::vector<int> rows = selectedRows();
    // The placeholder has nothing to modify. Of several selected lines the lowest is edited.
    if (rows.empty() || rows.back() >= m_part->lineCount()) return;
    runEditor(rows.back(), 2);
}

void CChildView::OnIncreaseIndent() {
    const std::vector<int> rows = selectedRows();
    IndentLines(*m_part, rows, 1);
    // Indenting changes no row count, so a repaint is enough and the selection can stay.
    m_commandList->viewport()->update();
    markChanged();
}

void CChildView::OnDecreaseIndent() {
    const std::vector<int> rows = selectedRows();
    IndentLines(*m_part, rows, -1);
    m_commandList->viewport()->update();
    markChanged();
}

void CChildView::OnListDoubleClick() {
    if (!m_main.editMode()) return;
    const int placeholder = m_part->lineCount();
    // Without a current row, row() is -1 and becomes 0. An empty part also gives 0, which is then
    // the placeholder.
    const int i = placeholder == 0 ? 0 : std::max(0, m_commandList->currentIndex().row());
    if (i != placeholder) {
        m_commandList->selectionModel()->clearSelection();
        selectRow(i, true);
        OnModifyLine();
        return;
    }
    if (!checkLineLimit()) return;
    if (runEditor(i, 0)) {
        // With 3 lines the new one lands at 3 and the placeholder moves to 4; neither is left
        // selected.
        selectRow(i, false);
        selectRow(i + 1, false);
    }
}

void CChildView::OnListSelChange() {
    if (m_main.executionState() != 0) return;
    const int placeholder = m_part->lineCount();
    const std::vector<int> rows = selectedRows();
    // Keeps the placeholder out of a selection while the part has lines. Deselecting calls this
    // handler again, and that call finds the row gone and stops.
    if (placeholder > 0 && !rows.empty() && rows.back() == placeholder) selectRow(placeholder, false);
}

void CChildView::ShowContextMenu(int row, const QPoint& globalPos) {
    if (!m_main.editMode()) return;
    QMenu* menu = m_main.editMenu();
    if (menu == nullptr) return;
    const bool clipboardHolds = !lineClipboards().of(m_part->isSenderPart()).empty();
    const bool onPlaceholder = row == m_part->lineCount();
    // Both branches set each action that is not a separator, so no state from an earlier opening
    // of this shared menu remains. On the placeholder only inserting or pasting before it makes
    // sense.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const int id = a->data().toInt();
        if (onPlaceholder) {
            a->setEnabled(id == kIdInsertBefore || (id == kIdPasteBefore && clipboardHolds));
        } else {
            a->setEnabled((id != kIdPasteBefore && id != kIdPasteAfter) || clipboardHolds);
        }
    }
    m_main.m_popupMenu(menu, globalPos);
}

void CChildView::OnExportText() {
    const QString path = m_askExportPath();
    if (!path.isEmpty()) ExportScenarioText(path);
}

bool CChildView::ExportScenarioText(const QString& path) {
    // The qualifier is needed: the member of the same name would otherwise hide the free function
    // that builds the text.
    const std::string text = reruzoziz::ExportScenarioText(m_frame.m_document->path, m_part->isSenderPart(), m_part->lines(),
                                                           LineTextOptions{g_UseLocalTime, g_BinaryUnits});
    const platform::UniqueFd fd =
        platform::openRegularFile(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC);
    QFile file;
    // `fd` keeps ownership through DontCloseHandle, so the descriptor is closed once. The flush is
    // part of the test because QFile buffers, and a full disk may show only then.
    const bool ok = fd && file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) &&
                    file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                    file.flush();
    if (!ok) m_main.toolMessage(QString::fromLatin1(kMsgCantCreateText), true);
    return ok;
}

}  // namespace reruzoziz
