// Runs flowmill-loopback as a real process and reads its JSON. Test code only.
#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <string>

#include "LoopbackPeer.h"

namespace fmtest {

struct LoopbackRun {
    int exitCode = -1;      // -1: it did not end in time
    QJsonObject json;
    std::string err;

    QJsonObject sender(int i) const { return json["senders"].toArray()[i].toObject(); }
    QJsonObject receiver(int i) const { return json["receivers"].toArray()[i].toObject(); }
};

inline LoopbackRun runLoopback(const QStringList& args, int limitMs = 30'000) {
    QProcess p;
    p.start(FLOWMILL_BINARY_DIR "/tools/flowmill-loopback/flowmill-loopback", QStringList{"--trace", "0"} + args);
    LoopbackRun r;
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// A port free for both TCP and UDP on loopback at the moment of the call.
inline std::uint16_t freePort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        auto tcp = boundSocket(SOCK_STREAM);
        const std::uint16_t port = localPort(tcp.get());
        platform::UniqueFd udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const sockaddr_in a = loopbackV4(port);
        if (::bind(udp.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return port;
    }
    return 0;
}

inline std::uint64_t u64(const QJsonObject& o, const char* key) {
    return static_cast<std::uint64_t>(o[key].toDouble());
}

}  // namespace fmtest
