/*
 * Downloads one file from a remote computer and keeps the host, port and file names used for it in
 * g_Context. OnInitDialog must follow the constructor: it fills the fields and stops the local
 * file receiver, which OnOK and OnCancel start again. OnStart resolves the host, packs the input
 * into a DownloadJob and runs FileDownloadThread on its own thread. That thread reports through
 * View, which posts every report to the GUI thread. g_bDownloadStarted blocks OK and Cancel during
 * a download, and g_bDownloadAbort asks the thread to end; after a success the dialog closes
 * itself through OnOK.
 */
#include "services/CFileTransfer.h"

#include "common/Trace.h"
#include "controls/ACEdit.h"
#include "controls/CxSkinButton.h"
#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "platform/GuiBridge.h"
#include "services/FileTransfer.h"
#include "services/FileTransferWire.h"
#include "services/ServedFile.h"
#include "services/TransferButtons.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "widgets/SessionEnd.h"
#include "widgets/SystemColors.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <system_error>

// Set by OnStart; as a QPointer it turns null by itself when the dialog is destroyed.
QPointer<CFileTransfer> g_pFileTransferDlg;
// UpdateStartButton fills both paths from the fields, and OnStart copies them into the job.
char g_DownloadRemotePath[260] = {};
char g_DownloadLocalPath[260] = {};

namespace {

constexpr controls::ColorRef kStopFace = controls::rgb(248, 252, 252);
constexpr std::size_t kMaxName = 259;   // the block's fields and the request keep a zero
constexpr int kMaxHost = 91;

// Cuts the text to 259 bytes. Clearing the array first provides the closing zero and removes the
// rest of a longer earlier path.
void copyField(char (&to)[260], const QByteArray& from) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.constData(), std::min<std::size_t>(static_cast<std::size_t>(from.size()), sizeof to - 1));
}

// The same for a field of any size: N comes from the array itself, so at most N - 1 bytes are
// copied and the last stays zero.
template <std::size_t N>
void storeText(char (&to)[N], const QByteArray& from) {
    std::memset(to, 0, N);
    std::memcpy(to, from.constData(), std::min<std::size_t>(static_cast<std::size_t>(from.size()), N - 1));
}

QLabel* label(QWidget* parent, const controls::DialogUnits& du, const char* text, int x, int y, int w, int h) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    du.place(*l, x, y, w, h);
    return l;
}

}  // namespace

// The download thread's reports, queued to the dialog.
class CFileTransfer::View : public DownloadView {
public:
    explicit View(CFileTransfer* dialog) : m_dialog(dialog) {}

    // Enabling also gives the button its active colours. Disabling leaves them alone, since OnStop
    // and UpdateStartButton repaint the button themselves.
    void SetStopEnabled(bool enabled) override {
        post([enabled](CFileTransfer& d) {
            d.m_stop->setEnabled(enabled);
            if (enabled) d.paintStop(true);
        });
    }
    void SetProgress(int percent) override {
        post([percent](CFileTransfer& d) {
            d.m_progress->setEnabled(true);
            // The range is set before the value, because QProgressBar ignores a value outside its
            // current range.
            d.m_progress->setRange(0, 100);
            d.m_progress->setValue(percent);
        });
    }
    // Shows the collected messages in order, then the success message, and only afterwards
    // releases the controls. The vector is moved into the posted function, so the thread may end
    // before it is shown.
    void Finish(bool done, std::vector<PendingMessage> messages) override {
        post([done, messages = std::move(messages)](CFileTransfer& d) {
            QPointer<CFileTransfer> alive(&d);
            for (const PendingMessage& m : messages) DeliverMessage(MessageRoute::Box, m.text, m.icon, false);
            if (done) DeliverMessage(MessageRoute::Box, MessageText(143), MessageIcon::Information, false);
            // The dialog may be destroyed while the messages are delivered. The QPointer is then
            // null, and d must not be touched any more.
            if (!alive) return;
            // Has to come before OnDownloadDone, because OnOK returns at once while
            // g_bDownloadStarted is still set.
            d.ResetControls();
            // After a failure or a stop the dialog stays open for another try, unless the session
            // is ending and waits for its answer.
            if (done) d.OnDownloadDone();
            else if (widgets::sessionEnding()) widgets::answerForSessionEnd(&d);
        });
    }

private:
    // The dialog is looked at again when the function runs on the GUI thread, so a report that
    // arrives after its destruction is dropped. Callers capture their values by copy because the
    // call returns before fn runs.
    void post(std::function<void(CFileTransfer&)> fn) {
        QPointer<CFileTransfer> dialog = m_dialog;
        platform::PostToGui([dialog, fn = std::move(fn)] {
            if (dialog) fn(*dialog);
        });
    }
    QPointer<CFileTransfer> m_dialog;
};

