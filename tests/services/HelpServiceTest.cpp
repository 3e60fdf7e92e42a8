/*
 * Tests the lookup that opens the user guide at the page of a help key, its error codes and
 * message texts, and the choice and closing of the viewer. The fixture redirects the system-wide
 * settings into a temporary folder and names a shell script there as the viewer. A request goes
 * through GetHelpPage, which starts the script, and the script's log shows the arguments that
 * arrived. The message texts and the default viewer are tested without the fixture, by comparing
 * returned values.
 */
#include "TempEnv.h"
#include "services/HelpService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <sys/wait.h>

namespace {

// A guide folder with a blank and a quote, a fake viewer that logs its arguments one a line,
// and the system settings naming both.
class HelpServiceTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // Has to come before the first set(): from here on system-scope settings land in the
        // temporary folder and not in those of the real machine.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(m_env.path()));
        m_folder = QString::fromStdString(m_env.file("guide dir'x"));
        QDir().mkpath(m_folder);
        m_log = QString::fromStdString(m_env.file("argv.log"));
        m_viewer = QString::fromStdString(m_env.file("viewer.sh"));
        QFile script(m_viewer);
        script.open(QIODevice::WriteOnly);
        // The process id is written first and "end" last, so a log holding "end" means that both
        // files are complete. exec keeps the process id, so the .pid file still names the process
        // once it has become sleep.
        script.write(("#!/bin/sh\necho $$ > '" + m_log.toStdString() + ".pid'\nfor a in \"$@\"; do echo \"$a\" >> '" + m_log.toStdString() +
                      "'; done\necho end >> '" + m_log.toStdString() + "'\nexec sleep 30\n")
                         .c_str());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile guide(QDir(m_folder).filePath(kUserGuideFile));
        guide.open(QIODevice::WriteOnly);
        guide.write("%PDF-1.4\n");
        guide.close();
        // Read after the close, when the modification time is final, and in UTC so that the time
        // zone doesn't shift the day. SetUp stores it with text behind the date, ErrorCodes stores
        // the bare date, and both have to be accepted.
        m_date = QFileInfo(guide).lastModified().toUTC().toString("yyyyMMdd");
        set("AcroReadInfo", m_date + " guide of this build");
        set("HELP-MENU", 1);
        set("PdfViewer", m_viewer + " --page=%p --index=%i %f");
    }
    // Ends a viewer the test left running, which would otherwise sleep on for up to 30 s.
    void TearDown() override { CloseHelpDocument(); }

    void set(const QString& name, const QVariant& value) {
        // The object lives for this call only; its destructor writes the change out, so the code
        // under test finds it in the file.
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        machine.setValue("Help/" + name, value);
    }
    void remove(const QString& name) {
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        machine.remove("Help/" + name);
    }
    // The logged arguments once the viewer wrote them all.
    QStringList loggedArgs() {
        // Polls for up to 5 s (200 times 25 ms), as the viewer runs in a process of its own. On a
        // time-out the list is empty, which no successful start gives.
        for (int i = 0; i < 200; ++i) {
            QFile log(m_log);
            if (log.open(QIODevice::ReadOnly)) {
                const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
                if (lines.contains("end")) return lines.mid(0, lines.indexOf("end"));
            }
            QThread::msleep(25);
        }
        return {};
    }
    int request(const char* key) { return GetHelpPage(m_folder, kUserGuideFile, key); }

    QString m_folder, m_log, m_viewer, m_date;
};

}  // namespace

TEST_F(HelpServiceTest, OpensTheGuideAtThePage) {
    ASSERT_EQ(request("HELP-MENU"), EHP_NO_ERROR);
    // SetUp stores page 1 for HELP-MENU: %p gives the page itself and %i counts from zero, hence
    // 0. The path must arrive as one argument in spite of its blank and quote.
    const QStringList expected{"--page=1", "--index=0", QDir(m_folder).filePath(kUserGuideFile)};
    EXPECT_EQ(loggedArgs(), expected);
}

