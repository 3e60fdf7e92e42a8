// What a flood of connections at a FlowmillV2's instance address and listeners that never accept
// under its prefix cost: the delay of automation calls (each goes through the GUI thread), the
// CPU of the GUI thread and of the whole program, and the wall time of a "-STOP" caller; and,
// with --unload-trials, how often "-UNLOAD" ends a start left at its box 248 while its address
// is flooded, and what the caller says; and, run as root, what another user's socket with a full
// backlog at the presence addresses costs a start of either program and each stop caller. Runs
// the program given (this tree's or an earlier build)
// offscreen, with its own settings, RPC port and presence name; prints the tables. Not part of
// CTest.
#include "OtherUserSockets.h"
#include "ReadinessWait.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "platform/InstanceAddress.h"
#include "platform/PresenceServer.h"
#include "platform/UniqueFd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::UniqueFd;

// Starts the given program in a temporary settings folder and times it from outside, through
// automation calls, /proc and the wall time of short-lived callers. main() first measures a quiet
// phase and a flooded one against the same running program, then stop callers beside full
// listeners, and kills that program before anything else runs. The later parts, presence costs and
// unload trials, start their own processes for each trial and run only if the first part
// succeeded. Presence names are built from the bench's process id, so its programs and callers
// find each other and not an instance already running on the machine.
struct Options {
    QString program;
    int seconds = 3;
    int flooders = 4;
    int squatters = 3;
    // Zero leaves the "-UNLOAD" trials and their table out.
    int unloadTrials = 0;
    int unloadFlooders = 32;
    QString tool;  // Reruzoziz, for the costs of another user's socket at the presence addresses
};

// Binds to port 0 on the loopback address, which makes the kernel choose a free port, and reads
// the choice back. The socket closes on return, so the port is free for the program to bind but
// nothing reserves it in the meantime. Returns 0 on failure.
std::uint16_t freePort() {
    const UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// User + system CPU seconds of /proc/<path>/stat (fields 14 and 15).
double cpuSeconds(const QString& statPath) {
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may itself hold spaces or parentheses, so splitting starts
    // after the last ')'. Skipping ") " makes fields[0] the third field of the file, the state,
    // and so puts fields 14 and 15 at indexes 11 and 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    // The kernel counts in clock ticks: at 100 ticks per second, 250 user and 50 system ticks make
    // 3.0 seconds.
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// What one call of measure() found. The two CPU figures are shares of one core, so a program busy
// on several threads can exceed 1.
struct Phase {
    const char* name;
    // Holds successful calls only, so the number of samples is also the number of calls that were
    // answered.
    std::vector<double> callMs;
    double guiCpu = 0;      // seconds per second
    double processCpu = 0;  // seconds per second
    double connections = 0; // flood connections per second
};

// Takes the samples by value because it sorts them. The index p * n is cut to a whole number and
// capped at the last: three samples at 0.5 give index 1, the middle one, four give index 2, the
// upper of the two middle ones. At 0.99, up to 100 samples yield the largest. No samples give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// Threads that connect to `address` and close again, as fast as they can, until destroyed.
class Flood {
public:
    Flood(const QByteArray& address, int threads) {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, address] {
                sockaddr_un a;
                socklen_t length = 0;
                if (!platform::abstractSocketAddress(address, a, length)) return;
                while (!m_stop.load()) {
                    // Non-blocking, so a full backlog makes connect fail at once instead of
                    // stalling the thread. The result does not matter here, and the descriptor
                    // closes at the end of each pass.
                    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                    ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), length);
                }
            });
        }
    }
    ~Flood() {
        // The flag has to be set before the joins, or they would wait forever. The threads read it
        // through `this`, so they must be finished before the members go away.
        m_stop = true;
        for (std::thread& t : m_threads) t.join();
    }
    // Running threads hold a pointer to this object, so a copy could not take them over.
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Automation calls for `seconds`, while `flooders` threads connect to `address` and close again.
Phase measure(const char* name, std::uint16_t port, qint64 pid, const QByteArray& address, int seconds, int flooders) {
    Phase phase{name, {}, 0, 0, 0};
    std::atomic<bool> stop{false};
    std::atomic<long> connected{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < flooders; ++i) {
        // The threads use this function's locals by reference, so they must be joined before it
        // returns.
        threads.emplace_back([&] {
            sockaddr_un a;
            socklen_t length = 0;
            if (!platform::abstractSocketAddress(address, a, length)) return;
            while (!stop.load()) {
                const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                // Only connections that succeed are counted; an attempt refused because the
                // backlog is full is not.
                if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), length) == 0) ++connected;
            }
        });
    }
    // The task whose id equals the process id is the main thread, which is where a Qt program runs
    // its GUI.
    const QString task = QStringLiteral("/proc/%1/task/%1/stat").arg(pid);
    const QString process = QStringLiteral("/proc/%1/stat").arg(pid);
    const double gui0 = cpuSeconds(task);
    const double all0 = cpuSeconds(process);
    AutomationClient client(FlowmillTrace(), port);
    client.BindRPC(1);
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000) {
        QElapsedTimer call;
        call.start();
        // A failed call leaves no sample, so errors lower the call count rather than distort the
        // delays.
        if (client.IsFMV2ReadyToExecuteScenario().ok()) phase.callMs.push_back(static_cast<double>(call.nsecsElapsed()) / 1e6);
        // The pause keeps the calls below 200 per second, so that they add little load of their
        // own to what is measured.
        QThread::msleep(5);
    }
    // Taken while the flood is still running, as are the CPU readings below, so the figures do not
    // include a calm tail. For example, 1.2 CPU seconds over 3 seconds give 0.4, printed as 40 %.
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000;
    phase.guiCpu = (cpuSeconds(task) - gui0) / elapsed;
    phase.processCpu = (cpuSeconds(process) - all0) / elapsed;
    stop = true;
    for (std::thread& t : threads) t.join();
    phase.connections = static_cast<double>(connected.load()) / elapsed;
    return phase;
}