// Only builds and connects the controls; the values and the port's limits come with OnInitDialog.
// The signals are connected last, when all widgets the handlers use exist.
CFileTransfer::CFileTransfer(QWidget* parent) : QDialog(parent), m_view(std::make_unique<View>(this)) {
    setObjectName(QStringLiteral("138"));
    setWindowTitle(QStringLiteral("Flowmill V2 - File downloading Parameters"));
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(300), du.y(212));

    m_remoteGroup = new CSxGroupBox(this);
    m_remoteGroup->SetText(QStringLiteral("File downloading from a Remote"), false);
    controls::setCtrlId(*m_remoteGroup, 16121);
    du.place(*m_remoteGroup, 7, 7, 286, 140);
    auto* text = label(this, du,
                       "This function allows file downloading from a remote Flowmill V2 PC to the local Flowmill V2 "
                       "by using a specific TCP port number. The remote and the local PCs must have the same port "
                       "number.",
                       15, 19, 270, 26);
    text->setWordWrap(true);
    controls::setCtrlId(*text, 16131);
    text->setStyleSheet(QStringLiteral("color: #000080"));

    label(this, du, "IP Address or Host Name", 15, 48, 130, 8);
    m_host = new CACEdit(this);
    controls::setCtrlId(*m_host, kHost);
    du.place(*m_host, 15, 57, 130, 12);
    m_start = new QPushButton(QStringLiteral("Start"), this);
    controls::setCtrlId(*m_start, kStart);
    du.place(*m_start, 160, 56, 58, 14);
    m_stop = new CxSkinButton(this);
    m_stop->setText(QStringLiteral("Stop"));
    controls::setCtrlId(*m_stop, kStop);
    du.place(*m_stop, 226, 56, 58, 14);

    label(this, du, "Remote source filename", 15, 74, 130, 8);
    m_remote = new QLineEdit(this);
    controls::setCtrlId(*m_remote, kRemoteFile);
    du.place(*m_remote, 15, 83, 270, 12);
    label(this, du, "Local destination filename", 15, 99, 130, 8);
    m_local = new QLineEdit(this);
    controls::setCtrlId(*m_local, kLocalFile);
    du.place(*m_local, 15, 108, 246, 12);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    controls::setCtrlId(*m_browse, kBrowse);
    du.place(*m_browse, 265, 107, 20, 14);

    label(this, du, "0", 15, 128, 8, 8);
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    controls::setCtrlId(*m_progress, kProgress);
    du.place(*m_progress, 25, 127, 230, 10);
    label(this, du, "100", 259, 128, 20, 8);

    m_portGroup = new CSxGroupBox(this);
    m_portGroup->SetText(QStringLiteral("File downloading Port Number"), false);
    controls::setCtrlId(*m_portGroup, 16191);
    du.place(*m_portGroup, 7, 152, 286, 30);
    label(this, du, "Local port number (1 to 65,535)", 15, 166, 120, 8);
    m_port = new CMyEdit(this);
    controls::setCtrlId(*m_port, kPort);
    du.place(*m_port, 140, 164, 40, 12);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    controls::setCtrlId(*m_ok, controls::kIdOk);
    du.place(*m_ok, 127, 191, 50, 14);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    controls::setCtrlId(*m_cancel, controls::kIdCancel);
    du.place(*m_cancel, 182, 191, 50, 14);
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    controls::setCtrlId(*help, kHelp);
    du.place(*help, 237, 191, 50, 14);
    // Push buttons in a QDialog are auto-default, so Enter would press the one that has the focus.
    // With that off, OK stays the default button.
    for (QPushButton* b : {m_start, static_cast<QPushButton*>(m_stop), m_browse, m_cancel, help}) b->setAutoDefault(false);
    // The group boxes are siblings of the fields they surround and not their parents. Moved to the
    // bottom of the stack, they cannot cover the fields.
    m_remoteGroup->lower();
    m_portGroup->lower();

    connect(m_start, &QPushButton::clicked, this, &CFileTransfer::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &CFileTransfer::OnStop);
    connect(m_browse, &QPushButton::clicked, this, &CFileTransfer::OnBrowse);
    connect(help, &QPushButton::clicked, this, &CFileTransfer::OnHelpButton);
    connect(m_ok, &QPushButton::clicked, this, &CFileTransfer::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &CFileTransfer::OnCancel);
    connect(m_port, &QLineEdit::textChanged, this, &CFileTransfer::OnPortChange);
    connect(m_local, &QLineEdit::textChanged, this, &CFileTransfer::UpdateStartButton);
    connect(m_remote, &QLineEdit::textChanged, this, &CFileTransfer::UpdateStartButton);
    // Lets eventFilter see Enter and the loss of focus in the host field, the two moments when the
    // host is checked.
    m_host->installEventFilter(this);
}

