// The File menu's commands of the main frame: New, Open, Save, Save As, Close and Close All.
#include "automaton/ReruzozizApp.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ScenarioFileHeader.h"
#include "common/Trace.h"
#include "platform/AbsolutePath.h"
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"

#include <QFile>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace reruzoziz {

namespace {

// Counts scenarios, not windows, of which each scenario has two. OpenScenarioFile() does not test
// the limit itself, so its callers do so first. The message below repeats the number and must
// change with it.
constexpr int kMaxScenarios = 20;
constexpr const char* kMsgTooManyScenarios =
    "You can open 20 scenarios at the same time only. Please close some scenarios to open a new one.";  // 61220
constexpr const char* kMsgCantCreate = "Error: can't create the scenario file.";  // 61229

// The suffix is put on anew whatever the file's own is: "/tmp/run.txt" shows as "run.scn". Without
// a file, path holds a plain name such as "Scenario3", which is shown unchanged.
QString nameOf(const ScenarioWindowDoc& doc) {
    return doc.hasFile ? QFileInfo(QString::fromStdString(doc.path)).completeBaseName() + QStringLiteral(".scn")
                       : QString::fromStdString(doc.path);
}

}  // namespace

void CMainFrame::toolMessage(const QString& text, bool error) { report(text, error, false); }

// The stored names count from File1. Empty or absent entries are skipped, so positions close up:
// with File1 and File3 set, File3 is at index 1.
QStringList CMainFrame::recentFiles() const {
    platform::SettingsStore store(QStringLiteral("Reruzoziz"));
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::optional<QString> f = store.string(QStringLiteral("Recent File List"), QStringLiteral("File%1").arg(i));
        if (f && !f->isEmpty()) files << *f;
    }
    return files;
}

// Moves the file to the front of the list and rewrites all entries. A path that cannot be stored
// as text leaves the list as it was.
void CMainFrame::addRecentFile(const std::string& bytes) {
    const std::optional<QString> path = platform::storableName(bytes);
    if (!path) {
        ReruzozizTrace().write(TraceLevel::General, "Recent file not recorded: its name is not UTF-8 (%s)", bytes.c_str());
        return;
    }
    QStringList files = recentFiles();
    // Removing before prepending keeps a reopened file from appearing twice. The list may now be
    // one longer than kRecentFiles; the loop below stops at that limit, which drops the oldest.
    files.removeAll(*path);
    files.prepend(*path);
    platform::SettingsStore store(QStringLiteral("Reruzoziz"));
    for (int i = 0; i < kRecentFiles; ++i) {
        const QString name = QStringLiteral("File%1").arg(i + 1);
        if (i < files.size()) {
            store.setValue(QStringLiteral("Recent File List"), name, files.at(i));
        } else {
            // Deletes the entries beyond the list's end, which would otherwise come back as old
            // names at the next read.
            store.remove(QStringLiteral("Recent File List"), name);
        }
    }
    store.sync();
}

void CMainFrame::updateRecentMenu() {
    const QStringList files = recentFiles();
    for (int i = 0; i < kRecentFiles; ++i) {
        QAction* a = action(kIdRecentFirst + i);
        if (a == nullptr) continue;
        a->setVisible(i < files.size());
        // The path is filled in last, so a "%1" within a file name is not taken for a place
        // marker. The number after "&" is the entry's access key.
        if (i < files.size()) a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(files.at(i)));
        a->setEnabled(m_app.m_editMode && m_app.m_executionState.load() == 0);
    }
}

bool CMainFrame::OpenDocumentFile(const QString& path) {
    if (scenarioCount() >= kMaxScenarios) {
        report(QString::fromLatin1(kMsgTooManyScenarios), false, false);
        return false;
    }
    return OpenScenarioFile(path);
}

// The event log is written before the silent test: silent mode suppresses the message boxes, not
// the log.
void CMainFrame::report(const QString& text, bool error, bool eventLog) {
    if (eventLog) ReruzozizTrace().reportEvent(text.toLocal8Bit().constData());
    if (m_app.m_silent.load()) return;
    if (error) {
        m_error(text);
    } else {
        m_warning(text);
    }
}

// Gives the sender's frame whichever of the two windows is met first. The null test on the tree
// item matters: with no scenario marked, a frame without an item would otherwise match.
CSplitterFrame* CMainFrame::activeScenarioFrame() const {
    for (CSplitterFrame* f : partFrames()) {
        if (f->m_treeItem != nullptr && f->m_treeItem == m_activeItem) return f->m_isSenderPart ? f : f->m_partner;
    }
    return nullptr;
}

CSplitterFrame* CMainFrame::OnFileNew() {
    if (scenarioCount() >= kMaxScenarios) {
        report(QString::fromLatin1(kMsgTooManyScenarios), false, false);
        return nullptr;
    }
    // Opened files advance the same counter, so the numbers of new scenarios can have gaps:
    // Scenario4, then an opened file, then Scenario6.
    ++m_scenarioCounter;
    auto doc = std::make_shared<ScenarioWindowDoc>();
    doc->path = "Scenario" + std::to_string(m_scenarioCounter);
    CSplitterFrame* sender = addScenario(doc, QString::fromStdString(doc->path));
    sender->move(0, 0);
    sender->m_partner->move(80, 80);
    return sender;
}

