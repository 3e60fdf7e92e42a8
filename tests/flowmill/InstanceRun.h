// A FlowmillV2 instance run by a test as a user runs it: its own settings folder, RPC port,
// trace file and presence name, as the test's user or another one, holding the presence, in
// multiple-instance mode on a display of its own, or left at a start-up box. Test code only;
// main thread.
#pragma once
#include "EventLogCatcher.h"
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "ReadinessWait.h"
#include "TestPaths.h"
#include "TestPorts.h"
#include "ToolRun.h"

#include "common/Trace.h"
#include "flowmill/ToolWatch.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <grp.h>
#include <initializer_list>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fmtest {

// One caller of a table of stop cases: Reruzoziz -STOP, or FlowmillV2 with `option`.
struct StopCallCase {
    const char* name;
    bool tool;
    const char* option;
    bool ends;  // the instances reached are killed, else their traffic is stopped
};

inline void PrintTo(const StopCallCase& c, std::ostream* os) { *os << c.name; }

// The environment of a program of the test: offscreen, the settings and data of `home`, the
// presence name `presence` (empty: the designed one) and a tool presence name of the test.
inline QProcessEnvironment programEnvironment(const QString& home, const QString& presence) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), QString::fromStdString(ownPresenceName("tool")));
    if (presence.isEmpty()) env.remove(QStringLiteral("FLOWMILL_PRESENCE_NAME"));
    else env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), presence);
    return env;
}

// The environment of a program run as `uid` with `home` as its home: no trace of the test's own
// user or of an elevation, no display.
inline QProcessEnvironment otherUserEnvironment(QProcessEnvironment env, const QString& home) {
    for (const char* name : {"SUDO_UID", "SUDO_GID", "SUDO_USER", "PKEXEC_UID", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/system"));
    return env;
}

// Makes `process` start as `uid` (its own group, no others); the child ends with 126 when it
// cannot switch.
inline void runAs(QProcess& process, uid_t uid) {
    process.setChildProcessModifier([uid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(126);
    });
}

// Gives `home` (made with the folders a program needs) to `uid`; false on failure.
inline bool makeHomeOf(const QString& home, uid_t uid) {
    for (const char* sub : {"/config/Orvane", "/data", "/cache", "/runtime", "/system"})
        if (!QDir().mkpath(home + QLatin1String(sub))) return false;
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runTool(QStringLiteral("chown"), {"-R", QString::number(uid), home}).code == 0;
}

// Reads exactly `len` bytes within 10 s; false on a close, an error or the time limit.
inline bool readExactly(int fd, void* into, std::size_t len) {
    auto* at = static_cast<char*>(into);
    for (int waits = 0; len > 0 && waits < 100; ++waits) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, at, len, 0);
        if (n <= 0) return false;
        at += n;
        len -= static_cast<std::size_t>(n);
    }
    return len == 0;
}

// Presses Return on the display of a program run on Qt's VNC platform at 127.0.0.1:`port`, as a
// user at that display would (RFB 3.3 or 3.8 without authentication). False when the display
// could not be reached.
inline bool pressReturnOnDisplay(std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The display listens once the program's event loop turns, just after the box was traced.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 200; ++attempt) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            fd = -1;
            ::usleep(50'000);
        }
    }
    if (fd < 0) return false;
    bool done = false;
    char version[12];
    if (readExactly(fd, version, 12) &&
        ::send(fd, version, 12, MSG_NOSIGNAL) == 12) {
        bool secured = false;
        if (std::string(version, 12) == "RFB 003.003\n") {
            std::uint8_t type[4];
            secured = readExactly(fd, type, 4) && type[3] == 1;
        } else {
            std::uint8_t count = 0;
            std::uint8_t types[255];
            std::uint8_t result[4];
            const std::uint8_t none = 1;
            secured = readExactly(fd, &count, 1) && count > 0 && readExactly(fd, types, count) &&
                      ::send(fd, &none, 1, MSG_NOSIGNAL) == 1 && readExactly(fd, result, 4) && result[3] == 0;
        }
        const std::uint8_t shared = 1;
        std::uint8_t init[24];
        if (secured && ::send(fd, &shared, 1, MSG_NOSIGNAL) == 1 && readExactly(fd, init, 24)) {
            const std::uint32_t nameLength =
                static_cast<std::uint32_t>(init[20]) << 24 | init[21] << 16 | init[22] << 8 | init[23];
            std::string name(nameLength, '\0');
            done = nameLength < 4096 && readExactly(fd, name.data(), nameLength);
            for (const std::uint8_t down : {1, 0}) {
                const std::uint8_t key[8] = {4, down, 0, 0, 0, 0, 0xFF, 0x0D};  // XK_Return
                done = done && ::send(fd, key, sizeof key, MSG_NOSIGNAL) == sizeof key;
            }
        }
    }
    ::close(fd);
    return done;
}