CFileTransfer::~CFileTransfer() {
    // The flag must be set before the join, or closing would wait for the whole transfer. The join
    // also keeps m_view alive for as long as the thread uses it.
    if (m_thread.joinable()) g_bDownloadAbort = 1;  // a download still running ends without a message
    waitForDownload();
}

// Blocks the calling thread until the download thread has ended. With no thread, or one already
// joined, it returns at once and can be called again.
void CFileTransfer::waitForDownload() {
    if (m_thread.joinable()) m_thread.join();
}

// Returns false when the dialog has already been cancelled because the local file receiver could
// not be stopped or is serving.
bool CFileTransfer::OnInitDialog() {
    m_host->Init(&m_hostList);
    m_host->SetMode(CACEdit::kModeNavigateEmpty, &m_hostList);
    m_remote->selectAll();
    m_remote->setFocus();
    FillFields();
    // Must be 0 before the checks below, since OnCancel does nothing while a download counts as
    // started. Filling the fields has already run UpdateStartButton with the old flag, so it is
    // called again afterwards.
    g_bDownloadStarted = 0;
    EnableFields(true);
    UpdateStartButton();
    if (theApp.m_bAutoCompleteActive != 0)
        for (const QString& host : g_FileTransferHostHistory) m_hostList.add(host);

    if (GetFileReceiverState() == FileReceiverState::Serving) {
        DeliverMessage(MessageRoute::Box, MessageText(126), MessageIcon::Error, false);
        OnCancel();
        return false;
    }
    // The receiver stays stopped while the dialog is open. Both ways out, OnOK and OnCancel, start
    // it again, and so does this failure through OnCancel.
    if (!StopFileReceivingAndWait()) {
        DeliverMessage(MessageRoute::Box, MessageText(127), MessageIcon::Error, false);
        OnCancel();
        return false;
    }
    m_port->m_bFilterKeys = 1;
    m_port->m_bIntegerField = 1;
    m_port->m_fMin = 1.0f;
    m_port->m_fMax = 65535.0f;
    m_port->setMaxLength(5);
    for (CSxGroupBox* g : {m_remoteGroup, m_portGroup}) {
        g->SetTextColors(controls::kNavy, 0, false);
        g->SetLineColors(controls::kNavy, controls::kNavy, false);
        g->SetAlignment(CSxGroupBox::kAlignCenter);
    }
    return true;
}

