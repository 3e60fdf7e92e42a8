// A stand-in for the traffic program in the automation tool's tests. With no argument or
// "-FROMAUTOMATION" it holds FlowmillV2's presence socket and ends on a "CLOSE" line, writing
// each line it obeys to standard output; "probe NAME" ends with 0 when NAME listens; "send
// NAME LINE" sends one line to NAME and ends with 0 when it was written; "sendto ADDRESS LINE"
// tries so on the abstract socket ADDRESS itself, as a program of any user may, and ends with 0
// when it connected (the server may drop it before the line).
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0)
        return platform::PresenceExists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "send") == 0)
        return platform::PresenceSend(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3])) ? 0 : 1;
    if (argc == 4 && std::strcmp(argv[1], "sendto") == 0) {
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(QString::fromLocal8Bit(argv[2]));
        if (!socket.waitForConnected(1000)) return 1;
        socket.write(QByteArray(argv[3]) + '\n');
        socket.waitForBytesWritten(1000);
        socket.waitForDisconnected(1000);
        return 0;
    }

    QCoreApplication app(argc, argv);
    platform::PresenceServer presence;
    if (!presence.listen(platform::flowmillPresenceName())) return 2;
    QObject::connect(&presence, &platform::PresenceServer::raiseRequested, [] {
        std::puts("RAISE");
        std::fflush(stdout);
    });
    QObject::connect(&presence, &platform::PresenceServer::closeRequested, [] {
        std::puts("CLOSE");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    return app.exec();
}
