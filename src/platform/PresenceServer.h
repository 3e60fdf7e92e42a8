// The presence socket of a running program (the design's named pipe): a second start finds
// it with a probe, and the other program sends it "RAISE" and "CLOSE" lines. GUI thread.
#pragma once
#include <QObject>
#include <QString>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace platform {

// Presence names; each stands for a socket in the abstract namespace (nothing on disk, so
// nothing goes stale).
inline const QString kFlowmillPresenceName = QStringLiteral("FMV2namedpipe");
inline const QString kReruzozizPresenceName = QStringLiteral("AutFMV2namedpipe");

// The names in use: FLOWMILL_PRESENCE_NAME and RERUZOZIZ_PRESENCE_NAME when set (test or demo
// runs beside each other and beside the user's programs), else the designed ones. Both programs
// read both, so a tool started by a traffic program finds that one, and the reverse.
QString flowmillPresenceName();
QString reruzozizPresenceName();

// The abstract socket a presence name stands for: the name, a dot and the uid of the user the
// program runs for (the invoking user of an elevated run), so that each user has an instance of
// their own and a name bound by another user is not theirs ("FMV2namedpipe.1000").
QString presenceAddress(const QString& name);
// The same for the user `uid`.
QString presenceAddress(const QString& name, uid_t uid);

// Listens under one name. Connections from users that peerUidAllowed refuses are dropped at
// once; a connection is dropped after its first line, after kIdleMs without one, or when the
// line is too long.
class PresenceServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kIdleMs = 2000;
    static constexpr int kMaxLine = 64;

    explicit PresenceServer(QObject* parent = nullptr);
    ~PresenceServer() override;

    // Starts listening on the name's address; false when it is taken (by our instance, or by
    // another user's socket: PresenceHolder tells which) or on failure.
    bool listen(const QString& name);
    // Where another user's socket holds the name's address: listens at a fallback address under
    // it instead (a stamp of the moment names it), where FindPresence finds a program of ours.
    // Of two starts that claim one at once the earlier keeps it: Lost when a program of ours
    // holds a fallback already, or took one first. Blocks up to kClaimSettleMs.
    enum class Claim { Held, Lost, Failed };
    static constexpr int kClaimSettleMs = 1000;
    Claim listenFallback(const QString& name);
    void close();
    bool isListening() const;
    // The abstract address it listens at ("" when it does not).
    QString fullServerName() const;

Q_SIGNALS:
    void raiseRequested();   // "RAISE": come to the top
    void closeRequested();   // "CLOSE": close as the user's close does (with its prompts)

private:
    void acceptPending();
    void readLine(QLocalSocket* socket);

    QLocalServer* m_server;
};

}  // namespace platform