void CFileTransfer::FillFields() {
    // Raised while code fills the fields and lowered at the end, so it must enclose every change
    // made here.
    m_host->rowState().m_bSkipNextAutoComplete = 1;
    m_local->setText(QString::fromLocal8Bit(g_Context.fileTransferLocalFile));
    m_remote->setText(QString::fromLocal8Bit(g_Context.fileTransferRemoteFile));
    m_host->SetProgramText(QString::fromLocal8Bit(g_Context.fileTransferHost));
    m_port->setText(QString::number(g_Context.fileTransferPort));
    m_port->setMaxLength(5);
    // Forced, because text set by the program still needs a check before Start can become
    // available.
    ResolveHost(true);
    m_host->rowState().m_bSkipNextAutoComplete = 0;
}

// Looks up the host and records the result for the Start button. Without force it works only if a
// check is pending: after Enter has cleared that mark, leaving the field causes no second lookup
// until the mark is set again.
void CFileTransfer::ResolveHost(bool force) {
    AddressRowState& state = m_host->rowState();
    if (!force && state.m_bCheckPending == 0) return;
    state.m_bCheckPending = 0;
    // Override cursors stack up, so each one set needs one restore. The early return lies before
    // this line, and both branches below reach the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = m_host->text();
    if (!text.isEmpty()) {
        const QByteArray host = text.toLocal8Bit();
        ResolvedAddress resolved;
        // Characters and bytes are both limited, because one character can take several bytes: 60
        // characters of two bytes each make 120 and fail. The test comes first, so a text that is
        // too long is not looked up.
        const bool ok = text.size() <= kMaxHost && host.size() <= kMaxHost &&
                        ResolveHostAddress(host.constData(), 0, true, &resolved, nullptr, 2);
        m_bHostInvalid = ok ? 0 : 1;
        // Only a host that resolved replaces the stored one. OnStart relies on this when it takes
        // the host from g_Context right after the check.
        if (ok) storeText(g_Context.fileTransferHost, host);
        state.m_bInvalidShown = ok ? 0 : 1;
        state.m_bAddressUnusable = ok ? 0 : 1;
        m_host->update();
        g_Context.fileTransferIPv6 = ok && resolved.family == AF_INET6 ? 1 : 0;
        if (theApp.m_bAutoCompleteActive != 0) {
            if (m_hostList.size() >= AddressHistory::kMaxEntries) m_hostList.appendDroppingOldest(text);
            else m_hostList.add(text);
        }
    } else {
        // An empty host blocks Start like a bad one, but the field is not marked as wrong.
        m_bHostInvalid = 1;
        state.m_bInvalidShown = 0;
        state.m_bAddressUnusable = 0;
        m_host->update();
    }
    QApplication::restoreOverrideCursor();
    UpdateStartButton();
}

// Counts bytes in the local encoding, as the path fields do: 200 characters of two bytes each are
// 400 bytes and too long.
bool CFileTransfer::nameTooLong(const QLineEdit* field) const {
    return static_cast<std::size_t>(field->text().toLocal8Bit().size()) > kMaxName;
}

void CFileTransfer::paintStop(bool navy) {
    m_stop->SetBkColor(navy ? kStopFace : controls::GetSysColor(controls::kColorBtnFace));
    m_stop->SetTextColor(navy ? controls::kNavy : controls::GetSysColor(controls::kColorBtnText));
    m_stop->update();
}

