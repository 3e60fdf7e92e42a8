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
#include <sys/wait.h>

namespace {

// A guide folder with a blank and a quote, a fake viewer that logs its arguments one a line,
// and the system settings naming both.
class HelpServiceTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(m_env.path()));
        m_folder = QString::fromStdString(m_env.file("guide dir'x"));
        QDir().mkpath(m_folder);
        m_log = QString::fromStdString(m_env.file("argv.log"));
        m_viewer = QString::fromStdString(m_env.file("viewer.sh"));
        QFile script(m_viewer);
        script.open(QIODevice::WriteOnly);
        script.write(("#!/bin/sh\necho $$ > '" + m_log.toStdString() + ".pid'\nfor a in \"$@\"; do echo \"$a\" >> '" + m_log.toStdString() +
                      "'; done\necho end >> '" + m_log.toStdString() + "'\nexec sleep 30\n")
                         .c_str());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile guide(QDir(m_folder).filePath(kUserGuideFile));
        guide.open(QIODevice::WriteOnly);
        guide.write("%PDF-1.4\n");
        guide.close();
        m_date = QFileInfo(guide).lastModified().toUTC().toString("yyyyMMdd");
        set("AcroReadInfo", m_date + " guide of this build");
        set("HELP-MENU", 1);
        set("PdfViewer", m_viewer + " --page=%p --index=%i %f");
    }
    void TearDown() override { CloseHelpDocument(); }

    void set(const QString& name, const QVariant& value) {
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        machine.setValue("Help/" + name, value);
    }
    void remove(const QString& name) {
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        machine.remove("Help/" + name);
    }
    // The logged arguments once the viewer wrote them all.
    QStringList loggedArgs() {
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
    const QStringList expected{"--page=1", "--index=0", QDir(m_folder).filePath(kUserGuideFile)};
    EXPECT_EQ(loggedArgs(), expected);
}

TEST_F(HelpServiceTest, ErrorCodes) {
    EXPECT_EQ(request("HELP-NOPAGE"), EHP_INDEX_INVALID);
    set("AcroReadInfo", "19990101");
    EXPECT_EQ(request("HELP-MENU"), EHP_FILE_INVALID);
    remove("AcroReadInfo");
    EXPECT_EQ(request("HELP-MENU"), EHP_REGISTRY_ENTRY_INVALID);
    set("AcroReadInfo", m_date);
    set("PdfViewer", QString::fromStdString(m_env.file("no-such-viewer")) + " %f");
    EXPECT_EQ(request("HELP-MENU"), EHP_ACROREAD_NOTINSTALLED);
    QFile::remove(QDir(m_folder).filePath(kUserGuideFile));
    EXPECT_EQ(request("HELP-MENU"), EHP_FILE_NOT_FOUND);
    EXPECT_TRUE(HelpErrorMessage(EHP_INDEX_INVALID, "HELP-X").contains("HELP-X"));
}

// A code without its own message is named in the general one, never shown as a number.
TEST(HelpErrorTexts, OtherCodesAreNamed) {
    struct Case {
        int code;
        const char* name;
    };
    for (const Case c : {Case{2, "EHP_REGISTRY_KEY_NOT_FOUND"}, Case{42, "UnKnown error"}, Case{-1, "UnKnown error"}}) {
        EXPECT_EQ(HelpErrorMessage(c.code, "HELP-MENU"),
                  QStringLiteral("No error message was found to explain the error '%1'.").arg(QLatin1String(c.name)))
            << c.code;
    }
}

TEST_F(HelpServiceTest, CloseEndsOnlyOurViewer) {
    QProcess other;
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_EQ(request("HELP-MENU"), EHP_NO_ERROR);
    ASSERT_FALSE(loggedArgs().isEmpty());
    QFile pidFile(m_log + ".pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QString pid = QString::fromLatin1(pidFile.readAll()).trimmed();
    EXPECT_EQ(CloseHelpDocument(), EHP_NO_ERROR);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        QFile stat("/proc/" + pid + "/stat");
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
    qputenv("PATH", QByteArray::fromStdString(env.path()));
    auto install = [&](const char* name) {
        QFile f(QString::fromStdString(env.file(name)));
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    };
    EXPECT_TRUE(HelpViewerCommand(QString(), "/x/guide.pdf", 3).isEmpty());
    install("xdg-open");
    EXPECT_EQ(HelpViewerCommand(QString(), "/x/guide.pdf", 3), QStringList({"xdg-open", "/x/guide.pdf"}));
    install("okular");
    EXPECT_EQ(HelpViewerCommand(QString(), "/x/guide.pdf", 3), QStringList({"okular", "-p", "3", "/x/guide.pdf"}));
    qputenv("PATH", oldPath);
}
