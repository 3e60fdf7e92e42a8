// The serving side's progress window (dialog 153): peer address, port, requested path, size and
// bytes still to send. Created hidden by the main window's start-up and shown by the serving
// thread for each transfer. Widgets on the GUI thread only; the serving thread reaches the window
// through PostDownLoadRemote.
#pragma once
#include <QDialog>
#include <atomic>
#include <functional>

class QLabel;

class DownLoadRemote : public QDialog {
    Q_OBJECT
public:
    // Control ids of the five value fields.
    static constexpr int kPeerAddress = 17032;
    static constexpr int kPort = 17042;
    static constexpr int kPath = 17052;
    static constexpr int kSize = 17062;
    static constexpr int kRemaining = 17072;

    // A popup without parent, centred on the desktop, hidden. GUI thread.
    DownLoadRemote();

    void SetField(int id, const QString& text);
    QString Field(int id) const;
    // Empties the fields, shows the window on top with the focus, and writes port and peer.
    void BeginTransfer(const QString& peer, int port);

private:
    QLabel* valueLabel(int id) const;
};

// The window while it exists (null before the start-up creates it and after it is destroyed).
// Written on the GUI thread; other threads only test it.
extern std::atomic<DownLoadRemote*> g_pDownLoadRemote;

// Creates / destroys g_pDownLoadRemote. GUI thread.
void CreateDownLoadRemote();
void DestroyDownLoadRemote();

// True while the window exists. Any thread.
bool DownLoadRemoteExists();
// Runs `fn` on the window on the GUI thread, later; dropped when the window is gone. Any thread.
void PostDownLoadRemote(std::function<void(DownLoadRemote&)> fn);
