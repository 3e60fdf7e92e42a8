// The new-version check of FlowmillV2 as built, against a stand-in FTP server on 127.0.0.1: a
// newer version announced brings the notice with its link before the main window; the same
// version starts the program without one; a server that refuses, stays silent or is not there
// is traced and the program starts all the same. In the program's own start-up (in this
// process, where the notice can be answered): the notice shows the link, and "Don't check new
// version anymore" with OK stores CheckNewVersion 0 and the start-up goes on.
#include "TestPaths.h"
#include "FlowmillEnv.h"
#include "FtpStub.h"
#include "ReadinessWait.h"

#include "EventLoopWait.h"
#include "automation/AutomationClient.h"
#include "common/Trace.h"
#include "controls/XHTMLStatic.h"
#include "core/FlowmillApp.h"
#include "core/Settings.h"
#include "GuardedRun.h"
#include "flowmill/FlowmillProgram.h"
#include "mainwindow/FlowmillDlg.h"
#include "services/NewVersionUI.h"
#include "services/VersionCheck.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The first literal ends just inside the opening quote of the version value and the second begins
// with its closing quote, so versionsFile("99.0.0") gives "version":"99.0.0" followed by the link.
// The text goes in unescaped, so a version holding a quote or a backslash would break the JSON.
std::string versionsFile(const std::string& version) {
    return R"({"software":[{"Flowmill":{"Voridazo":{"version":")" + version +
           R"(","link":"https://example.com/flowmill-new"}}}]})";
}

struct Case {
    const char* name;
    fttest::FtpScript script;
    bool serverThere;             // false: nobody listens on the port
    bool notice;                  // the notice is up (and holds the start-up)
    // Each entry need only occur somewhere in the trace; neither the order nor the number of times
    // is checked.
    std::vector<std::string> traced;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// without it the parameter would show as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// "Same" announces FLOWMILL_TEST_PRODUCT_VERSION instead of a fixed number, so the case follows
// the product's version when that is raised. "NoServer" keeps an empty script because no stub is
// built for it.
std::vector<Case> cases() {
    fttest::FtpScript newer;
    newer.pieces = {versionsFile("99.0.0")};
    fttest::FtpScript same;
    same.pieces = {versionsFile(FLOWMILL_TEST_PRODUCT_VERSION)};
    fttest::FtpScript refusing;
    refusing.greeting = "421 Service not available";
    fttest::FtpScript silent;
    silent.silent = true;
    return {
        {"Newer", newer, true, true,
         {"JSon: got link 'https://example.com/flowmill-new'", "New version 99.0.0. found", "CNewVersionUI: LINK updated",
          "CNewVersionUI: values set"}},
        {"Same", same, true, false, {"json: stormlet up-to-date"}},
        {"Refusing", refusing, true, false, {"FTP Getting Json 421 Service not available"}},
        {"Silent", silent, true, false, {"FTP Getting Json Error reading line"}},
        {"NoServer", {}, false, false, {"FTP Getting Json Error connecting to host"}},
    };
}

// The program gets no arguments: settings and environment carry everything to it. SetUp and
// writeServer therefore have to run before start(), and the results come back through the trace
// file and the readiness port.
class VersionCheckRun : public fmtest::TempEnvTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        // The same port number goes into the program's settings and is kept for ready(), which
        // asks on it later.
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 1);
        user.setValue(QStringLiteral("Settings"), QStringLiteral("DebugFileName"), QString::fromStdString(m_trace));
        // The test learns what the program did from this file, so tracing must be on and sent to
        // it; otherwise every wait in traced() would run to its limit and fail.
        user.setValue(QStringLiteral("Settings"), QStringLiteral("DebugLevel"),
                      TraceLevel::ToFile | TraceLevel::General | TraceLevel::Automation);
        user.sync();
    }
    // A program held by its notice, or one running with its main window up, does not end by
    // itself. It is killed here unless the test body has already done so.
    void TearDown() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    // The server's data goes to the system scope, while SetUp writes to the user's. The login and
    // password come back as "USER tester" and "PASS secret" in the commands the stub records,
    // which shows that both stores were read.
    void writeServer(std::uint16_t port) {
        platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        const QString section = QStringLiteral("Settings");
        machine.setValue(section, QStringLiteral("VersionServerAddress"), QStringLiteral("127.0.0.1"));
        machine.setValue(section, QStringLiteral("VersionServerPort"), QString::number(port));
        machine.setValue(section, QStringLiteral("VersionServerLogin"), QStringLiteral("tester"));
        machine.sync();
        // The password lies apart, in the file only its owner reads.
        platform::SettingsStore secrets(QString::fromLatin1(kVersionSecretsProgram),
                                        platform::SettingsStore::Scope::System);
        secrets.setValue(section, QStringLiteral("VersionServerPassword"), QStringLiteral("secret"));
        secrets.sync();
    }

    void start() {
        // This copies the test process's current environment, so variables set in it before the
        // start reach the program too. The offscreen platform lets it run without a display, and
        // its own presence name keeps it apart from other instances.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FLOWMILL_PRESENCE_NAME"),
                   QString::fromStdString(fmtest::ownPresenceName("version-check")));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.start(QString::fromStdString(fmtest::flowmillProgram()), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }

    // The whole file is read anew on every call. A file that cannot be opened, as before the
    // program has created it, gives an empty string, so traced() simply goes on polling.
    std::string trace() const {
        QFile f(QString::fromStdString(m_trace));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }

    // The program answers the readiness query with 0 (its main window is up); bounded.
    bool ready(int limitMs) {
        return fmtest::readinessAnswers(m_rpcPort, limitMs, [](std::int32_t value) { return value == 0; }, &m_program);
    }

    // The text is looked for before the time is, so a line already written counts whatever the
    // limit.
    bool traced(const std::string& text, int limitMs) const {
        QElapsedTimer t;
        t.start();
        while (trace().find(text) == std::string::npos) {
            if (t.elapsed() > limitMs) return false;
            QThread::msleep(50);
        }
        return true;
    }

    std::uint16_t m_rpcPort = 0;
    // m_env belongs to the base class and is built first, so the path is ready when SetUp stores
    // it in the settings.
    std::string m_trace = m_env.file("flowmill-trace.txt");
    QProcess m_program;
};

