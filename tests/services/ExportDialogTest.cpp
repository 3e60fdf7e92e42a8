// The statistics export dialog on real files in a temporary folder: what enables OK, how a file
// is judged, what OK stores, the side's texts and the pages' hook.
#include "services/CExportSenderStats.h"
#include "services/SettingsDialogs.h"

#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "engine/export/ExportFile.h"
#include "pages/PageHooks.h"
#include "widgets/ControlId.h"

#include "TempEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using controls::findCtrl;

// Clears the whole array first, so no tail of a longer old name remains and blocks can be compared
// byte for byte. At most size minus one bytes are copied, which leaves a terminating zero.
void setFile(ExportSettings& s, const std::string& path) {
    std::memset(s.fileName, 0, sizeof s.fileName);
    std::strncpy(s.fileName, path.c_str(), sizeof s.fileName - 1);
}

// A file of `bytes` bytes (sparse).
void makeFile(const std::string& path, off_t bytes) {
    // Existing content is dropped, then the length is set without writing data, so files of 10 MB
    // and more cost almost nothing. A failed assertion leaves only this helper; the calling test
    // continues.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}

// Fixture for the dialog: default block, decimal units and recorded boxes. Tests normally fill one
// side with define(), change a detail, then call open(), since the dialog takes its fields from
// the block.
class ExportDialog : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        // open() passes two blocks and no side argument, so the receiver's block has to carry the
        // mark itself.
        g_Context.receiverExport.receiverSide = 1;
        applyUsedUnit(0);
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        SetMessageBoxSink(nullptr);
        applyUsedUnit(0);
    }
    // A complete definition: file, connection 4, statistic 0, limit 10, automatic export on.
    void define(ExportSettings& s, const std::string& path) {
        // Tests of a single missing condition start from this complete definition and take one
        // part away.
        setFile(s, path);
        s.connection[3] = 1;
        s.statistic[0] = 1;
        s.maxSizeMB = 10;
        s.enabled = 1;
    }
    // The dialog gets its own side's block to edit, so an accepted OK shows directly in g_Context.
    // The other side's block is const and serves for comparison, as in the shared-file test.
    std::unique_ptr<CExportSenderStats> open(bool receiver) {
        ExportSettings& self = receiver ? g_Context.receiverExport : g_Context.senderExport;
        const ExportSettings& other = receiver ? g_Context.senderExport : g_Context.receiverExport;
        auto d = std::make_unique<CExportSenderStats>(self, other);
        d->show();
        d->activateWindow();
        // EXPECT is required here: the fatal ASSERT macros work only in functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get(), 2000));
        return d;
    }
    static QLineEdit* fileField(const CExportSenderStats& d) { return findCtrl<QLineEdit>(&d, CExportSenderStats::kFile); }
    static CMyEdit* sizeField(const CExportSenderStats& d) { return findCtrl<CMyEdit>(&d, CExportSenderStats::kMaxSize); }

    std::vector<std::string> m_boxes;
};

struct OkCase {
    const char* name;
    // The three flags from here say which parts of the complete definition are kept; false removes
    // that part before the dialog opens.
    bool file;
    bool connection;
    bool statistic;
    const char* size;
    bool pressNone;
    bool automatic;
    bool ok;
};

class ExportOkEnabling : public ExportDialog, public ::testing::WithParamInterface<OkCase> {};

// Starts from a complete definition, removes what the case asks for, opens the dialog and looks
// only at whether OK is enabled. OK is never pressed.
TEST_P(ExportOkEnabling, FollowsTheFields) {
    const OkCase& c = GetParam();
    ExportSettings& s = g_Context.senderExport;
    define(s, m_env.file("stats.Log"));
    if (!c.file) setFile(s, "");
    if (!c.connection) s.connection[3] = 0;
    if (!c.statistic) s.statistic[0] = 0;
    s.enabled = c.automatic ? 1 : 0;
    auto d = open(false);
    // The size is typed into the field and not put in the block, because the block holds a number
    // and could not express an empty text.
    sizeField(*d)->setText(QString::fromLatin1(c.size));
    if (c.pressNone) d->OnNone();
    EXPECT_EQ(d->okButton()->isEnabled(), c.ok);
}