// How a test's FlowmillV2 starts and where it is left.
enum class Start {
    Holder,    // with "-R": it holds the presence, serves automation and has its window up
    Multiple,  // multiple-instance mode (no presence, no automation server), taken past box 248
    AtBox248,  // multiple-instance mode, left at box 248 until answerBox()
    Refused,   // a second start without options under a held name, left at the refusal box 146
};

// One FlowmillV2 with its own settings folder, RPC port and trace file, started as `start` says;
// the ones in multiple-instance mode on a display of their own, where the test answers their
// box. Run as the test's user, or as `user` (from `program`, which that user must reach).
// What every program a test starts as a user would has: its process, the user it runs as, and
// the instance address under its presence name where the stop commands find it. Ended with the
// object when still running.
class ProgramRun {
public:
    ProgramRun(const QString& presenceName, std::optional<uid_t> user) : m_presenceName(presenceName), m_user(user) {}
    ~ProgramRun() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Found where the stop commands look for it.
    bool listensAtInstanceAddress() const {
        const std::vector<platform::InstancePeer> peers =
            platform::FindInstances(presenceAddress(), m_user.value_or(::geteuid())).peers;
        return std::any_of(peers.begin(), peers.end(),
                           [&](const platform::InstancePeer& p) { return p.pid == m_process.processId(); });
    }
    // The instance address it takes first: its presence address's prefix and its pid.
    QByteArray instanceAddress() const {
        return platform::instanceAddressPrefix(presenceAddress()) + QByteArray::number(m_process.processId());
    }
    // Alive now: QProcess learns of an end only when its loop turns.
    bool running() const {
        return m_process.state() == QProcess::Running && ToolProcessAlive(static_cast<pid_t>(m_process.processId()));
    }
    bool killed() { return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit; }
    // Run as another user, it ended at once: it could not become that user (no CAP_SETUID).
    bool couldNotSwitchUser() {
        return m_user && m_process.waitForFinished(0) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 126;
    }

protected:
    QString presenceAddress() const {
        return m_user ? platform::presenceAddress(m_presenceName, *m_user) : platform::presenceAddress(m_presenceName);
    }
    // Starts `program` with `args` and `env` in `home`, as the run's user.
    bool startProcess(const QString& program, const QStringList& args, QProcessEnvironment env, const QString& home) {
        if (m_user) {
            env = otherUserEnvironment(env, home);
            runAs(m_process, *m_user);
        }
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(home);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, args);
        return m_process.waitForStarted(10000);
    }

    QString m_presenceName;
    std::optional<uid_t> m_user;
    QProcess m_process;
};

class Instance : public ProgramRun {
public:
    Instance(const QString& home, const QString& presence, Start start = Start::Holder,
             std::optional<uid_t> user = std::nullopt, const QString& program = QString::fromStdString(flowmillProgram()))
        : ProgramRun(presence.isEmpty() ? platform::kFlowmillPresenceName : presence, user),
          m_home(home),
          m_presence(presence),
          m_start(start),
          m_program(program) {}

