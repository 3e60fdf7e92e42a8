// The suite as a user installs it: `cmake --install` to a fresh prefix puts FlowmillV2,
// Reruzoziz and Uplifter side by side in bin/ and the documents under share/, and (as root)
// writes the machine-wide settings every user reads (the demo install of scripts/run.sh does
// not). The installed programs then work for a normal user: Help opens the installed guide at the
// page of the installed table, the version check goes without the password the user may not read,
// Uplifter hands "-FROMAUTOMATION" to pkexec for the FlowmillV2 beside it. The machine-wide
// settings go to a temporary folder (XDG_CONFIG_DIRS); writing them, and switching to uid nobody,
// need root: else the tests skip.
#include "IsolatedNetwork.h"
#include "NobodyFolder.h"
#include "TestPaths.h"
#include "ToolRun.h"
#include "TestPorts.h"

#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "services/UserGuide.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>

namespace {

constexpr uid_t kNobody = 65534;
const QString kSuite = QStringLiteral("share/flowmill-v2");
const QStringList kDocuments{QStringLiteral("AutomationToolInfo.html"), QStringLiteral("FlowmillV2Standard_UserGuide.pdf"),
                             QStringLiteral("FlowmillV2Standard_UserGuide.pages")};

const QFile::Permissions kOpenFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

using fmtest::ToolRun;

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file ") + path.toLocal8Bit() + ")";
}

// A script that writes its arguments, one a line, to `out` (whole, by a rename).
void writeRecorder(const QString& path, const QString& out) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n").arg(out).toUtf8());
    f.close();
    ASSERT_TRUE(QFile::setPermissions(path, kOpenFolder));
}

// The lines `path` holds once it exists (bounded wait); empty when it never appears.
QStringList waitForLines(const QString& path, const QProcess* alive = nullptr) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && !QFile::exists(path) && (!alive || alive->state() == QProcess::Running))
        QThread::msleep(50);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The keyboard of a VNC viewer (RFB, no authentication) on the program's screen: the only
// way in from outside to a window's menus.
class VncKeyboard {
public:
    ~VncKeyboard() {
        if (m_fd >= 0) ::close(m_fd);
    }

    bool connect(std::uint16_t port, const QProcess& program) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && program.state() == QProcess::Running) {
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            timeval limit{5, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return handshake();
            ::close(m_fd);
            m_fd = -1;
            QThread::msleep(100);
        }
        return false;
    }

    // Presses the keys (X keysyms) in order and lets them go in reverse order.
    bool chord(std::initializer_list<std::uint32_t> keys) {
        bool ok = true;
        for (const std::uint32_t k : keys) ok = key(k, true) && ok;
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) ok = key(*it, false) && ok;
        return ok;
    }