// Each "no_" or "size_" case breaks one condition, so the grey button has a single cause. The two
// last cases show that turning automatic export off does not lift the rule: a complete definition
// keeps OK enabled, yet pressing None still greys it.
INSTANTIATE_TEST_SUITE_P(Table, ExportOkEnabling,
                         ::testing::Values(OkCase{"complete", true, true, true, "10", false, true, true},
                                           OkCase{"no_file", false, true, true, "10", false, true, false},
                                           OkCase{"no_connection", true, false, true, "10", false, true, false},
                                           OkCase{"no_statistic", true, true, false, "10", false, true, false},
                                           OkCase{"size_zero", true, true, true, "0", false, true, false},
                                           OkCase{"size_empty", true, true, true, "", false, true, false},
                                           OkCase{"none_pressed", true, true, true, "10", true, true, false},
                                           OkCase{"aem_off_complete", true, true, true, "10", false, false, true},
                                           OkCase{"none_pressed_aem_off", true, true, true, "10", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportDialog, AllChecksEveryConnectionAndEnablesOk) {
    ExportSettings& s = g_Context.senderExport;
    define(s, m_env.file("stats.Log"));
    // The missing connection is the only obstacle, so OnAll() alone must be what enables OK.
    s.connection[3] = 0;
    auto d = open(false);
    EXPECT_FALSE(d->okButton()->isEnabled());
    d->OnAll();
    EXPECT_TRUE(d->okButton()->isEnabled());
    for (int n = 0; n < kConnectionCount; ++n)
        EXPECT_TRUE(findCtrl<QCheckBox>(d.get(), CExportSenderStats::connectionId(n))->isChecked()) << n;
}

TEST_F(ExportDialog, AutomaticBoxOffGreysTheParameters) {
    ExportSettings& s = g_Context.senderExport;
    define(s, m_env.file("stats.Log"));
    s.enabled = 0;
    auto d = open(false);
    // A sample of each kind of control: fields, buttons, a connection, a statistic and the labels.
    // Checking the automatic box must bring them back at once, without reopening the dialog.
    for (int id : {CExportSenderStats::kFile, CExportSenderStats::kMaxSize, CExportSenderStats::kAll,
                   CExportSenderStats::kBrowse, CExportSenderStats::connectionId(0), CExportSenderStats::statisticId(12),
                   CExportSenderStats::kFileLabel, CExportSenderStats::kMaxSizeLabel})
        EXPECT_FALSE(findCtrl(d.get(), id)->isEnabled()) << id;
    findCtrl<QCheckBox>(d.get(), CExportSenderStats::kAutomatic)->setChecked(true);
    EXPECT_TRUE(fileField(*d)->isEnabled());
    EXPECT_TRUE(findCtrl(d.get(), CExportSenderStats::statisticId(12))->isEnabled());
}

TEST_F(ExportDialog, OkStoresTheDefinitionAndCreatesTheFile) {
    const std::string path = m_env.file("new.Log");
    ExportSettings& s = g_Context.senderExport;
    define(s, m_env.file("old.Log"));
    auto d = open(false);
    // A name different from the stored one, for a file that the test itself never creates.
    fileField(*d)->setText(QString::fromStdString(path));
    sizeField(*d)->setText(QStringLiteral("25"));
    findCtrl<QCheckBox>(d.get(), CExportSenderStats::statisticId(11))->setChecked(true);
    findCtrl<QCheckBox>(d.get(), CExportSenderStats::connectionId(15))->setChecked(true);
    d->OnOK();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_STREQ(s.fileName, path.c_str());
    EXPECT_EQ(s.maxSizeMB, 25);
    EXPECT_EQ(s.statistic[11], 1);
    // Old ticks must survive next to the new ones: statistic 0 and connection index 3 came from
    // define(), 11 and 15 from the dialog.
    EXPECT_EQ(s.statistic[0], 1);
    EXPECT_EQ(s.connection[15], 1);
    EXPECT_EQ(s.connection[3], 1);
    // define() does not set these two summary flags, so the dialog has to derive them from the
    // boxes when it stores.
    EXPECT_EQ(s.anyConnection, 1);
    EXPECT_EQ(s.anyStatistic, 1);
    EXPECT_EQ(s.enabled, 1);
    struct stat st {};
    // The file exists although only its name was typed, so OK created it.
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
}

// The same shared name is tried twice. With automatic export on it is refused, with the name
// selected for retyping; with it off, OK is accepted but stores nothing except the flag.
TEST_F(ExportDialog, ReceiverRefusesTheSenderFileOnlyWithAutomaticExport) {
    const std::string shared = m_env.file("shared.Log");
    define(g_Context.senderExport, shared);
    ExportSettings& r = g_Context.receiverExport;
    define(r, m_env.file("receiver.Log"));
    {
        auto d = open(true);
        fileField(*d)->setText(QString::fromStdString(shared));
        d->OnOK();
        EXPECT_NE(d->result(), QDialog::Accepted);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], MessageText(231));
        EXPECT_TRUE(fileField(*d)->hasFocus());
        EXPECT_EQ(fileField(*d)->selectedText(), QString::fromStdString(shared));
    }
    m_boxes.clear();
    // Taken after the refused attempt and before the second one, as the reference for what may
    // change.
    const ExportSettings before = r;
    auto d = open(true);
    fileField(*d)->setText(QString::fromStdString(shared));
    findCtrl<QCheckBox>(d.get(), CExportSenderStats::kAutomatic)->setChecked(false);
    d->OnOK();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.empty());
    // The expected block is the old one with the flag at 0. It still names receiver.Log, so the
    // comparison also proves that the shared name typed above was dropped.
    ExportSettings expected = before;
    expected.enabled = 0;
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);  // only the flag changed
}

