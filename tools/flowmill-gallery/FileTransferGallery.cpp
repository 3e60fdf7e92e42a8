// Gallery pictures of the File Downloading dialog and the serving side's progress window,
// reached the way the program reaches them.
#include "Gallery.h"

#include "controls/ACEdit.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "services/CFileTransfer.h"
#include "services/DownLoadRemote.h"
#include "widgets/ControlId.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Keeps the event loop turning for at least `ms` milliseconds, so that timers and queued signals
// are still delivered, which a plain sleep would hold up. The short sleep in each round keeps the
// wait from using a whole core.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The dialog embedded in a stage of its size, opened on `host`.
CFileTransfer& openDialog(gallery::Shooter& s, const char* host,
                          const QString& local = QStringLiteral("/home/user/Flowmill V2 Files/run-42.csv")) {
    // Resets the whole context, so anything a caller wants to differ from the defaults, beyond the
    // host and the local file, must be set after this function returns. The copies are bounded: a
    // text longer than its field is cut and still terminated.
    g_Context = MakeDefaultContext();
    std::snprintf(g_Context.fileTransferHost, sizeof g_Context.fileTransferHost, "%s", host);
    std::snprintf(g_Context.fileTransferRemoteFile, sizeof g_Context.fileTransferRemoteFile, "%s",
                  "Results/run-42.csv");
    std::snprintf(g_Context.fileTransferLocalFile, sizeof g_Context.fileTransferLocalFile, "%s",
                  local.toLocal8Bit().constData());
    CFileTransfer probe;
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* d = new CFileTransfer(&stage);
    d->setWindowFlags(Qt::Widget);
    d->OnInitDialog();
    d->show();
    return *d;
}

void renderFileTransfer(gallery::Shooter& s) {
    openDialog(s, "127.0.0.1");
    s.shot(QStringLiteral("idle"));

    // A listener that takes the call into its backlog and never answers: the download waits.
    const int quiet = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so bind() lets the system pick a free one; getsockname() then writes
    // the chosen port back into `a`.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(quiet, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(quiet, 1);
    ::getsockname(quiet, reinterpret_cast<sockaddr*>(&a), &len);
    const QTemporaryDir folder;  // the download's temporary file goes there, and away at Stop
    CFileTransfer& d = openDialog(s, "127.0.0.1", folder.filePath(QStringLiteral("run-42.csv")));
    // Must follow openDialog(), which would overwrite the port with the default, and precede
    // OnStart(). The socket address holds it in network byte order, hence ntohs().
    g_Context.fileTransferPort = ntohs(a.sin_port);
    d.OnStart();
    settle(300);
    s.shot(QStringLiteral("downloading"));
    // The download is stopped and waited for while its listener is still open and its dialog still
    // exists; the next openDialog() deletes the dialog together with the stage.
    d.OnStop();
    d.waitForDownload();
    settle(50);
    ::close(quiet);

    CFileTransfer& bad = openDialog(s, "");
    auto* host = controls::findCtrl<CACEdit>(&bad, CFileTransfer::kHost);
    // The dialog opens with an empty host and gets the bad one afterwards. A DNS label may have at
    // most 63 characters, so 92 letters without a dot cannot be a valid name.
    host->setText(QString(92, QLatin1Char('h')));
    bad.ResolveHost(true);
    s.shot(QStringLiteral("invalid-host"));
}

void renderDownLoadRemote(gallery::Shooter& s) {
    DownLoadRemote probe;
    QWidget& stage = s.stage(probe.width(), probe.height());
    auto* w = new DownLoadRemote();
    w->setParent(&stage);
    w->setWindowFlags(Qt::Widget);
    w->move(0, 0);
    w->BeginTransfer(QStringLiteral("192.168.1.20"), 2500);
    // The figures agree with each other: 8388608 of 20971520 bytes remaining is 40 percent, so the
    // window stands at 60 percent done.
    w->SetField(DownLoadRemote::kPath, QStringLiteral("Results/run-42.csv"));
    w->SetField(DownLoadRemote::kSize, QStringLiteral("20971520"));
    w->SetField(DownLoadRemote::kRemaining, QStringLiteral("8388608"));
    s.shot(QStringLiteral("serving"));
}

const bool kFileTransfer = gallery::registerControl("filetransfer", renderFileTransfer);
const bool kDownloadRemote = gallery::registerControl("downloadremote", renderDownLoadRemote);

}  // namespace