// The steps build on each other: each one changes the settings or files left by the step before,
// so their order matters.
TEST_F(HelpServiceTest, ErrorCodes) {
    // The date is still right here, so only the key without a page can cause the error.
    EXPECT_EQ(request("HELP-NOPAGE"), EHP_INDEX_INVALID);
    set("AcroReadInfo", "19990101");
    EXPECT_EQ(request("HELP-MENU"), EHP_FILE_INVALID);
    remove("AcroReadInfo");
    // A missing date entry has a code of its own, apart from the one for a date that differs.
    EXPECT_EQ(request("HELP-MENU"), EHP_REGISTRY_ENTRY_INVALID);
    set("AcroReadInfo", m_date);
    set("PdfViewer", QString::fromStdString(m_env.file("no-such-viewer")) + " %f");
    // The date is valid again, so the request gets as far as the viewer, which doesn't exist.
    EXPECT_EQ(request("HELP-MENU"), EHP_ACROREAD_NOTINSTALLED);
    QFile::remove(QDir(m_folder).filePath(kUserGuideFile));
    // The viewer is still missing too, so this also shows that a missing guide is reported ahead
    // of it.
    EXPECT_EQ(request("HELP-MENU"), EHP_FILE_NOT_FOUND);
    EXPECT_TRUE(HelpErrorMessage(EHP_INDEX_INVALID, "HELP-X", {}).contains("HELP-X"));
}

// The messages that name the maker's addresses, with and without them: an empty address leaves
// its parenthesis out. A code without its own message is named in the general one, never shown
// as a number.
struct HelpTextCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the table.
    const char* name;
    int code;
    const char* support;
    const char* webSite;
    const char* want;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of HelpTextCase. It
// makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const HelpTextCase& c, std::ostream* os) { *os << c.name; }
class HelpErrorTexts : public ::testing::TestWithParam<HelpTextCase> {};
TEST_P(HelpErrorTexts, GiveTheAddressesThatAreKnown) {
    const HelpTextCase& c = GetParam();
    EXPECT_EQ(HelpErrorMessage(c.code, "HELP-X", {QString::fromLatin1(c.support), QString::fromLatin1(c.webSite)}),
              QString::fromLatin1(c.want));
}
// The expected texts below spell both addresses out, so a change here has to be made there as
// well.
constexpr const char* kMail = "support@orvane.example";
constexpr const char* kWeb = "www.orvane.example";
// The last three cases cover the general message: 42 and -1 have no name and read as 'UnKnown
// error', while 2 has a name but no text of its own.
INSTANTIATE_TEST_SUITE_P(
    Messages, HelpErrorTexts,
    ::testing::Values(
        HelpTextCase{"m11_with", EHP_REGISTRY_ENTRY_INVALID, kMail, kWeb,
                     "Flowmill V2's help isn't available. The registry doesn't contain the required parameters.\n"
                     "Please contact the technical support for more details (support@orvane.example)"},
        HelpTextCase{"m11_without", EHP_REGISTRY_ENTRY_INVALID, "", "",
                     "Flowmill V2's help isn't available. The registry doesn't contain the required parameters.\n"
                     "Please contact the technical support for more details"},
        HelpTextCase{"m14_with", EHP_FILE_INVALID, kMail, kWeb,
                     "Flowmill V2's help file date is not in conformance with the registry content.\n"
                     "You can find the help file on the Orvane web site (www.orvane.example) or on the Flowmill V2's "
                     "CDRom.\nPlease contact the technical support (support@orvane.example) for more details."},
        HelpTextCase{"m14_without", EHP_FILE_INVALID, "", "",
                     "Flowmill V2's help file date is not in conformance with the registry content.\n"
                     "You can find the help file on the Orvane web site or on the Flowmill V2's CDRom.\n"
                     "Please contact the technical support for more details."},
        HelpTextCase{"m14_web_site_only", EHP_FILE_INVALID, "", kWeb,
                     "Flowmill V2's help file date is not in conformance with the registry content.\n"
                     "You can find the help file on the Orvane web site (www.orvane.example) or on the Flowmill V2's "
                     "CDRom.\nPlease contact the technical support for more details."},
        HelpTextCase{"m15_with", EHP_INDEX_INVALID, kMail, kWeb,
                     "Flowmill V2's help can't be displayed due to an invalid registry content.\n"
                     "Please contact the technical support (support@orvane.example) for more details\n"
                     "with the registry key name: HELP-X."},
        HelpTextCase{"m15_without", EHP_INDEX_INVALID, "", kWeb,
                     "Flowmill V2's help can't be displayed due to an invalid registry content.\n"
                     "Please contact the technical support for more details\nwith the registry key name: HELP-X."},
        HelpTextCase{"m18_with", 42, kMail, kWeb,
                     "No error message was found to explain the error 'UnKnown error'.\n"
                     "Please send this message by e-mail to the Orvane technical support (support@orvane.example)."},
        HelpTextCase{"m18_without", -1, "", "",
                     "No error message was found to explain the error 'UnKnown error'.\n"
                     "Please send this message by e-mail to the Orvane technical support."},
        HelpTextCase{"m18_unused_code_is_named", 2, "", "",
                     "No error message was found to explain the error 'EHP_REGISTRY_KEY_NOT_FOUND'.\n"
                     "Please send this message by e-mail to the Orvane technical support."}),
    [](const auto& info) { return std::string(info.param.name); });