    // Starts it and waits until it is where `start` leaves it (a window: listening at its
    // instance address too); false when it did not get there.
    bool start() {
        if (!writeSettings()) return false;
        QProcessEnvironment env = programEnvironment(m_home, m_presence);
        if (multiple())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=640x480:port=%1").arg(m_display));
        if (!startProcess(m_program, m_start == Start::Holder ? QStringList{QStringLiteral("-R")} : QStringList(), env,
                          m_home))
            return false;
        const auto listening = [&] { return spinUntil([&] { return listensAtInstanceAddress(); }, 20000); };
        switch (m_start) {
        case Start::Holder:
            return readinessAnswers(m_port, 20000, [](std::int32_t v) { return v == 0; }, &m_process) && listening();
        case Start::Multiple: return atBox("File Downloading and Automation Tool") && answerBox() && listening();
        // It listened before it showed its box: whether it is found is the test's question.
        case Start::AtBox248: return atBox("File Downloading and Automation Tool");
        case Start::Refused: return atBox("Only one instance of Flowmill V2 can run.");
        }
        return false;
    }

    // Presses Return on its box 248 (message 248 waits for its OK before the window is made).
    bool answerBox() { return pressReturnOnDisplay(m_display); }

    bool stopTraced() const { return traced("Stop requested"); }
    int stopsTraced() const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("Stop requested")) : 0;
    }
    bool traced(const char* text) const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    }
    const QString& presence() const { return m_presence; }
    std::uint16_t rpcPort() const { return m_port; }

private:
    QString trace() const { return m_home + QStringLiteral("/trace.log"); }
    bool multiple() const { return m_start == Start::Multiple || m_start == Start::AtBox248; }
    // Its box with `text` is shown (traced as it opens).
    bool atBox(const char* text) const {
        return spinUntil([&] { return traced((QByteArray("Fmill:Message box: ") + text).constData()); }, 20000);
    }

    bool writeSettings() {
        QDir().mkpath(m_home + QStringLiteral("/config/Orvane"));
        if (m_user && !makeHomeOf(m_home, *m_user)) return false;
        QFile f(m_home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\nDebugFileName=%3\n"
                               "EnableMultipleInstance=%4\n")
                    .arg(m_port)
                    .arg(TraceLevel::ToFile | TraceLevel::General | TraceLevel::Automation)
                    .arg(trace())
                    .arg(multiple() ? 1 : 0)
                    .toUtf8());
        f.close();
        return !m_user || ::chown(f.fileName().toLocal8Bit().constData(), *m_user, *m_user) == 0;
    }

    QString m_home;
    QString m_presence;
    Start m_start;
    QString m_program;
    std::uint16_t m_port = freePort();
    std::uint16_t m_display = freePort();
};

// Checks what a caller of `c` did to the instances of its name: `windows` (with their window
// up), `boxed` (at its box 248) and `refused` (at its refusal box 146). "-UNLOAD" and Reruzoziz's
// "-STOP" end them all. "-STOP" ends none: each window traces the stop request, the boxed one
// once its box is answered and its window up, the refused one never.
inline void expectReached(const StopCallCase& c, std::initializer_list<std::pair<const char*, Instance*>> windows,
                          Instance& boxed, Instance& refused) {
    std::vector<std::pair<const char*, Instance*>> all(windows);
    all.insert(all.end(), {{"at box 248", &boxed}, {"at box 146", &refused}});
    if (c.ends) {
        for (const auto& [label, reached] : all) EXPECT_TRUE(reached->killed()) << label;
        return;
    }
    for (const auto& [label, reached] : windows)
        EXPECT_TRUE(spinUntil([&] { return reached->stopTraced(); }, 10000)) << label;
    for (const auto& [label, reached] : all) EXPECT_TRUE(reached->running()) << label;
    EXPECT_FALSE(boxed.stopTraced());
    ASSERT_TRUE(boxed.answerBox());
    EXPECT_TRUE(spinUntil([&] { return boxed.stopTraced(); }, 10000)) << "held at box 248";
    EXPECT_TRUE(boxed.running());
    EXPECT_TRUE(refused.running());
    EXPECT_FALSE(refused.stopTraced());
}