// Wall time of one caller of `program` with `option`, milliseconds.
double callerMs(const QString& program, const char* option, const QProcessEnvironment& env) {
    QProcess caller;
    caller.setProcessEnvironment(env);
    caller.setStandardOutputFile(QProcess::nullDevice());
    caller.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    caller.start(program, {QString::fromLatin1(option)});
    // A caller that hangs is given up after 60 s and shows as about 60000 ms; the QProcess
    // destructor then kills it.
    caller.waitForFinished(60000);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Median wall time of three "-STOP" callers, milliseconds.
double stopCallerMs(const QString& program, const QProcessEnvironment& env) {
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) ms.push_back(callerMs(program, "-STOP", env));
    return percentile(ms, 0.5);
}

// Listeners under `prefix` that never accept, each backlog kept full by a connection of ours.
std::vector<UniqueFd> squatters(const QByteArray& prefix, int count) {
    std::vector<UniqueFd> fds;
    for (int i = 1; i <= count; ++i) {
        sockaddr_un a;
        socklen_t length = 0;
        if (!platform::abstractSocketAddress(prefix + QByteArray::number(i), a, length)) break;
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        UniqueFd filler(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // The order matters: connect can only succeed once the listener is bound and listening.
        // With a backlog of 0, Linux still queues one connection on a Unix socket, so a single
        // filler is enough to make it full.
        if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0 || ::listen(listener.get(), 0) != 0 ||
            ::connect(filler.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0)
            break;
        fds.push_back(std::move(listener));
        fds.push_back(std::move(filler));
    }
    return fds;
}

// Reads options as name and value pairs and refuses unknown names.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--program") o.program = value;
        else if (key == "--seconds") o.seconds = value.toInt();
        else if (key == "--flooders") o.flooders = value.toInt();
        else if (key == "--squatters") o.squatters = value.toInt();
        else if (key == "--unload-trials") o.unloadTrials = value.toInt();
        else if (key == "--unload-flooders") o.unloadFlooders = value.toInt();
        else if (key == "--tool") o.tool = value;
        else return false;
    }
    // A name without its value makes argc even and is refused here, because the loop skips it.
    // toInt() gives 0 for text that is no number, so "--seconds abc" fails the check, while the
    // options that allow 0 take such text as 0.
    return !o.program.isEmpty() && o.seconds > 0 && o.flooders > 0 && o.squatters >= 0 && o.unloadTrials >= 0 &&
           o.unloadFlooders > 0 && argc % 2 == 1;
}