TEST_F(ExportDialog, RefusalsKeepTheDialogOpenOnTheFieldAtFault) {
    const std::string missing = m_env.file("no-such-folder/stats.Log");
    const std::string fifo = m_env.file("pipe");
    // Opening a pipe for writing can wait until a reader appears, and none ever does here. The
    // dialog must refuse the path without hanging.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = m_env.file("big.Log");
    // The limit is 10 MB in decimal units, that is 10,000,000 bytes, so 11,000,000 is too large.
    makeFile(big, 11'000'000);
    struct Row {
        std::string path;
        // A fragment that the message must contain, not the whole text. The two paths that cannot
        // be used are expected in quotes.
        std::string box;
        int focus;
    };
    for (const Row& row : {Row{missing, "'" + missing + "'", CExportSenderStats::kFile},
                           Row{fifo, "'" + fifo + "'", CExportSenderStats::kFile},
                           Row{big, big, CExportSenderStats::kMaxSize}}) {
        m_boxes.clear();
        ExportSettings& s = g_Context.senderExport;
        // Renews the definition for each row, so the copy on the next line is a known state that a
        // refusal must leave untouched.
        define(s, m_env.file("current.Log"));
        const ExportSettings before = s;
        auto d = open(false);
        fileField(*d)->setText(QString::fromStdString(row.path));
        d->OnOK();
        EXPECT_NE(d->result(), QDialog::Accepted) << row.path;
        ASSERT_EQ(m_boxes.size(), 1u) << row.path;
        EXPECT_NE(m_boxes[0].find(row.box), std::string::npos) << m_boxes[0];
        EXPECT_TRUE(findCtrl(d.get(), row.focus)->hasFocus()) << row.path;
        EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << row.path;
    }
}

TEST_F(ExportDialog, UnchangedNameHeldOpenByTheExportPasses) {
    const std::string path = m_env.file("running.Log");
    ExportSettings& s = g_Context.senderExport;
    define(s, path);
    // Stands for an export in progress on the very file that the dialog shows.
    ExportFile running;
    {
        // The lock ends with this inner block, so the dialog runs while the file is open but not
        // locked, and the lock can be taken again below.
        auto lock = running.lock();
        ASSERT_EQ(running.openLocked(path), 0);
        ASSERT_EQ(running.appendLocked("line\r\n"), 0);
    }
    auto d = open(false);
    d->OnOK();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.empty());
    auto lock = running.lock();
    // Pressing OK with the same name must not have closed the running export's file.
    EXPECT_TRUE(running.isOpenLocked());
}

struct JudgeCase {
    const char* name;
    const char* path;     // inside the temporary folder
    off_t size;           // -1: not created
    bool unchanged;       // the path is the side's current file
    // In megabytes; the flag below chooses whether one counts 1,000,000 or 1,048,576 bytes.
    std::int32_t limit;
    bool binary;
    ExportFileVerdict want;
};

