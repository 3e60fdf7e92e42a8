// Runs flowmill-loopback as a real process and reads its JSON. Test code only.
#pragma once
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../LoopbackPeer.h"

#include "TestPorts.h"

namespace fmtest {

struct LoopbackRun {
    int exitCode = -1;      // -1: it did not end in time
    QJsonObject json;
    std::string err;

    QJsonObject sender(int i) const { return entry("senders", i); }
    QJsonObject receiver(int i) const { return entry("receivers", i); }

    // Entry i of a side; a missing one (the tool did not run) fails the test, not the binary.
    QJsonObject entry(const char* side, int i) const {
        const QJsonArray rows = json[side].toArray();
        if (i < 0 || i >= rows.size()) {
            ADD_FAILURE() << "no entry " << i << " in \"" << side << "\" of the tool's output";
            return {};
        }
        return rows.at(i).toObject();
    }
};

inline LoopbackRun runLoopback(const QStringList& args, int limitMs = 30'000) {
    QProcess p;
    p.start(QString::fromStdString(fmtest::buildPath("tools/flowmill-loopback/flowmill-loopback")), QStringList{"--trace", "0"} + args);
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


inline std::uint64_t u64(const QJsonObject& o, const char* key) {
    return static_cast<std::uint64_t>(o[key].toDouble());
}

}  // namespace fmtest