private:
    // Version 3.3, which every server speaks: the server names the one security type.
    bool handshake() {
        char version[12];
        std::uint32_t security = 0;
        if (!read(version, sizeof version) || !write("RFB 003.003\n", 12) || !read(&security, 4) ||
            ntohl(security) != 1)
            return false;
        const std::uint8_t shared = 1;
        std::uint8_t init[24];
        if (!write(&shared, 1) || !read(init, sizeof init)) return false;
        std::uint32_t nameLength = 0;
        std::memcpy(&nameLength, init + 20, 4);
        QByteArray name(static_cast<int>(std::min<std::uint32_t>(ntohl(nameLength), 4096)), '\0');
        return read(name.data(), static_cast<std::size_t>(name.size()));
    }

    bool key(std::uint32_t keysym, bool down) {
        std::uint8_t event[8] = {4, static_cast<std::uint8_t>(down), 0, 0};
        const std::uint32_t k = htonl(keysym);
        std::memcpy(event + 4, &k, 4);
        const bool ok = write(event, sizeof event);
        QThread::msleep(50);  // the window handles each key in its own turn
        return ok;
    }

    bool read(void* data, std::size_t size) {
        auto* p = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = ::recv(m_fd, p, size, 0);
            if (n <= 0) return false;
            p += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool write(const void* data, std::size_t size) {
        return ::send(m_fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

    int m_fd = -1;
};

constexpr std::uint32_t kAltKey = 0xffe9;
constexpr std::uint32_t kReturnKey = 0xff0d;

// One install per test process, to a prefix in a folder every user may enter.
class InstalledSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (::geteuid() != 0) return;
        s_dir = std::make_unique<fmtest::NobodyFolder>();
        if (!s_dir->isValid()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DESTDIR"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), system());
        s_install = fmtest::runTool(QStringLiteral(FLOWMILL_CMAKE_COMMAND), {"--install", QString::fromStdString(fmtest::buildDir()), "--prefix", prefix()}, env);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root: writes the machine-wide settings and runs a program as uid nobody";
        if (!s_dir->isValid()) GTEST_SKIP() << s_dir->whyNot().toStdString();
        ASSERT_EQ(s_install.code, 0) << s_install.output.toStdString();
    }

    static QString prefix() { return s_dir->filePath(QStringLiteral("prefix")); }
    static QString system() { return s_dir->filePath(QStringLiteral("system")); }
    static QString systemFile(const char* name) { return system() + QStringLiteral("/Orvane/%1.ini").arg(QLatin1String(name)); }

    static inline std::unique_ptr<fmtest::NobodyFolder> s_dir;
    static inline ToolRun s_install;
};

TEST_F(InstalledSuite, ProgramsInBinDocumentsUnderShareSettingsForEveryUser) {
    EXPECT_EQ(QDir(prefix() + QStringLiteral("/bin")).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"FlowmillV2", "Reruzoziz", "Uplifter"}));
    for (const QString& name : kDocuments) {
        EXPECT_TRUE(QFileInfo(prefix() + QLatin1Char('/') + kSuite + QLatin1Char('/') + name).isFile()) << name.toStdString();
        EXPECT_FALSE(QFile::exists(prefix() + QStringLiteral("/bin/") + name)) << name.toStdString();
    }
    // The administrator's repair tool is installed, out of every user's PATH.
    EXPECT_TRUE(QFileInfo(prefix() + QStringLiteral("/libexec/flowmill-v2/flowmill-guide")).isExecutable());

    struct stat st {};
    ASSERT_EQ(::stat(systemFile("FlowmillV2").toLocal8Bit().constData(), &st), 0) << s_install.output.toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(systemFile("FlowmillV2Secrets").toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QSettings machine(systemFile("FlowmillV2"), QSettings::IniFormat);
    EXPECT_EQ(machine.value("ReruzozizPath").toString(), prefix() + QStringLiteral("/bin/Reruzoziz"));
    EXPECT_EQ(machine.value("FMV2Path").toString(), prefix() + QStringLiteral("/bin/FlowmillV2"));
    EXPECT_FALSE(machine.contains("Settings/VersionServerPassword"));
    const std::vector<HelpPageEntry> pages =
        readHelpPageTable(prefix() + QLatin1Char('/') + kSuite + QStringLiteral("/FlowmillV2Standard_UserGuide.pages"));
    ASSERT_FALSE(pages.empty());
    for (const HelpPageEntry& e : pages) EXPECT_EQ(machine.value("Help/" + e.name).toInt(), e.page) << e.name.toStdString();
}

TEST_F(InstalledSuite, UplifterHandsFromAutomationToPkexecForTheFlowmillBesideIt) {
    QTemporaryDir stand;
    ASSERT_TRUE(stand.isValid());
    const QString out = stand.filePath(QStringLiteral("pkexec.txt"));
    writeRecorder(stand.filePath(QStringLiteral("pkexec")), out);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), stand.path() + QStringLiteral(":/usr/bin:/bin"));
    const ToolRun r = fmtest::runTool(prefix() + QStringLiteral("/bin/Uplifter"), {QStringLiteral("-FROMAUTOMATION")}, env);
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    const QStringList args = waitForLines(out);
    ASSERT_GE(args.size(), 2) << r.output.toStdString();
    EXPECT_EQ(args[args.size() - 2], prefix() + QStringLiteral("/bin/FlowmillV2"));
    EXPECT_EQ(args.back(), QStringLiteral("-FROMAUTOMATION"));
}