void CMainFrame::OnFileOpen() {
    // Tested before the dialog, so that the user does not choose a file that is then refused.
    if (scenarioCount() >= kMaxScenarios) {
        report(QString::fromLatin1(kMsgTooManyScenarios), false, false);
        return;
    }
    const QString path = m_askOpenPath();
    if (!path.isEmpty()) OpenScenarioFile(path);
}

// Turns the name into the bytes the file system uses; the overload below keeps working with bytes
// and decodes them for messages.
bool CMainFrame::OpenScenarioFile(const QString& path) { return OpenScenarioFile(QFile::encodeName(path).toStdString()); }

// Opens, checks for a duplicate, checks the headers and then reads the whole file. The counter and
// the windows are touched only after the reader has accepted it, so every failure leaves the open
// scenarios as they were.
bool CMainFrame::OpenScenarioFile(const std::string& givenPath) {
    // The duplicate test compares paths as text, so each one must be made absolute first. Names of
    // unsaved scenarios, such as "Scenario3", cannot match an absolute path.
    const std::string pathText = platform::absolutePath(givenPath);
    const QString path = QFile::decodeName(QByteArray::fromStdString(pathText));  // for the messages
    // Never waits on a FIFO or a device: only a regular file is opened.
    const platform::UniqueFd fd = platform::openRegularFile(pathText.c_str(), O_RDONLY);
    // Saved at once, because later library calls may overwrite errno before the message is built.
    const int openError = errno;
    QFile file;
    // DontCloseHandle leaves the descriptor with fd, so file.close() does not close it. If fd is
    // not valid, the message takes its text from the saved errno, otherwise from the QFile.
    if (!fd || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        const QString text = QStringLiteral("Error: can't open the scenario file. \nReturned error code: %1. \nReturned error text:%2")
                                 .arg(static_cast<int>(fd ? file.error() : QFileDevice::OpenError))
                                 .arg((fd ? file.errorString() : QString::fromLocal8Bit(std::strerror(openError))).left(1024));  // 61230
        report(text, true, true);
        return false;
    }
    for (CSplitterFrame* f : partFrames()) {
        if (f->m_document->path == pathText) {
            report(QStringLiteral("The file '%1' is already opened").arg(path), false, true);  // 61233
            return false;
        }
    }
    const QByteArray head = file.read(sizeof(ScenarioFileHeader) + sizeof(ScenarioPartHeader));
    file.close();
    ScenarioFileHeader header{};
    ScenarioPartHeader part{};
    // A file shorter than the two headers fails here, which keeps the copies below within the
    // bytes read. The first part may be the sender's or the receiver's.
    const bool headerOk = static_cast<std::size_t>(head.size()) >= sizeof header + sizeof part;
    if (headerOk) {
        std::memcpy(&header, head.constData(), sizeof header);
        std::memcpy(&part, head.constData() + sizeof header, sizeof part);
    }
    if (!headerOk || !isScenarioFormatTag(header.tag) || (part.partTag != SENDER_PART_TAG && part.partTag != RECEIVER_PART_TAG)) {
        report(QStringLiteral("The file '%1' is not a valid scenario file usable by the Automation Tool for Flowmill V2.").arg(path),
               true, true);  // 61232
        return false;
    }
    ScenarioReadResult read = ReadScenarioFile(pathText, &ReruzozizTrace());
    if (!read.accepted) {
        report(QString::fromStdString(read.message), true, true);
        return false;
    }
    ++m_scenarioCounter;
    auto doc = std::make_shared<ScenarioWindowDoc>();
    doc->path = pathText;
    doc->hasFile = true;
    doc->load(read.document);
    CSplitterFrame* sender = addScenario(doc, nameOf(*doc));
    sender->move(0, 0);
    sender->m_partner->move(80, 80);
    m_mdi->setActiveSubWindow(sender->m_partner);
    addRecentFile(pathText);
    return true;
}

bool CMainFrame::saveScenario(CSplitterFrame& frame) {
    ScenarioWindowDoc& doc = *frame.m_document;
    if (!WriteScenarioFile(doc.path, doc.toDocument())) {
        report(QString::fromLatin1(kMsgCantCreate), true, false);
        // With hasFile false the next Save asks for a name instead of trying the same path again.
        // The modified mark stays set, as the changes are not on disk.
        doc.hasFile = false;
        return false;
    }
    doc.modified = false;
    doc.hasFile = true;
    addRecentFile(doc.path);
    SetPartWindowTitle(frame, 9);
    if (frame.m_partner) SetPartWindowTitle(*frame.m_partner, 9);
    if (QTreeWidgetItem* item = frame.m_treeItem) {
        // The entry's text is rebuilt from the name, so the active marker has to be noted first
        // and put back.
        const bool active = item->text(0).contains(QStringLiteral("(Active"));
        item->setText(0, nameOf(doc) + (active ? QStringLiteral(" (Active Scenario)") : QString()));
    }
    return true;
}

