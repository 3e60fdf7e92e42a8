// The presence of a FlowmillV2 belongs to its user and its presence name, shown with real
// processes: "-STOP" and "-UNLOAD" of FlowmillV2 and "-STOP" of Reruzoziz reach only the
// instances of their own presence name (two named instances and a default one run side by side),
// the holder of the presence and a multiple-instance start alike, and another user's sockets
// under the user's names neither keep FlowmillV2 from starting nor are signalled.
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "IsolatedNetwork.h"
#include "OtherUserSockets.h"
#include "ReadinessWait.h"
#include "TestPaths.h"
#include "ToolRun.h"

#include "common/Trace.h"
#include "flowmill/ToolWatch.h"
#include "platform/PresenceServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kFlowmill = QString::fromStdString(fmtest::flowmillProgram());
const QString kReruzoziz = QString::fromStdString(fmtest::reruzozizProgram());

// The environment of a program of the test: offscreen, the settings and data of `home`, the
// presence name `presence` (empty: the designed one) and a tool presence name of the test.
QProcessEnvironment programEnvironment(const QString& home, const QString& presence) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), QString::fromStdString(fmtest::ownPresenceName("tool")));
    if (presence.isEmpty()) env.remove(QStringLiteral("FLOWMILL_PRESENCE_NAME"));
    else env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), presence);
    return env;
}

// Reads exactly `len` bytes within 10 s; false on a close, an error or the time limit.
bool readExactly(int fd, void* into, std::size_t len) {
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
bool pressReturnOnDisplay(std::uint16_t port) {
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

// The process catches SIGUSR1: its window takes stop requests from here on.
bool catchesStopRequests(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGUSR1 - 1) & 1) != 0;
    return false;
}

// One FlowmillV2 with a receiver, its own settings folder, RPC port and trace file; or, with
// `multiple`, one in multiple-instance mode (no presence socket, no automation server), started
// without options on a display of its own and taken past its information box.
class Instance {
public:
    Instance(const QString& home, const QString& presence, bool multiple = false)
        : m_home(home), m_presence(presence), m_multiple(multiple) {}
    ~Instance() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start() {
        QDir().mkpath(m_home + QStringLiteral("/config/Orvane"));
        QFile f(m_home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nDebugLevel=%2\nDebugFileName=%3\n"
                               "EnableMultipleInstance=%4\n")
                    .arg(m_port)
                    .arg(TraceLevel::ToFile | TraceLevel::General | TraceLevel::Automation)
                    .arg(trace())
                    .arg(m_multiple ? 1 : 0)
                    .toUtf8());
        f.close();
        QProcessEnvironment env = programEnvironment(m_home, m_presence);
        const std::uint16_t display = fmtest::freePort();
        if (m_multiple) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=640x480:port=%1").arg(display));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(kFlowmill, m_multiple ? QStringList() : QStringList{QStringLiteral("-R")});
        if (!m_process.waitForStarted(10000)) return false;
        if (!m_multiple) return fmtest::readinessAnswers(m_port, 20000, [](std::int32_t v) { return v == 0; }, &m_process);
        // Message 248 waits for its OK before the window is made.
        return fmtest::spinUntil([&] { return traced("Fmill:Message box: File Downloading and Automation Tool"); }, 20000) &&
               pressReturnOnDisplay(display) &&
               fmtest::spinUntil([&] { return catchesStopRequests(m_process.processId()); }, 20000);
    }

    // Alive now: QProcess learns of an end only when its loop turns.
    bool running() const {
        return m_process.state() == QProcess::Running && ToolProcessAlive(static_cast<pid_t>(m_process.processId()));
    }
    bool killed() {
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::CrashExit;
    }
    bool stopTraced() const { return traced("Stop requested"); }
    bool traced(const char* text) const {
        QFile f(trace());
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
    }
    const QString& presence() const { return m_presence; }

private:
    QString trace() const { return m_home + QStringLiteral("/trace.log"); }

    QString m_home;
    QString m_presence;
    bool m_multiple;
    std::uint16_t m_port = fmtest::freePort();
    QProcess m_process;
};

// A caller with `option` and presence name `presence`, without a display.
int callWith(const QString& program, const char* option, const QString& home, const QString& presence) {
    QProcessEnvironment env = programEnvironment(home, presence);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    return fmtest::runTool(program, {QString::fromLatin1(option)}, env).code;
}

struct StopCase {
    const char* name;
    bool tool;          // Reruzoziz -STOP, else FlowmillV2 with `option`
    const char* option;
    std::size_t target;  // instance 0 or 1: named; 2: the default one
    bool ends;           // the target is killed, else its traffic is stopped
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PresenceStop : public fmtest::TempEnvTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        // The default instance holds the designed name: alone in a network namespace of its own.
        if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs root: a private network namespace for the default name";
    }
};