// The addresses come from the machine-wide settings; absent ones read as empty.
TEST_F(HelpServiceTest, ContactsAreTheMachineWideValues) {
    EXPECT_TRUE(ReadHelpContacts().supportAddress.isEmpty());
    EXPECT_TRUE(ReadHelpContacts().webSite.isEmpty());
    set("supportaddress", kMail);  // found without regard to case, as the registry did
    set("WebSite", kWeb);
    // The same calls returned empty strings before, so the values must be read anew on each call
    // and not kept from the first.
    EXPECT_EQ(ReadHelpContacts().supportAddress, QLatin1String(kMail));
    EXPECT_EQ(ReadHelpContacts().webSite, QLatin1String(kWeb));
}

TEST_F(HelpServiceTest, CloseEndsOnlyOurViewer) {
    QProcess other;
    // The viewer script turns into the same command, sleep 30, so closing by program name would
    // end this process as well.
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_EQ(request("HELP-MENU"), EHP_NO_ERROR);
    // Waiting for the full log ensures that the .pid file, written before it, can be read.
    ASSERT_FALSE(loggedArgs().isEmpty());
    QFile pidFile(m_log + ".pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromLatin1(pidFile.readAll()).trimmed();
    EXPECT_EQ(CloseHelpDocument(), EHP_NO_ERROR);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        QFile stat("/proc/" + pid + "/stat");
        // The viewer has ended when its /proc entry is gone or its state is Z, as in "4711 (sleep)
        // Z 1": a process that has exited but that its parent hasn't collected yet.
        ended = !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
        if (!ended) QThread::msleep(25);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

TEST(HelpViewer, DefaultIsTheFirstKnownViewerElseXdgOpenWithoutPage) {
    fmtest::TempEnv env;
    const QByteArray oldPath = qgetenv("PATH");
    // With only the temporary folder in PATH, viewers installed on the real machine can't affect
    // the result. The old value is put back at the end for later tests in this process.
    qputenv("PATH", QByteArray::fromStdString(env.path()));
    auto install = [&](const char* name) {
        QFile f(QString::fromStdString(env.file(name)));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        // The execute permission is what makes the file count as a program in a PATH search.
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    };
    EXPECT_TRUE(HelpViewerCommand(QString(), "/x/guide.pdf", 3).isEmpty());
    install("xdg-open");
    EXPECT_EQ(HelpViewerCommand(QString(), "/x/guide.pdf", 3), QStringList({"xdg-open", "/x/guide.pdf"}));
    install("okular");
    // xdg-open is still installed, so this shows that a known viewer goes first and is given the
    // page.
    EXPECT_EQ(HelpViewerCommand(QString(), "/x/guide.pdf", 3), QStringList({"okular", "-p", "3", "/x/guide.pdf"}));
    qputenv("PATH", oldPath);
}