// False covers a failed write, a cancelled dialog and no active scenario; OnFileClose() relies on
// it to keep unsaved changes open.
bool CMainFrame::OnFileSave() {
    CSplitterFrame* frame = activeScenarioFrame();
    if (frame == nullptr) return false;
    if (!frame->m_document->hasFile) return OnFileSaveAs();
    return saveScenario(*frame);
}

bool CMainFrame::OnFileSaveAs() {
    CSplitterFrame* frame = activeScenarioFrame();
    if (frame == nullptr) return false;
    ScenarioWindowDoc& doc = *frame->m_document;
    QString proposal = QString::fromStdString(doc.path);
    if (!doc.hasFile) proposal += QStringLiteral(".scn");
    const QString chosen = m_askSavePath(proposal);
    if (chosen.isEmpty()) return false;
    // Name and flag are set before writing because saveScenario() writes to doc.path. A cancelled
    // dialog has returned by then and leaves the document unchanged.
    doc.hasFile = true;
    doc.path = platform::absolutePath(chosen.toStdString());
    return saveScenario(*frame);
}

// Returns true when the scenario was closed or none was active, false when it stays open.
// m_allClosed is cleared along with each false, which also ends the loop in OnCloseAll().
bool CMainFrame::OnFileClose() {
    CSplitterFrame* frame = activeScenarioFrame();
    if (frame == nullptr) return true;
    m_app.m_allClosed = true;
    ScenarioWindowDoc& doc = *frame->m_document;
    if (doc.modified) {
        // In silent mode nobody is asked and changes are saved. Otherwise No closes without saving
        // and Cancel stops the closing.
        bool save = true;
        if (!m_app.m_silent.load()) {
            const QString name = QFileInfo(QString::fromStdString(doc.path)).completeBaseName() + QStringLiteral(".scn");
            const QMessageBox::StandardButton answer =
                m_askYesNoCancel(QStringLiteral("Do you want to save changes for the scenario \"%1\" ?").arg(name));  // 61231
            if (answer == QMessageBox::Cancel) {
                m_app.m_allClosed = false;
                return false;
            }
            save = answer == QMessageBox::Yes;
        }
        // A save that failed or whose file dialog was cancelled keeps the scenario open: its
        // changes exist nowhere else.
        if (save && !OnFileSave()) {
            m_app.m_allClosed = false;
            return false;
        }
    }
    closeScenarioWindows(*frame);
    return true;
}

// Deletes both windows of the scenario, so the caller must not use the frame afterwards. The
// successor is chosen first, while the item still has its place in the tree.
void CMainFrame::closeScenarioWindows(CSplitterFrame& frame) {
    QTreeWidgetItem* item = frame.m_treeItem;
    if (item != nullptr && item == m_activeItem) {
        // The next scenario becomes the active one, else the previous one.
        const int index = m_tree->indexOfTopLevelItem(item);
        // With A, B and C open, closing B activates C; closing C finds nothing after it and
        // activates B. Closing the last one left clears the active item.
        QTreeWidgetItem* next = m_tree->topLevelItem(index + 1);
        if (next == nullptr && index > 0) next = m_tree->topLevelItem(index - 1);
        if (next != nullptr) {
            setActiveItem(next);
        } else {
            m_activeItem = nullptr;
        }
    }
    removeScenario(&frame);
    frame.model().clearResults();
    if (frame.m_partner) frame.m_partner->model().clearResults();
    CSplitterFrame* partner = frame.m_partner;
    // The flag is up for both deletions. The partner's link back is cut before it is deleted, and
    // its pointer was copied above because frame goes last.
    m_closingScenario = true;
    if (partner) {
        partner->m_partner = nullptr;
        delete partner;
    }
    delete &frame;
    m_closingScenario = false;
    // Done after the flag is down and both windows are gone, so the window brought forward belongs
    // to a scenario that remains.
    if (CSplitterFrame* next = activeScenarioFrame()) m_mdi->setActiveSubWindow(next);
    // The status bar's mode pane belongs to open scenarios.
    if (scenarioCount() == 0) m_modePane->hide();
}

// Closes one scenario after another until none is left or one stays open. Those closed before a
// cancel remain closed: cancelling at the second of three leaves two open and returns false.
bool CMainFrame::OnCloseAll() {
    m_app.m_allClosed = true;
    m_tree->setEnabled(false);
    while (scenarioCount() > 0 && m_app.m_allClosed) {
        if (activeScenarioFrame() == nullptr) {
            // Keep going from the first scenario when none is marked.
            setActiveItem(m_tree->topLevelItem(0));
        }
        // Leaves by break rather than return, as the tree, disabled for the loop, must be enabled
        // again below.
        if (!OnFileClose()) break;
    }
    m_tree->setEnabled(true);
    // Set from the real count, so the flag and the result agree however the loop ended.
    m_app.m_allClosed = scenarioCount() == 0;
    return m_app.m_allClosed;
}

}  // namespace reruzoziz