// The settings folder `home` with the program's settings: `port`, multiple instances or not.
bool writeSettings(const QString& home, std::uint16_t port, bool multiple) {
    QDir().mkpath(home + QStringLiteral("/config/Orvane"));
    QFile settings(home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    settings.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\nEnableMultipleInstance=%2\n")
                       .arg(port)
                       .arg(multiple ? 1 : 0)
                       .toUtf8());
    return true;
}

// Starts from the bench's own environment and replaces only the folders and the presence names.
// The "-tool" suffix is built again in presenceCosts() to find the tool's address, so both places
// must agree.
QProcessEnvironment environmentOf(const QString& home, const QString& name) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), name);
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), name + QStringLiteral("-tool"));
    return env;
}

// Takes the environment by value to add the platform to its own copy. Waiting for the start also
// means processId() is valid afterwards, which the unload trials need to build the instance
// address.
void startOffscreen(QProcess& p, const QString& program, const QStringList& args, QProcessEnvironment env) {
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForStarted(10000);
}

// Milliseconds from `start` until `done` holds (polled every 5 ms, 30 s at most).
template <typename Done>
double msUntil(const QElapsedTimer& start, const Done& done) {
    // 6000 waits of 5 ms make the 30 s, plus whatever `done` itself takes. Running out of time is
    // not marked: the result is then simply 30000 ms or more.
    for (int waits = 0; waits < 6000 && !done(); ++waits) QThread::msleep(5);
    return static_cast<double>(start.nsecsElapsed()) / 1e6;
}

// Medians of three, milliseconds: a FlowmillV2 start to its readiness answer, a Reruzoziz start to
// its main frame, and each stop caller that finds nothing, under fresh presence names, beside
// nobody's listener with a full backlog at both presence addresses or beside nothing.
struct PresenceCosts {
    double flowmillStart = 0;
    // Stays 0 without --tool, as the median of no samples is 0; main() leaves out the tool's rows
    // in that case.
    double toolStart = 0;
    double stop = 0;
    double unload = 0;
    double toolStop = 0;
};

