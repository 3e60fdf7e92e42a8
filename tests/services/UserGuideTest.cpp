// The user guide as the build renders it (a PDF with one page per help key, in order) and the
// install step that lets help open it at the right page on a fresh machine.
#include "TestPaths.h"
#include "services/UserGuide.h"

#include "TempEnv.h"
#include "services/HelpService.h"
#include "services/VersionCheck.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Every help key the program asks for.
const QStringList kHelpKeys{"HELP-MENU",
                            "HELP-THROUGHPUT",
                            "HELP-EXPORTSTATS-SENDER",
                            "HELP-EXPORTSTATS-RECEIVER",
                            "HELP-FILEDOWNLOADING",
                            "HELP-PARAMCNX-SENDER",
                            "HELP-PARAMCNX-RECEIVER",
                            "HELP-UNITARYPARAM",
                            "HELP-AUTOMATICPARAM",
                            "HELP-EDIT-LAWS-AUTOMATIC-STARTING",
                            "HELP-EDIT-LAWS-UNITARY-VOLUME",
                            "HELP-EDIT-LAWS-AUTOMATIC-VOLUME"};

class UserGuide : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QString::fromStdString(m_env.path()));
        m_folder = QString::fromStdString(m_env.file("program"));
        QDir().mkpath(m_folder);
        m_guide = QDir(m_folder).filePath(kUserGuideFile);
    }
    void TearDown() override { CloseHelpDocument(); }

    std::vector<HelpPageEntry> render() {
        QFile source(QString::fromStdString(fmtest::sourcePath("src/services/UserGuide.html")));
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        return renderUserGuide(QString::fromUtf8(source.readAll()), m_guide);
    }
    QVariant machine(const QString& key) {
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        return s.value(key);
    }

    static unsigned fileMode(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    }

    QString m_folder, m_guide;
};

TEST_F(UserGuide, OneSectionPerHelpKeyEachOnItsOwnPage) {
    const std::vector<HelpPageEntry> pages = render();
    QStringList names;
    int last = 1;  // the title page
    for (const HelpPageEntry& e : pages) {
        names << e.name;
        EXPECT_GT(e.page, last) << qPrintable(e.name);
        last = e.page;
    }
    QStringList sortedNames = names, sortedKeys = kHelpKeys;
    sortedNames.sort();
    sortedKeys.sort();
    EXPECT_EQ(sortedNames, sortedKeys);
    QFile pdf(m_guide);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // As many pages as the last section's page: no section runs over.
    EXPECT_EQ(bytes.count("/Type /Page\n"), last);
}

TEST_F(UserGuide, PageTableRoundTripSkipsBadLines) {
    const QString path = QString::fromStdString(m_env.file("guide.pages"));
    ASSERT_TRUE(writeHelpPageTable(path, {{"HELP-MENU", 2}, {"HELP-THROUGHPUT", 12}}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("junk\n=3\nHELP-X=0\nHELP-Y=abc\n");
    f.close();
    const std::vector<HelpPageEntry> read = readHelpPageTable(path);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, QStringLiteral("HELP-MENU"));
    EXPECT_EQ(read[0].page, 2);
    EXPECT_EQ(read[1].name, QStringLiteral("HELP-THROUGHPUT"));
    EXPECT_EQ(read[1].page, 12);
}

TEST_F(UserGuide, InstallLetsHelpOpenTheGuideAtItsPage) {
    const std::vector<HelpPageEntry> pages = render();
    ASSERT_FALSE(pages.empty());
    // Before the install nothing names the guide's date.
    EXPECT_EQ(GetHelpPage(m_folder, kUserGuideFile, QStringLiteral("HELP-THROUGHPUT")), EHP_REGISTRY_ENTRY_INVALID);
    {
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        s.setValue("Settings/VersionServerAddress", "ftp.example.org");  // an administrator's values
        s.setValue("Settings/VersionServerPassword", "s3cret");
        s.setValue("Help/SupportAddress", "help@example.org");
    }
    ASSERT_EQ(installSystemSettings(m_guide, pages, QStringLiteral("/opt/fm/bin")), QString());
    EXPECT_EQ(machine("Help/AcroReadInfo").toString(),
              QFileInfo(m_guide).lastModified().toUTC().toString(QStringLiteral("yyyyMMdd")));
    for (const HelpPageEntry& e : pages) EXPECT_EQ(machine("Help/" + e.name).toInt(), e.page) << qPrintable(e.name);
    EXPECT_EQ(machine("Settings/VersionServerAddress").toString(), QStringLiteral("ftp.example.org"));
    EXPECT_EQ(machine("Settings/VersionServerPort").toString(), QStringLiteral("21"));
    EXPECT_TRUE(machine("Settings/VersionServerLogin").isValid());
    // The addresses of the help messages: there to be filled, an administrator's kept.
    EXPECT_EQ(machine("Help/SupportAddress").toString(), QStringLiteral("help@example.org"));
    EXPECT_TRUE(machine("Help/WebSite").isValid());
    EXPECT_EQ(machine("Help/WebSite").toString(), QString());
    // The programs' paths: the Automation Tool menu and the tool find them before either started.
    EXPECT_EQ(machine("FMV2Path").toString(), QStringLiteral("/opt/fm/bin/FlowmillV2"));
    EXPECT_EQ(machine("ReruzozizPath").toString(), QStringLiteral("/opt/fm/bin/Reruzoziz"));

    // Every user reads the shared file; the password moved to a file of its owner's only.
    EXPECT_FALSE(machine("Settings/VersionServerPassword").isValid());
    EXPECT_EQ(fileMode(QSettings(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2").fileName()),
              0644u);
    const QString secrets =
        QSettings(QSettings::IniFormat, QSettings::SystemScope, "Orvane", kVersionSecretsProgram).fileName();
    EXPECT_EQ(fileMode(secrets), 0600u);
    EXPECT_EQ(fileMode(QFileInfo(secrets).absolutePath()) & 0755, 0755u);
    EXPECT_EQ(ReadVersionServer().password, "s3cret");
    EXPECT_EQ(ReadVersionServer().address, "ftp.example.org");

    // A second install (a repair) keeps the moved password.
    ASSERT_EQ(installSystemSettings(m_guide, pages), QString());
    EXPECT_EQ(ReadVersionServer().password, "s3cret");
    EXPECT_EQ(fileMode(secrets), 0600u);

    // A viewer that starts and ends at once: help finds its page and starts it.
    {
        QSettings s(QSettings::IniFormat, QSettings::SystemScope, "Orvane", "FlowmillV2");
        s.setValue("Help/PdfViewer", "true --page=%p %f");
    }
    EXPECT_EQ(GetHelpPage(m_folder, kUserGuideFile, QStringLiteral("HELP-THROUGHPUT")), EHP_NO_ERROR);
    EXPECT_EQ(GetHelpPage(m_folder, kUserGuideFile, QStringLiteral("HELP-NOWHERE")), EHP_INDEX_INVALID);
}

TEST_F(UserGuide, InstallWithoutAGuideWritesNothing) {
    EXPECT_FALSE(installSystemSettings(m_guide, {{"HELP-MENU", 2}}).isEmpty());
    EXPECT_FALSE(machine("Help/HELP-MENU").isValid());
}

}  // namespace