// The demo install of scripts/run.sh (FLOWMILL_DEMO_INSTALL=1), even as root: the programs and
// documents are in place, the machine-wide settings are left as they were, present or not.
TEST(DemoInstall, LeavesTheMachineWideSettingsAsTheyWere) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root's install may write the machine-wide settings";
    const QByteArray administrators = "[General]\nFMV2Path=/usr/local/bin/FlowmillV2\nReruzozizPath=/usr/local/bin/Reruzoziz\n";
    for (const bool present : {false, true}) {
        QTemporaryDir dir;
        QFile::setPermissions(dir.path(), kOpenFolder);
        const QString settings = dir.filePath(QStringLiteral("system/Orvane/FlowmillV2.ini"));
        if (present) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("system/Orvane"))));
            QFile f(settings);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(administrators);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DESTDIR"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("system")));
        env.insert(QStringLiteral("FLOWMILL_DEMO_INSTALL"), QStringLiteral("1"));
        const QString prefix = dir.filePath(QStringLiteral("prefix"));
        const ToolRun r = fmtest::runTool(QStringLiteral(FLOWMILL_CMAKE_COMMAND),
                                          {"--install", QString::fromStdString(fmtest::buildDir()), "--prefix", prefix}, env);
        ASSERT_EQ(r.code, 0) << r.output.toStdString();
        EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/FlowmillV2")).isExecutable());
        EXPECT_TRUE(QFileInfo(prefix + QLatin1Char('/') + kSuite + QStringLiteral("/FlowmillV2Standard_UserGuide.pdf")).isFile());
        EXPECT_EQ(QFile::exists(settings), present) << r.output.toStdString();
        if (present) {
            EXPECT_EQ(fileText(settings), administrators);
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("system/Orvane/FlowmillV2Secrets.ini"))));
        EXPECT_TRUE(r.output.contains(QStringLiteral("Demo install: the machine-wide settings are left as they are")))
            << r.output.toStdString();
    }
}

// uid nobody runs the installed FlowmillV2 in a network namespace of this test (its screen is a
// VNC server there), with a stand-in PDF viewer first on its PATH.
class NormalUser : public InstalledSuite {
protected:
    void SetUp() override {
        InstalledSuite::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs root: a network namespace of its own";
        if (!m_dir.isValid()) GTEST_SKIP() << m_dir.whyNot().toStdString();
        m_home = m_dir.filePath(QStringLiteral("home"));
        for (const char* sub : {"", "/config/Orvane", "/data", "/cache", "/runtime", "/viewer"})
            ASSERT_TRUE(QDir().mkpath(m_home + QLatin1String(sub)));
        writeRecorder(m_home + QStringLiteral("/viewer/evince"), m_home + QStringLiteral("/viewer.txt"));
        m_trace = m_home + QStringLiteral("/trace.log");
        m_port = fmtest::freePort();
        QFile settings(m_home + QStringLiteral("/config/Orvane/FlowmillV2.ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Settings]\nRPCPort=%1\nCheckNewVersion=1\nStartingMode=1\nDebugLevel=%2\n"
                                      "DebugFileName=%3\n")
                           .arg(m_port)
                           .arg(TraceLevel::ToFile | TraceLevel::General)
                           .arg(m_trace)
                           .toUtf8());
        settings.close();
        ASSERT_EQ(fmtest::runTool(QStringLiteral("chown"), {"-R", QString::number(kNobody), m_home},
                      QProcessEnvironment::systemEnvironment())
                      .code,
                  0);
        QFile::setPermissions(m_home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void startAsNobody(std::uint16_t vncPort) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), m_home + QStringLiteral("/viewer:/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), system());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1024x768:port=%1").arg(vncPort));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"), QStringLiteral("fmv2-test-install-%1").arg(::getpid()));
        // A sanitizer build's options reach the program as they reach every other test process.
        const QProcessEnvironment outer = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (outer.contains(QLatin1String(name))) env.insert(QLatin1String(name), outer.value(QLatin1String(name)));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_home);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        });