// Writes the settings both programs read from `home` (their trace file `trace`, at the levels
// that hold the stop commands' lines, and an RPC port of the test) and gives `home` to `user`.
inline bool writeTracedSettings(const QString& home, const QString& trace, std::optional<uid_t> user = std::nullopt) {
    QDir().mkpath(home + QStringLiteral("/config/Orvane"));
    QFile f(home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const int level = TraceLevel::ToFile | TraceLevel::General | TraceLevel::Automation;
    f.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\nDebugFileName=%3\n"
                           "ReruzozizDebugLevel=%2\nReruzozizDebugFileName=%3\n")
                .arg(freePort())
                .arg(level)
                .arg(trace)
                .toUtf8());
    f.close();
    return !user || makeHomeOf(home, *user);
}

// A stop caller run by a test, without a display, its trace kept.
struct TracedCall {
    int code = -1;  // -1 did not end within a minute, -2 crashed
    QString trace;
};

// `program` with `option` under the presence name `presence` and the tool's presence name
// `toolPresence`, with the settings and trace file of `home`.
inline TracedCall callTraced(const QString& program, const char* option, const QString& home, const QString& presence,
                             const QString& toolPresence) {
    TracedCall call;
    const QString trace = home + QStringLiteral("/trace.log");
    if (!writeTracedSettings(home, trace)) return call;
    QProcessEnvironment env = programEnvironment(home, presence);
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), toolPresence);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    QProcess caller;
    caller.setProcessEnvironment(env);
    caller.setProcessChannelMode(QProcess::ForwardedChannels);
    caller.start(program, {QString::fromLatin1(option)});
    if (caller.waitForFinished(60000)) {
        call.code = caller.exitStatus() == QProcess::NormalExit ? caller.exitCode() : -2;
    } else {
        caller.kill();
        caller.waitForFinished(5000);
    }
    QFile f(trace);
    if (f.open(QIODevice::ReadOnly)) call.trace = QString::fromLocal8Bit(f.readAll());
    return call;
}

// How a test's Reruzoziz starts and where it is left.
enum class ToolStart {
    Frame,       // with a scenario path: its main frame is up (it holds the presence when it can)
    AtBox61218,  // without arguments beside a running one: left at box 61218, which nobody answers
};

// One Reruzoziz with its own settings folder, trace file and RPC port under the tool presence
// name `presence` (the traffic program's name is one of the test that nothing holds), as the
// test's user or as `user`.
class ToolInstance : public ProgramRun {
public:
    ToolInstance(const QString& home, const QString& presence, ToolStart start = ToolStart::Frame,
                 std::optional<uid_t> user = std::nullopt,
                 const QString& program = QString::fromStdString(reruzozizProgram()))
        : ProgramRun(presence, user), m_home(home), m_start(start), m_program(program) {}

    // Starts it and waits until it is where `start` leaves it; false when it did not get there.
    bool start() {
        const QString scenario = m_home + QStringLiteral("/idle.scn");
        QDir().mkpath(m_home);
        {
            QFile f(scenario);  // unreadable as a scenario: passed over without a box
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
            f.write("not a scenario");
        }
        if (!writeTracedSettings(m_home, trace(), m_user)) return false;
        QProcessEnvironment env = programEnvironment(m_home, QString::fromStdString(ownPresenceName("tool-stop-fm")));
        env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), m_presenceName);
        m_events.pointAtThis(env);
        if (!startProcess(m_program, m_start == ToolStart::Frame ? QStringList{scenario} : QStringList(), env, m_home))
            return false;
        if (m_start == ToolStart::AtBox61218)
            return spinUntil([&] { return !m_events.entries().filter(QStringLiteral("Only one instance")).isEmpty(); }, 20000);
        return spinUntil([&] { return traced("Launch requested") && listensAtInstanceAddress(); }, 20000);
    }

    bool traced(const char* text) const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    }

private:
    QString trace() const { return m_home + QStringLiteral("/tool.log"); }

    QString m_home;
    ToolStart m_start;
    QString m_program;
    EventLogCatcher m_events;
};

}  // namespace fmtest
