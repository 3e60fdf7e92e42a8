// Runs a command to its end for a test (at most two minutes) and keeps its exit code and output.
// Test code only.
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace fmtest {

struct ToolRun {
    int code = -1;  // -1 did not start or did not end, -2 crashed
    QString output;
};

inline ToolRun runTool(const QString& program, const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

}  // namespace fmtest