#if defined(__SANITIZE_ADDRESS__)
        // A program with file capabilities cannot read its own environment as nobody, so the
        // sanitizer would miss its options (detect_leaks=0 for Qt's plug-ins); Help needs no rights.
        QProcess::execute(QStringLiteral("setcap"), {QStringLiteral("-r"), prefix() + QStringLiteral("/bin/FlowmillV2")});
#endif
        m_process.start(prefix() + QStringLiteral("/bin/FlowmillV2"), {});
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    // The window is up once the readiness query answers something but "not ready yet" (bounded).
    bool windowUp() {
        AutomationClient client(FlowmillTrace(), m_port);
        client.BindRPC(1);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && m_process.state() == QProcess::Running) {
            const RpcCallResult r = client.IsFMV2ReadyToExecuteScenario();
            if (r.ok() && r.value != 3) return true;
            QThread::msleep(100);
        }
        return false;
    }

    int closeForSessionEnd() {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    fmtest::NobodyFolder m_dir;
    QString m_home;
    QString m_trace;
    std::uint16_t m_port = 0;
    QProcess m_process;
};

TEST_F(NormalUser, HelpOpensTheInstalledGuideAtThePageOfTheInstalledTable) {
    // An administrator named a version server: its password is not for this user. The file keeps
    // the mode the install gave it.
    const QFile::Permissions mode = QFile::permissions(systemFile("FlowmillV2"));
    {
        QSettings machine(systemFile("FlowmillV2"), QSettings::IniFormat);
        machine.setValue("Settings/VersionServerAddress", "127.0.0.1");
        machine.setValue("Settings/VersionServerPort", QString::number(fmtest::freePort()));
    }
    ASSERT_TRUE(QFile::setPermissions(systemFile("FlowmillV2"), mode));
    const std::uint16_t vnc = fmtest::freePort();
    startAsNobody(vnc);
    const bool up = windowUp();
    if (m_process.state() == QProcess::NotRunning && m_process.exitCode() == 126)
        GTEST_SKIP() << "cannot switch to uid nobody here";
    ASSERT_TRUE(up) << fileText(m_trace).toStdString();

    // Help > Help, from the keyboard: Alt+H opens the menu on its first entry.
    VncKeyboard keyboard;
    ASSERT_TRUE(keyboard.connect(vnc, m_process));
    ASSERT_TRUE(keyboard.chord({kAltKey, 'h'}));
    ASSERT_TRUE(keyboard.chord({kReturnKey}));

    const QString docs = prefix() + QLatin1Char('/') + kSuite;
    int page = 0;
    for (const HelpPageEntry& e : readHelpPageTable(docs + QStringLiteral("/FlowmillV2Standard_UserGuide.pages")))
        if (e.name == QStringLiteral("HELP-MENU")) page = e.page;
    ASSERT_GT(page, 0);
    EXPECT_EQ(waitForLines(m_home + QStringLiteral("/viewer.txt"), &m_process),
              (QStringList{QStringLiteral("--page-index=%1").arg(page), docs + QStringLiteral("/FlowmillV2Standard_UserGuide.pdf")}))
        << fileText(m_trace).toStdString();
    EXPECT_EQ(closeForSessionEnd(), 0);
    EXPECT_TRUE(fileText(m_trace).contains("Version check without the server's password")) << fileText(m_trace).toStdString();
}

}  // namespace
