// Help of the running program with a stand-in PDF viewer: the Help menu starts the viewer from
// the "PdfViewer" setting with the guide beside the program and the page the install step's
// table gives for "HELP-MENU"; the program ends that viewer when it closes; a key without a page
// shows message 15 with the key and starts nothing; messages 11, 14 and 15 give the machine-wide
// addresses of the technical support and the web site.
//
// Nothing outside the program reaches the Help menu, so FlowmillV2 runs in this process (its
// start-up, services and main dialog, offscreen); the guide and its page table are the built
// ones, copied beside this test program by the build.
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "flowmill/FlowmillProgram.h"

#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/MainMenus.h"
#include "services/HelpService.h"
#include "services/UserGuide.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool ended(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    return true;
}

QStringList linesOf(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class HelpViewer : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        fmtest::writeProgramSettings(fmtest::freePort());
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("help").c_str(), 1);
        const QString folder = QCoreApplication::applicationDirPath();
        m_guide = QDir(folder).filePath(QString::fromLatin1(kUserGuideFile));
        m_pages = readHelpPageTable(QDir(folder).filePath(QStringLiteral("FlowmillV2Standard_UserGuide.pages")));
        ASSERT_FALSE(m_pages.empty()) << "the built page table is not beside the test program";
        // The install step's table and date, then our viewer.
        ASSERT_EQ(installSystemSettings(m_guide, m_pages), QString());
        // It writes its pid and arguments, then stays up like a viewer.
        const std::string viewer = m_env.file("viewer");
        std::ofstream(viewer) << "#!/bin/sh\n{ echo \"$$\"; printf '%s\\n' \"$@\"; } > '" << m_out << ".tmp'\n"
                              << "mv '" << m_out << ".tmp' '" << m_out << "'\nexec sleep 60\n";
        ::chmod(viewer.c_str(), 0755);
        platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        machine.setValue(QStringLiteral("Help"), QStringLiteral("PdfViewer"),
                         QString::fromStdString(viewer) + QStringLiteral(" --page=%p --index=%i %f"));
        machine.sync();
        InstallHelpService();
        theApp.m_bStopRequested = 0;  // left set by an earlier run in this process
        m_hooks.closeHelpDocument = [] { CloseHelpDocument(); };
    }
    void TearDown() override {
        for (const QString& line : linesOf(m_out).mid(0, 1))
            if (const pid_t pid = static_cast<pid_t>(line.toInt()); pid > 0 && !ended(pid)) ::kill(pid, SIGKILL);
        ::unsetenv("FLOWMILL_PRESENCE_NAME");
    }

    int pageOf(const QString& key) const {
        for (const HelpPageEntry& e : m_pages)
            if (e.name == key) return e.page;
        return 0;
    }

    // Runs the program, chooses Help, and notes every message box (closing it).
    void chooseHelp() {
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_boxes.push_back(box->text());
                box->reject();
            }
        });
        boxes.start(20);
        m_hooks.pagesReady = [this](CFlowmillDlg& dlg) {
            dlg.commandAction(MenuId::kHelp)->trigger();
            // The viewer or a box: the request runs on a later turn of the loop.
            fmtest::spinUntil([this] { return linesOf(m_out).size() >= 4 || !m_boxes.isEmpty(); }, 10000);
            m_started = linesOf(m_out).size() >= 4;
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
        };
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
        });
        guard.start(60000);
        EXPECT_EQ(RunFlowmill(*qApp, {}, m_hooks), 0);
    }

    std::string m_out = m_env.file("viewer-started.txt");
    QString m_guide;
    std::vector<HelpPageEntry> m_pages;
    ProgramHooks m_hooks;
    bool m_started = false;
    QStringList m_boxes;
};

TEST_F(HelpViewer, HelpMenuOpensTheGuideAtItsPageAndTheProgramClosesIt) {
    const int page = pageOf(QStringLiteral("HELP-MENU"));
    ASSERT_GT(page, 0);
    chooseHelp();
    ASSERT_TRUE(m_started) << m_boxes.join(QLatin1Char('\n')).toStdString();
    const QStringList lines = linesOf(m_out);
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("--page=%1").arg(page),
                                         QStringLiteral("--index=%1").arg(page - 1), m_guide}));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(QLatin1Char('\n')).toStdString();
    // The viewer this program started ends with it.
    const pid_t viewer = static_cast<pid_t>(lines.value(0).toInt());
    ASSERT_GT(viewer, 0);
    QElapsedTimer t;
    t.start();
    while (!ended(viewer) && t.elapsed() < 10000) QThread::msleep(20);
    EXPECT_TRUE(ended(viewer));
}

TEST_F(HelpViewer, KeyWithoutPageShowsMessage15AndStartsNothing) {
    {
        platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        machine.remove(QStringLiteral("Help"), QStringLiteral("HELP-MENU"));
        machine.sync();
    }
    chooseHelp();
    EXPECT_FALSE(m_started);
    EXPECT_TRUE(linesOf(m_out).isEmpty());
    EXPECT_EQ(m_boxes, QStringList{HelpErrorMessage(EHP_INDEX_INVALID, QStringLiteral("HELP-MENU"), {})});
}

// Messages 11, 14 and 15 from the Help menu give the technical support's e-mail and the web site
// that the machine-wide settings hold, and leave the parentheses out while they are empty.
struct HelpBoxCase {
    const char* name;
    int code;
    bool addressesSet;
};
void PrintTo(const HelpBoxCase& c, std::ostream* os) { *os << c.name; }
class HelpViewerBox : public HelpViewer, public ::testing::WithParamInterface<HelpBoxCase> {};
TEST_P(HelpViewerBox, NamesTheMachineWideAddresses) {
    const HelpBoxCase& c = GetParam();
    const HelpContacts contacts{QStringLiteral("support@orvane.example"), QStringLiteral("www.orvane.example")};
    {
        platform::SettingsStore machine(QStringLiteral("FlowmillV2"), platform::SettingsStore::Scope::System);
        const QString help = QStringLiteral("Help");
        if (c.addressesSet) {
            machine.setValue(help, QStringLiteral("SupportAddress"), contacts.supportAddress);
            machine.setValue(help, QStringLiteral("WebSite"), contacts.webSite);
        }
        if (c.code == EHP_REGISTRY_ENTRY_INVALID) machine.remove(help, QStringLiteral("AcroReadInfo"));
        if (c.code == EHP_FILE_INVALID) machine.setValue(help, QStringLiteral("AcroReadInfo"), QStringLiteral("19990101"));
        if (c.code == EHP_INDEX_INVALID) machine.remove(help, QStringLiteral("HELP-MENU"));
        machine.sync();
    }
    chooseHelp();
    EXPECT_FALSE(m_started);
    EXPECT_EQ(m_boxes, QStringList{HelpErrorMessage(c.code, QStringLiteral("HELP-MENU"),
                                                    c.addressesSet ? contacts : HelpContacts{})});
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.front().contains(QStringLiteral("(support@orvane.example)")), c.addressesSet);
}
INSTANTIATE_TEST_SUITE_P(Messages, HelpViewerBox,
                         ::testing::Values(HelpBoxCase{"m11_with", EHP_REGISTRY_ENTRY_INVALID, true},
                                           HelpBoxCase{"m11_without", EHP_REGISTRY_ENTRY_INVALID, false},
                                           HelpBoxCase{"m14_with", EHP_FILE_INVALID, true},
                                           HelpBoxCase{"m14_without", EHP_FILE_INVALID, false},
                                           HelpBoxCase{"m15_with", EHP_INDEX_INVALID, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