// Each trial has its own folder and presence name, so nothing from an earlier trial can answer or
// be found. If the setup of a trial fails, all costs come back as 0.
PresenceCosts presenceCosts(const Options& o, bool squatted) {
    std::vector<double> flowmillStart, toolStart, stop, unload, toolStop;
    for (int trial = 0; trial < 3; ++trial) {
        QTemporaryDir dir;
        const QString name = QStringLiteral("fmv2-bench-squat-%1-%2-%3").arg(::getpid()).arg(squatted).arg(trial);
        const QString toolName = name + QStringLiteral("-tool");
        std::optional<fmtest::OtherUserSockets> squatter;
        if (squatted) {
            // The foreign listeners must be in place before the first program starts, and they
            // live to the end of the trial, so both starts and all the callers meet them.
            squatter.emplace(std::vector<QByteArray>{platform::presenceAddress(name).toLocal8Bit(),
                                                     platform::presenceAddress(toolName).toLocal8Bit()},
                             true);
            if (!squatter->listening()) return {};
        }
        const std::uint16_t port = freePort();
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString trace = dir.filePath(QStringLiteral("tool.log"));
        if (!writeSettings(home, port, false)) return {};
        {
            QFile settings(home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
            if (!settings.open(QIODevice::Append)) return {};
            // Appended text lands in the [Settings] section because that is the only one in the
            // file. The trace it turns on is what the tool's start time is read from below.
            settings.write(QStringLiteral("ReruzozizDebugLevel=%1\nReruzozizDebugFileName=%2\n")
                               .arg(TraceLevel::ToFile | TraceLevel::Automation)
                               .arg(trace)
                               .toUtf8());
        }
        const QProcessEnvironment env = environmentOf(home, name);
        {
            QProcess program;
            QElapsedTimer t;
            t.start();
            startOffscreen(program, o.program, {QStringLiteral("-R")}, env);
            // The result is not checked, so a start that gives no answer goes into the samples
            // with the time spent waiting.
            fmtest::readinessAnswers(port, 30000, [](std::int32_t v) { return v == 0; }, &program);
            flowmillStart.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            // Killed here so that the callers further down find no instance to stop or unload.
            program.kill();
            program.waitForFinished(5000);
        }
        if (!o.tool.isEmpty()) {
            QProcess tool;
            QElapsedTimer t;
            t.start();
            startOffscreen(tool, o.tool, {dir.filePath(QStringLiteral("none.scn"))}, env);
            toolStart.push_back(msUntil(t, [&] {
                // Opened anew at each poll, since the file is missing until the tool writes its
                // first trace; until then the condition is just false.
                QFile f(trace);
                return f.open(QIODevice::ReadOnly) && f.readAll().contains("Launch requested");
            }));
            tool.kill();
            tool.waitForFinished(5000);
        }
        stop.push_back(callerMs(o.program, "-STOP", env));
        unload.push_back(callerMs(o.program, "-UNLOAD", env));
        if (!o.tool.isEmpty()) toolStop.push_back(callerMs(o.tool, "-STOP", env));
    }
    // The values fill the struct by position, so this order must follow the order of its fields.
    return {percentile(flowmillStart, 0.5), percentile(toolStart, 0.5), percentile(stop, 0.5), percentile(unload, 0.5),
            percentile(toolStop, 0.5)};
}

// Sorts each trial by two independent facts: the exit code of the caller and whether the boxed
// process really ended.
struct UnloadTrials {
    int ended = 0;        // exit 0, the boxed start ended
    int saidMissed = 0;   // exit 1, the boxed start runs on
    int silentMiss = 0;   // exit 0, the boxed start runs on: a miss reported as success
    // Trials whose setup failed, callers that crashed or timed out, and remaining combinations
    // such as exit 1 although the boxed start ended.
    int other = 0;
    std::vector<double> callerMs;
};

// `trials` times: a holder and a multiple-instance start left at box 248 under one name, the
// latter's instance address flooded by `flooders` threads, then "-UNLOAD".
UnloadTrials unloadUnderFlood(const QString& programPath, int trials, int flooders) {
    UnloadTrials r;
    for (int trial = 0; trial < trials; ++trial) {
        QTemporaryDir dir;
        const QString name = QStringLiteral("fmv2-bench-unload-%1-%2").arg(::getpid()).arg(trial);
        const std::uint16_t port = freePort();
        const QString holderHome = dir.filePath(QStringLiteral("holder"));
        const QString boxedHome = dir.filePath(QStringLiteral("boxed"));
        // Both programs share the presence name but have their own folder and port. Only the
        // second allows multiple instances, which lets it start beside the holder.
        if (!writeSettings(holderHome, port, false) || !writeSettings(boxedHome, freePort(), true)) break;
        QProcess holder;
        QProcess boxed;
        startOffscreen(holder, programPath, {QStringLiteral("-R")}, environmentOf(holderHome, name));
        // The holder must be up before the second start, otherwise that one would find the name
        // free and not be the additional instance this trial is about.
        if (!fmtest::readinessAnswers(port, 30000, [](std::int32_t v) { return v == 0; }, &holder)) {
            ++r.other;
            continue;
        }
        startOffscreen(boxed, programPath, {}, environmentOf(boxedHome, name));
        const QString presence = platform::presenceAddress(name);
        // An instance's address is the prefix followed by its process id, so the flood can be
        // aimed at the boxed start alone.
        const QByteArray address = platform::instanceAddressPrefix(presence) + QByteArray::number(boxed.processId());
        bool listening = false;
        // Up to 300 looks 20 ms apart, about 6 s, until the boxed start is listed among the
        // instances. Flooding or unloading earlier would test a start that is not reachable yet.
        for (int waits = 0; waits < 300 && !listening; ++waits) {
            for (const platform::InstancePeer& p : platform::FindInstances(presence, ::geteuid()).peers)
                listening = listening || p.pid == boxed.processId();
            if (!listening) QThread::msleep(20);
        }
        if (!listening) {
            ++r.other;
        } else {
            // Stays -1 if the caller crashes or does not finish in 60 s, which puts the trial
            // under `other`.
            int code = -1;
            {
                // The inner block bounds the flood: its destructor stops and joins the threads
                // before the outcome is judged.
                Flood flood(address, flooders);
                // Gives the threads time to fill the address before the caller tries it.
                QThread::msleep(200);
                QProcess caller;
                caller.setProcessEnvironment(environmentOf(holderHome, name));
                caller.setStandardOutputFile(QProcess::nullDevice());
                caller.setStandardErrorFile(QProcess::nullDevice());
                QElapsedTimer t;
                t.start();
                caller.start(programPath, {QStringLiteral("-UNLOAD")});
                if (caller.waitForFinished(60000) && caller.exitStatus() == QProcess::NormalExit) code = caller.exitCode();
                r.callerMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
            }
            // Allows the boxed start 2 s to finish after the caller has returned. With exit code 0
            // and the process still alive after that, the trial counts as a silent miss.
            const bool ended = boxed.waitForFinished(2000);
            if (code == 0 && ended) ++r.ended;
            else if (code == 1 && !ended) ++r.saidMissed;
            else if (code == 0 && !ended) ++r.silentMiss;
            else ++r.other;
        }
        for (QProcess* p : {&boxed, &holder}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    return r;
}

}  // namespace

// Exit codes: 0 when the first table was printed, 1 when the program did not get ready or its
// settings could not be written, 2 for wrong arguments.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: fm_instancebench --program PATH [--seconds 3] [--flooders 4] [--squatters 3]"
                             " [--unload-trials 0] [--unload-flooders 32] [--tool PATH]\n");
        return 2;
    }
    QTemporaryDir home;
    const std::uint16_t port = freePort();
    const QString name = QStringLiteral("fmv2-bench-%1").arg(::getpid());
    QDir().mkpath(home.filePath(QStringLiteral("config/Orvane")));
    {
        QFile settings(home.filePath(QStringLiteral("config/Orvane/FlowmillV2.ini")));
        if (!settings.open(QIODevice::WriteOnly)) return 1;
        settings.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=0\nStartingMode=1\n").arg(port).toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), name);
    env.insert(QStringLiteral("RERUZOZIZ_PRESENCE_NAME"), name + QStringLiteral("-tool"));
    QProcessEnvironment shown = env;
    // Only the measured program gets the offscreen platform; the "-STOP" callers run with plain
    // `env`.
    shown.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(shown);
    program.setStandardOutputFile(QProcess::nullDevice());
    // Unlike the callers, this program's error output is passed through, so a failed start can be
    // understood from the console.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(o.program, {QStringLiteral("-R")});
    program.waitForStarted(10000);
    int status = 1;
    const bool ready = fmtest::readinessAnswers(port, 30000, [](std::int32_t v) { return v == 0; }, &program);
    const QByteArray prefix = platform::instanceAddressPrefix(platform::presenceAddress(name));
    const QByteArray address = prefix + QByteArray::number(program.processId());
    if (ready) {
        // Lets work left over from the start settle, so that it does not count towards the quiet
        // phase.
        QThread::msleep(500);
        const Phase quiet = measure("quiet", port, program.processId(), address, o.seconds, 0);
        // The caller sends SIGUSR1; the program stops its (absent) traffic and runs on.
        const double stopQuiet = stopCallerMs(o.program, env);
        const Phase flood = measure("flood", port, program.processId(), address, o.seconds, o.flooders);
        // Another user's, when the bench may switch to one; else listeners of our own, which a
        // caller must report as unreached after trying them for its whole budget.
        const bool otherUser = ::geteuid() == 0;
        std::vector<QByteArray> names;
        for (int i = 1; i <= o.squatters; ++i) names.push_back(prefix + QByteArray::number(i));
        std::optional<fmtest::OtherUserSockets> nobodys;
        std::vector<UniqueFd> held;
        if (otherUser) {
            nobodys.emplace(names, true);
            // Dropping the object when it could not listen makes the report below say 0 listeners
            // instead of the number asked for.
            if (!nobodys->listening()) nobodys.reset();
        } else {
            held = squatters(prefix, o.squatters);
        }
        // Compares with `stopQuiet`: same program and same callers, with the listeners as the
        // difference.
        const double stopSquatted = stopCallerMs(o.program, env);
        std::printf("program: %s\n", o.program.toLocal8Bit().constData());
        std::printf("| phase | calls | median ms | p99 ms | max ms | GUI thread CPU | program CPU | connections/s |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        for (const Phase& p : {quiet, flood})
            std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.0f %% | %.0f %% | %.0f |\n", p.name, p.callMs.size(),
                        percentile(p.callMs, 0.5), percentile(p.callMs, 0.99),
                        p.callMs.empty() ? 0.0 : *std::max_element(p.callMs.begin(), p.callMs.end()), p.guiCpu * 100,
                        p.processCpu * 100, p.connections);
        std::printf("-STOP caller, median of 3: %.0f ms alone, %.0f ms beside %d listeners with full backlogs (%s)\n",
                    stopQuiet, stopSquatted, otherUser ? (nobodys ? o.squatters : 0) : static_cast<int>(held.size() / 2),
                    otherUser ? "nobody's" : "our own user's");
        status = 0;
    } else {
        std::fprintf(stderr, "the program did not answer its readiness query within 30 s (%s)\n",
                     program.state() == QProcess::Running ? "running" : "ended");
    }
    // Must come before the parts below, which start programs of their own and would otherwise
    // share the machine with this one.
    program.kill();
    program.waitForFinished(5000);
    // Sockets of another user can only be made by switching user, which needs root; without it
    // this table is left out.
    if (status == 0 && ::geteuid() == 0) {
        const PresenceCosts alone = presenceCosts(o, false);
        const PresenceCosts squatted = presenceCosts(o, true);
        std::printf("Nobody's listener with a full backlog at both presence addresses, median of 3 (ms):\n");
        std::printf("| | beside nothing | beside it |\n|---|---|---|\n");
        std::printf("| FlowmillV2 start, to its readiness answer | %.0f | %.0f |\n", alone.flowmillStart, squatted.flowmillStart);
        if (!o.tool.isEmpty())
            std::printf("| Reruzoziz start, to its main frame | %.0f | %.0f |\n", alone.toolStart, squatted.toolStart);
        std::printf("| FlowmillV2 -STOP, no instance | %.0f | %.0f |\n", alone.stop, squatted.stop);
        std::printf("| FlowmillV2 -UNLOAD, no instance | %.0f | %.0f |\n", alone.unload, squatted.unload);
        if (!o.tool.isEmpty())
            std::printf("| Reruzoziz -STOP, no instance | %.0f | %.0f |\n", alone.toolStop, squatted.toolStop);
    }
    // Needs no root, but is skipped like the table above if the first part failed.
    if (status == 0 && o.unloadTrials > 0) {
        const UnloadTrials r = unloadUnderFlood(o.program, o.unloadTrials, o.unloadFlooders);
        std::printf("-UNLOAD of a start at box 248 whose address %d threads flood, %d trials:\n", o.unloadFlooders,
                    o.unloadTrials);
        std::printf("| ended (exit 0) | missed, said (exit 1) | missed, exit 0 | other | caller median / p99 / max ms |\n");
        std::printf("|---|---|---|---|---|\n");
        std::printf("| %d | %d | %d | %d | %.0f / %.0f / %.0f |\n", r.ended, r.saidMissed, r.silentMiss, r.other,
                    percentile(r.callerMs, 0.5), percentile(r.callerMs, 0.99),
                    r.callerMs.empty() ? 0.0 : *std::max_element(r.callerMs.begin(), r.callerMs.end()));
    }
    return status;
}