TEST_P(PresenceStop, ReachesTheInstanceOfItsPresenceNameOnly) {
    const StopCase& c = GetParam();
    const QString home = QString::fromStdString(m_env.path());
    std::array<std::unique_ptr<Instance>, 3> instances;
    const std::array<QString, 3> names = {QString::fromStdString(fmtest::ownPresenceName("one")),
                                          QString::fromStdString(fmtest::ownPresenceName("two")), QString()};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i] = std::make_unique<Instance>(home + QStringLiteral("/i%1").arg(i), names[i]);
        ASSERT_TRUE(instances[i]->start()) << i;
    }

    const QString caller = home + QStringLiteral("/caller");
    EXPECT_EQ(callWith(c.tool ? kReruzoziz : kFlowmill, c.option, caller, names[c.target]), 0);

    Instance& target = *instances[c.target];
    if (c.ends) {
        EXPECT_TRUE(target.killed());
    } else {
        EXPECT_TRUE(fmtest::spinUntil([&] { return target.stopTraced(); }, 10000));
        EXPECT_TRUE(target.running());
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i == c.target) continue;
        EXPECT_TRUE(instances[i]->running()) << i;
        EXPECT_FALSE(instances[i]->stopTraced()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PresenceStop,
                         ::testing::Values(StopCase{"FlowmillStopNamed", false, "-STOP", 0, false},
                                           StopCase{"FlowmillStopDefault", false, "-STOP", 2, false},
                                           StopCase{"FlowmillUnloadNamed", false, "-UNLOAD", 1, true},
                                           StopCase{"FlowmillUnloadDefault", false, "-UNLOAD", 2, true},
                                           StopCase{"ReruzozizStopNamed", true, "-STOP", 0, true},
                                           StopCase{"ReruzozizStopDefault", true, "-STOP", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EveryInstanceCase {
    const char* name;
    bool tool;           // Reruzoziz -STOP, else FlowmillV2 with `option`
    const char* option;
    bool ends;           // the instances are killed, else their traffic is stopped
};

void PrintTo(const EveryInstanceCase& c, std::ostream* os) { *os << c.name; }

class PresenceStopEvery : public fmtest::TempEnvTest, public ::testing::WithParamInterface<EveryInstanceCase> {};

// A holds the presence name, B runs under the same name in multiple-instance mode (it holds no
// socket), C runs under another name: the action reaches A and B, never C.
TEST_P(PresenceStopEvery, ReachesTheHolderAndTheMultipleInstanceOfItsName) {
    const EveryInstanceCase& c = GetParam();
    const QString home = QString::fromStdString(m_env.path());
    const QString shared = QString::fromStdString(fmtest::ownPresenceName("every"));
    Instance a(home + QStringLiteral("/a"), shared);
    Instance b(home + QStringLiteral("/b"), shared, true);
    Instance other(home + QStringLiteral("/c"), QString::fromStdString(fmtest::ownPresenceName("every-other")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(other.start());

    EXPECT_EQ(callWith(c.tool ? kReruzoziz : kFlowmill, c.option, home + QStringLiteral("/caller"), shared), 0);
    for (Instance* reached : {&a, &b}) {
        if (c.ends) {
            EXPECT_TRUE(reached->killed()) << reached->presence().toStdString();
        } else {
            EXPECT_TRUE(fmtest::spinUntil([&] { return reached->stopTraced(); }, 10000));
            EXPECT_TRUE(reached->running());
        }
    }
    EXPECT_TRUE(other.running());
    EXPECT_FALSE(other.stopTraced());
}

INSTANTIATE_TEST_SUITE_P(Table, PresenceStopEvery,
                         ::testing::Values(EveryInstanceCase{"FlowmillStop", false, "-STOP", false},
                                           EveryInstanceCase{"FlowmillUnload", false, "-UNLOAD", true},
                                           EveryInstanceCase{"ReruzozizStop", true, "-STOP", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class SquattedPresence : public fmtest::TempEnvTest {};

// Nobody binds the name as it used to be and as it is for our user: FlowmillV2 starts all the
// same, and neither its start nor a second start with "-STOP" or "-UNLOAD" (which find no
// instance of ours) signals the squatter or writes to it; Reruzoziz's "-STOP" neither.
TEST_F(SquattedPresence, AnotherUsersSocketNeitherStopsAStartNorIsSignalled) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: running a process as a second user";
    const QString name = QString::fromStdString(fmtest::ownPresenceName("squatted"));
    fmtest::OtherUserSockets squatter({name.toLocal8Bit(), platform::presenceAddress(name).toLocal8Bit()});
    ASSERT_TRUE(squatter.listening());

    const QString home = QString::fromStdString(m_env.path());
    Instance ours(home + QStringLiteral("/ours"), name);
    ASSERT_TRUE(ours.start());
    EXPECT_EQ(callWith(kFlowmill, "-STOP", home + QStringLiteral("/caller"), name), 1);
    EXPECT_EQ(callWith(kFlowmill, "-UNLOAD", home + QStringLiteral("/caller"), name), 1);
    EXPECT_EQ(callWith(kReruzoziz, "-STOP", home + QStringLiteral("/caller"), name), 0);
    EXPECT_TRUE(ours.running());
    EXPECT_FALSE(ours.stopTraced());
    EXPECT_TRUE(squatter.alive());
    EXPECT_EQ(squatter.heard(), QByteArray());
}

}  // namespace