// Collects the state of all fields and lets computeTransferButtons decide. Every change to an
// input of that decision, including g_bDownloadStarted, must be followed by a call here, or the
// buttons show the old state.
void CFileTransfer::UpdateStartButton() {
    for (QLineEdit* field : {m_remote, m_local}) {
        // A name that is too long turns red; the dialog's own text colour returns as soon as it
        // fits.
        QPalette p = field->palette();
        p.setColor(QPalette::Text, nameTooLong(field) ? Qt::red : palette().color(QPalette::Text));
        field->setPalette(p);
    }
    TransferButtonInputs in;
    in.hostInvalid = m_bHostInvalid != 0;
    in.portValid = transferPort(m_port->text().toLatin1().constData()) != 0;
    in.remoteEmpty = m_remote->text().isEmpty();
    in.localEmpty = m_local->text().isEmpty();
    in.nameTooLong = nameTooLong(m_remote) || nameTooLong(m_local);
    in.downloadStarted = g_bDownloadStarted != 0;
    const TransferButtons b = computeTransferButtons(in);
    // Without a change reported, the buttons and the progress bar keep the state they have.
    if (b.change) {
        m_start->setEnabled(b.start);
        m_progress->setEnabled(b.progress);
        m_stop->setEnabled(b.stop);
        paintStop(b.stop);
    }
    // OnStart does not read the name fields itself, so their text reaches a download only through
    // these copies.
    if (b.copyPaths) {
        copyField(g_DownloadRemotePath, m_remote->text().toLocal8Bit());
        copyField(g_DownloadLocalPath, m_local->text().toLocal8Bit());
    }
}

// transferPort gives 0 for a text it does not accept as a port. The other fields are then locked
// until the port is corrected, while the port field itself stays editable.
void CFileTransfer::OnPortChange() {
    const bool valid = transferPort(m_port->text().toLatin1().constData()) != 0;
    m_host->setEnabled(valid);
    m_local->setEnabled(valid);
    m_remote->setEnabled(valid);
    UpdateStartButton();
}

void CFileTransfer::EnableFields(bool enable) {
    m_local->setEnabled(enable);
    m_remote->setEnabled(enable);
    m_host->setEnabled(enable);
    m_port->EnableEdit(enable);
}

// The port is tested before anything is stored, so a refused one leaves the host and both file
// names in g_Context unchanged.
bool CFileTransfer::ValidateAndStore() {
    const int port = transferPort(m_port->text().toLatin1().constData());
    if (port == 0) {
        DeliverMessage(MessageRoute::Box, MessageText(128), MessageIcon::Error, false);
        return false;
    }
    storeText(g_Context.fileTransferHost, m_host->text().toLocal8Bit());
    g_Context.fileTransferPort = port;
    storeText(g_Context.fileTransferRemoteFile, m_remote->text().toLocal8Bit());
    storeText(g_Context.fileTransferLocalFile, m_local->text().toLocal8Bit());
    return true;
}

// Carries the hosts of this dialog over to the list the next one loads. Those that came from that
// list are skipped, so they do not double.
void CFileTransfer::appendHostHistory() {
    if (theApp.m_bAutoCompleteActive == 0) return;
    for (const QString& host : m_hostList.entries())
        if (!g_FileTransferHostHistory.contains(host)) g_FileTransferHostHistory.append(host);
}

// A dialog that is not visible, as when OnInitDialog cancels before it is shown, only records its
// result.
void CFileTransfer::closeWith(int result) {
    if (isVisible()) QDialog::done(result);
    else setResult(result);
}

// Ignored during a download. The dialog closes only if the port is accepted.
void CFileTransfer::OnOK() {
    if (g_bDownloadStarted != 0) return;
    appendHostHistory();
    if (ValidateAndStore()) closeWith(QDialog::Accepted);
    StartFileReceiving();
}

void CFileTransfer::OnCancel() {
    if (g_bDownloadStarted != 0) {
        // The session ends: the download stops as with Stop, and its end answers the dialog.
        if (widgets::sessionEnding()) OnStop();
        return;
    }
    // The hosts are remembered on Cancel too, but the port and the file names in the fields are
    // not stored.
    appendHostHistory();
    closeWith(QDialog::Rejected);
    StartFileReceiving();
}