class JudgeExportFile : public fmtest::TempEnvTest, public ::testing::WithParamInterface<JudgeCase> {};

// Calls the judging function on its own, without a dialog. The other side's file is always
// other.Log, and the current file is either the judged path itself or a different name.
TEST_P(JudgeExportFile, Decides) {
    const JudgeCase& c = GetParam();
    const std::string path = m_env.file(c.path);
    // A size of -1 skips creation. The missing-folder case depends on it, since makeFile() could
    // not create a file there.
    if (c.size >= 0) makeFile(path, c.size);
    const std::string other = m_env.file("other.Log");
    EXPECT_EQ(judgeExportFile(path, c.unchanged ? path : m_env.file("current.Log"), other, c.limit, c.binary), c.want);
}

// The limit itself is still accepted: 10 x 1,000,000 = 10,000,000 bytes passes and one byte more
// does not; in binary units the edge is 10 x 1,048,576 = 10,485,760. An unchanged name does not
// escape the size check, as unchanged_over shows, but it may be absent from the disk.
INSTANTIATE_TEST_SUITE_P(
    Table, JudgeExportFile,
    ::testing::Values(JudgeCase{"new_absent", "a.Log", -1, false, 10, false, ExportFileVerdict::Accepted},
                      JudgeCase{"other_side", "other.Log", -1, false, 10, false, ExportFileVerdict::SameAsOtherSide},
                      JudgeCase{"missing_folder", "none/a.Log", -1, false, 10, false, ExportFileVerdict::CannotOpen},
                      JudgeCase{"at_the_limit", "a.Log", 10'000'000, false, 10, false, ExportFileVerdict::Accepted},
                      JudgeCase{"one_byte_over", "a.Log", 10'000'001, false, 10, false, ExportFileVerdict::TooLarge},
                      JudgeCase{"binary_under", "a.Log", 10'485'760, false, 10, true, ExportFileVerdict::Accepted},
                      JudgeCase{"binary_over", "a.Log", 10'485'761, false, 10, true, ExportFileVerdict::TooLarge},
                      JudgeCase{"unchanged_over", "a.Log", 11'000'000, true, 10, false, ExportFileVerdict::TooLarge},
                      JudgeCase{"unchanged_absent", "a.Log", -1, true, 10, false, ExportFileVerdict::Accepted}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportDialog, DirectoryIsRefused) {
    // The temporary folder itself exists but is no file, so it must be judged as impossible to
    // open.
    EXPECT_EQ(judgeExportFile(m_env.path(), "", "", 10, false), ExportFileVerdict::CannotOpen);
}

TEST_F(ExportDialog, SideTexts) {
    // Set before the dialog opens, since the size label names the unit. Only the flag is needed
    // here; TearDown restores it together with the unit names.
    g_BinaryUnits = 1;
    auto r = open(true);
    EXPECT_EQ(r->windowTitle().toStdString(), MessageText(191));
    EXPECT_EQ(findCtrl<QCheckBox>(r.get(), CExportSenderStats::kAutomatic)->text().toStdString(), MessageText(225));
    // Statistic 8 has the same control id on both sides but another text: here "Data Not Echoed",
    // on the sender's side "Remaining Volume".
    EXPECT_EQ(findCtrl<QCheckBox>(r.get(), CExportSenderStats::statisticId(8))->text(), QStringLiteral("Data Not Echoed"));
    EXPECT_EQ(findCtrl<QCheckBox>(r.get(), CExportSenderStats::statisticId(10))->text(), QStringLiteral("Volume To Send"));
    EXPECT_EQ(findCtrl<QLabel>(r.get(), CExportSenderStats::kMaxSizeLabel)->text(), QStringLiteral("Max Size (1 to 999 MiB):"));
    g_BinaryUnits = 0;
    auto s = open(false);
    EXPECT_EQ(s->windowTitle().toStdString(), MessageText(192));
    EXPECT_EQ(findCtrl<QCheckBox>(s.get(), CExportSenderStats::statisticId(8))->text(), QStringLiteral("Remaining Volume"));
    EXPECT_EQ(findCtrl<QCheckBox>(s.get(), CExportSenderStats::statisticId(1))->text(), QStringLiteral("Tx Pkts Throughput"));
    EXPECT_EQ(findCtrl<QLabel>(s.get(), CExportSenderStats::kMaxSizeLabel)->text(), QStringLiteral("Max Size (1 to 999 MB):"));
}

TEST_F(ExportDialog, BrowseAsksForALogFileInThePublicFolder) {
    QString seenTitle, seenFilter, seenFolder;
    const QString chosen = QString::fromStdString(m_env.file("picked.Log"));
    // Replaces the system's file dialog, which would wait for a user, and notes what it would have
    // been given.
    CExportSenderStats::setSaveChooser(
        [&](QWidget*, const QString& title, const QString& filter, const QString& folder, const QString&) {
            seenTitle = title;
            seenFilter = filter;
            seenFolder = folder;
            return std::optional<QString>(chosen);
        });
    define(g_Context.senderExport, m_env.file("stats.Log"));
    auto d = open(false);
    d->OnBrowse();
    // The chooser refers to local variables, so it must be removed before they go out of scope.
    CExportSenderStats::setSaveChooser({});
    EXPECT_EQ(seenTitle, QStringLiteral("Flowmill V2 - Export statitics file"));
    EXPECT_EQ(seenFilter, QStringLiteral("Log files (*.Log)"));
    // Only the end is compared, because the start of the path depends on the environment.
    EXPECT_TRUE(seenFolder.endsWith(QStringLiteral("/Orvane/Flowmill V2/Flowmill V2 Files"))) << seenFolder.toStdString();
    EXPECT_EQ(fileField(*d)->text(), chosen);
    // The cursor goes to the end, so that a long path shows its file name.
    EXPECT_EQ(fileField(*d)->cursorPosition(), chosen.size());
}

// The limit is the block's 259 bytes, not characters: a browsed path over it is refused with a
// box and the field keeps its text; one that fits replaces it whole.
TEST_F(ExportDialog, BrowsedPathLongerThanTheBlockHoldsIsRefused) {
    define(g_Context.senderExport, m_env.file("stats.Log"));
    auto d = open(false);
    const QString before = fileField(*d)->text();
    struct Case {
        const char* name;
        std::string path;
        bool taken;
    };
    // Starts with 5 bytes and adds 2 for each accented letter, so it stops at 257 after 126
    // letters; ".Log" makes 261. A check that counted characters would see 135 and wrongly accept
    // it.
    std::string accented = "/tmp/";
    while (accented.size() < 256) accented += "\xC3\xA9";  // 135 characters, 261 bytes with ".Log"
    // The first two cases sit on the edge: 5 + 250 + 4 = 259 bytes fits, 5 + 251 + 4 = 260 does
    // not.
    for (const Case& c : {Case{"259 bytes", "/tmp/" + std::string(250, 'a') + ".Log", true},
                          Case{"260 bytes", "/tmp/" + std::string(251, 'a') + ".Log", false},
                          Case{"few characters, 261 bytes", accented + ".Log", false}}) {
        SCOPED_TRACE(c.name);
        // An accepted path stays in the field, so each case puts the original text back first.
        fileField(*d)->setText(before);
        m_boxes.clear();
        CExportSenderStats::setSaveChooser([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return std::optional<QString>(QString::fromStdString(c.path));
        });
        d->OnBrowse();
        CExportSenderStats::setSaveChooser({});
        EXPECT_EQ(fileField(*d)->text().toStdString(), c.taken ? c.path : before.toStdString());
        // A refusal gives exactly one box and an accepted path gives none.
        EXPECT_EQ(m_boxes.size(), c.taken ? 0u : 1u);
    }
}

TEST_F(ExportDialog, PagesHookRunsTheDialogOnTheGivenBlock) {
    installExportDialogs();
    define(g_Context.receiverExport, m_env.file("receiver.Log"));
    QString title;
    // The call below blocks in the dialog's own event loop, so the closing step is queued
    // beforehand and runs inside that loop. Without it the test would wait for ever.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<CExportSenderStats*>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            d->reject();
        }
    });
    // A rejected dialog must come back as false.
    EXPECT_FALSE(pagehooks::runExportDialog(nullptr, g_Context.receiverExport));
    // The title is filled in only by the queued step, so a match proves that the dialog really
    // opened, and for the receiver's block.
    EXPECT_EQ(title.toStdString(), MessageText(191));
    // The hook is global; emptying it keeps later tests from opening a real dialog.
    pagehooks::setExportDialog({});
}

}  // namespace
