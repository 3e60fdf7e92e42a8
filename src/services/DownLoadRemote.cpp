/*
 * Builds a window of label and value rows from one table and lets other threads fill it. A row's
 * id ties it to its value label, so writing, reading and clearing a field go through the same
 * lookup. The window lives behind one atomic pointer, set and cleared by the create and destroy
 * functions. Updates are closures that load this pointer when they run, so one that arrives after
 * the destruction does nothing.
 */
#include "services/DownLoadRemote.h"

#include "platform/GuiBridge.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

std::atomic<DownLoadRemote*> g_pDownLoadRemote{nullptr};

namespace {

struct Row {
    int id;
    const char* label;
};

constexpr Row kRows[] = {
    {DownLoadRemote::kPeerAddress, "Remote IP Address:"},
    {DownLoadRemote::kPort, "Port Number:"},
    {DownLoadRemote::kPath, "Local Filename downloaded by the Remote:"},
    {DownLoadRemote::kSize, "Data volume to send (Bytes):"},
    {DownLoadRemote::kRemaining, "Volume of Data remaining (Bytes):"},
};

}  // namespace

DownLoadRemote::DownLoadRemote() : QDialog(nullptr) {
    setObjectName(QStringLiteral("153"));
    setWindowTitle(QStringLiteral("Flowmill V2 - File downloading in Progress from a Remote"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    setFont(controls::designFont(QStringLiteral("Arial"), 9));
    const controls::DialogUnits du(font());
    setFixedSize(du.x(360), du.y(84));
    int top = 9;
    // Rows start at unit 9 and step by 14, so the five sit at 9, 23, 37, 51 and 65; the last ends
    // at 74, inside the height of 84.
    for (const Row& row : kRows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        du.place(*label, 7, top, 150, 9);
        auto* value = new QLabel(this);
        value->setTextFormat(Qt::PlainText);
        controls::setCtrlId(*value, row.id);
        du.place(*value, 160, top, 193, 9);
        top += 14;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
}

QLabel* DownLoadRemote::valueLabel(int id) const { return controls::findCtrl<QLabel>(this, id); }

void DownLoadRemote::SetField(int id, const QString& text) {
    if (QLabel* l = valueLabel(id)) l->setText(text);
}

QString DownLoadRemote::Field(int id) const {
    const QLabel* l = valueLabel(id);
    return l != nullptr ? l->text() : QString();
}

void DownLoadRemote::BeginTransfer(const QString& peer, int port) {
    // Clears every row first, so that path and sizes of the previous transfer are gone before the
    // window is shown again.
    for (const Row& row : kRows) SetField(row.id, QString());
    show();
    raise();
    activateWindow();
    setFocus();
    SetField(kPort, QString::number(port));
    SetField(kPeerAddress, peer);
}

void CreateDownLoadRemote() {
    if (g_pDownLoadRemote.load() == nullptr) g_pDownLoadRemote = new DownLoadRemote();
}

void DestroyDownLoadRemote() {
    // Deleted at once: it goes with the main dialog, after the last event loop has run. Posted
    // updates look the window up again and find none.
    delete g_pDownLoadRemote.exchange(nullptr);
}

bool DownLoadRemoteExists() { return g_pDownLoadRemote.load() != nullptr; }

void PostDownLoadRemote(std::function<void(DownLoadRemote&)> fn) {
    auto run = [fn = std::move(fn)] {
        if (DownLoadRemote* w = g_pDownLoadRemote.load()) fn(*w);
    };
    // On the GUI thread the closure runs before this returns; from elsewhere it is queued.
    if (platform::OnGuiThread()) run();
    else platform::PostToGui(std::move(run));
}