void CFileTransfer::OnStart() {
    g_pFileTransferDlg = this;
    // Checked again even if it passed before, since the text may have changed and the job needs
    // the current address family.
    ResolveHost(true);
    if (m_bHostInvalid != 0) return;
    waitForDownload();  // a finished download's thread
    // Set before UpdateStartButton, which passes it to the button rules.
    g_bDownloadStarted = 1;
    UpdateStartButton();
    EnableFields(false);
    // OnStop leaves the flag at 1, so it goes back to 0 before the new thread starts. The old
    // thread has been joined by then and cannot miss its stop.
    g_bDownloadAbort = 0;
    // With both buttons off, Stop is the way to end the download early. ResetControls turns them
    // on again.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);

    DownloadJob job;
    job.remotePath = g_DownloadRemotePath;
    job.localPath = g_DownloadLocalPath;
    // strnlen keeps the read inside the array even if it holds no closing zero.
    job.host = std::string(g_Context.fileTransferHost, strnlen(g_Context.fileTransferHost, sizeof g_Context.fileTransferHost));
    job.ipv6 = g_Context.fileTransferIPv6 == 1;
    // The port typed counts as the host and names typed do; OK stores it.
    const int typedPort = transferPort(m_port->text().toLatin1().constData());
    // With 5000 typed and 4000 stored, the job gets 5000; the stored port counts only when the
    // typed one is not accepted. The mask keeps the low 16 bits, so 70000 would become 4464.
    job.port = static_cast<std::uint16_t>((typedPort != 0 ? typedPort : g_Context.fileTransferPort) & 0xFFFF);
    job.receiveBuffer = g_Context.socketReceiveBuffer;
    job.sendBuffer = g_Context.socketSendBuffer;
    try {
        // The job is captured by copy, so later edits do not reach a running download. The view is
        // a plain pointer, valid because the destructor joins the thread before m_view goes.
        m_thread = std::jthread([job, view = m_view.get()] { FileDownloadThread(job, *view); });
    } catch (const std::system_error&) {
        // std::jthread throws when the system cannot start a thread. No Finish will come then, so
        // the controls are released here.
        DeliverMessage(MessageRoute::Box, MessageText(137), MessageIcon::Error, false);
        ResetControls();
    }
}

// Only asks for the end and does not wait. The thread stops on its own, and its Finish report
// releases the controls; until then Stop stays disabled.
void CFileTransfer::OnStop() {
    g_bDownloadAbort = 1;
    m_stop->setEnabled(false);
    paintStop(false);
}

void CFileTransfer::OnBrowse() {
    m_local->clear();
    QFileDialog dialog(this, QStringLiteral("Flowmill V2 - File transfer destination name"),
                       QString::fromStdString(DefaultFileTransferRoot()), QStringLiteral("All files (*.*)"));
    // AnyFile accepts a name that does not exist yet, which a download destination usually is,
    // although the dialog is in open mode.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_local->setText(dialog.selectedFiles().constFirst());
}

void CFileTransfer::ResetControls() {
    m_progress->setValue(0);
    // Cleared before UpdateStartButton, which would otherwise still set the buttons for a running
    // download.
    g_bDownloadStarted = 0;
    UpdateStartButton();
    EnableFields(true);
    m_ok->setEnabled(true);
    m_cancel->setEnabled(true);
}

// A finished download closes the dialog the same way as the OK button, so the fields are stored
// and the receiver starts again.
void CFileTransfer::OnDownloadDone() { OnOK(); }

bool CFileTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ResolveHost(true);
                // Enter is consumed here. Passed on, it would press the default button OK and
                // close the dialog instead of only checking the host.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Not forced, so a host already checked is not looked up again. The event still goes
            // on to the field, which needs it for its own focus handling.
            ResolveHost(false);
        }
    }
    return QDialog::eventFilter(watched, event);
}