TEST_P(VersionCheckRun, StartUp) {
    const Case& c = GetParam();
    std::unique_ptr<fttest::FtpStub> server;
    if (c.serverThere) server = std::make_unique<fttest::FtpStub>(c.script);
    // Without a stub the program is sent to a port just found free, where the connection fails:
    // that is the "NoServer" case.
    writeServer(server ? server->port() : fmtest::freePort());
    start();

    if (c.notice) {
        // The notice is modal and comes before the main window: the start-up waits on it.
        EXPECT_TRUE(traced("CNewVersionUI: values set", 30000)) << trace();
    } else {
        // Any failure is only traced: the silent server costs the reply time-out, then the
        // program starts.
        EXPECT_TRUE(ready(45000)) << trace();
    }
    // One snapshot serves all the checks below. The wait above makes that enough: "values set" is
    // the last line expected of the notice, and a program that is ready has its version check
    // behind it.
    const std::string text = trace();
    EXPECT_NE(text.find("Checking New version"), std::string::npos);
    for (const std::string& line : c.traced) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    if (!c.notice) {
        // This absence means something only because ready() came first: a notice would have
        // appeared before the main window.
        EXPECT_EQ(text.find("CNewVersionUI"), std::string::npos) << text;
    }
    // Only "Newer" and "Same" get as far as fetching the file. rfind with position 0 is a prefix
    // test, so it leaves out the greeting "421 Service not available" but would not react to a 421
    // further on.
    if (server && !c.script.silent && c.script.greeting.rfind("421", 0) != 0) {
        m_program.kill();
        m_program.waitForFinished(5000);
        // The list must match exactly: a second check, another login or any further command would
        // fail it. The program has been ended first, so it can send nothing more.
        EXPECT_EQ(server->commands(),
                  (std::vector<std::string>{"USER tester", "PASS secret", "PASV", "RETR versions.json"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Server, VersionCheckRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class VersionNotice : public fmtest::TempEnvTest {};

// The start-up runs in this thread and blocks in the modal notice, so the answer has to come from
// a timer that fires inside the notice's own event loop.
TEST_F(VersionNotice, DontCheckAnymoreIsStoredAndTheStartGoesOn) {
    fttest::FtpScript newer;
    newer.pieces = {versionsFile("99.0.0")};
    fttest::FtpStub server(newer);
    fmtest::writeProgramSettings(fmtest::freePort());
    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 1);
        user.sync();
        platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        machine.setValue(QStringLiteral("Settings"), QStringLiteral("VersionServerAddress"), QStringLiteral("127.0.0.1"));
        machine.setValue(QStringLiteral("Settings"), QStringLiteral("VersionServerPort"), QString::number(server.port()));
        machine.sync();
    }
    ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("version-notice").c_str(), 1);
    theApp.m_bStopRequested = 0;  // left set by an earlier run in this process

    std::vector<std::string> notices;
    std::string link;
    QTimer answer;
    // Ticks before the notice is up find no such modal widget and return. Each answered notice
    // adds one title, so the comparison with a single title below also proves that it came only
    // once.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* notice = qobject_cast<CNewVersionUI*>(QApplication::activeModalWidget());
        if (notice == nullptr || !notice->isVisible()) return;
        notices.push_back(notice->windowTitle().toStdString());
        link = notice->linkLabel()->windowText().toStdString();
        // The box is ticked before the click, since OK ends the dialog and its state is taken as
        // it stands then.
        notice->checkBox()->setChecked(true);
        controls::findCtrl<QPushButton>(notice, controls::kIdOk)->click();
    });
    answer.start(20);
    bool started = false;
    ProgramHooks hooks;
    hooks.checkForNewVersion = [](const std::string& version) { CheckForNewVersion(version); };
    hooks.pagesReady = [&](CFlowmillDlg& dlg) {
        started = true;
        // The close is put off until the event loop runs again, so the window is not closed from
        // within the hook. With dlg as context object the call is dropped if the window goes
        // first.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(fmtest::runFlowmillGuarded(hooks, 40000), 0);
    ::unsetenv("FLOWMILL_PRESENCE_NAME");

    EXPECT_EQ(notices, std::vector<std::string>{"Stormlet - New Version available"});
    EXPECT_NE(link.find("href=\"https://example.com/flowmill-new\""), std::string::npos) << link;
    EXPECT_TRUE(started);
    EXPECT_EQ(g_bCheckNewVersion, 0);
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    // Falling back to -1 tells a missing key from a stored 0, so the test fails if the choice
    // reached only g_bCheckNewVersion and not the settings.
    EXPECT_EQ(user.integer(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion")).value_or(-1), 0);
}

}  // namespace
