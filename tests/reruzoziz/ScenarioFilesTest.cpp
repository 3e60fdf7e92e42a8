#include "TempEnv.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ScenarioFileHeader.h"
#include "platform/EventLog.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace reruzoziz;

namespace {

class ScenarioFiles : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        platform::SetEventLogSink([this](const std::string&, const std::string& text) { m_events.push_back(text); });
        m_frame = std::make_unique<CMainFrame>(m_app);
        m_frame->m_error = [this](const QString& t) { m_boxes << t; };
        m_frame->m_warning = [this](const QString& t) { m_boxes << t; };
        m_frame->m_askYesNoCancel = [this](const QString& t) {
            m_boxes << t;
            return m_answers.isEmpty() ? QMessageBox::No : m_answers.takeFirst();
        };
        m_frame->m_askSavePath = [this](const QString& proposal) {
            m_proposals << proposal;
            return m_savePath;
        };
        m_frame->show();
    }
    void TearDown() override {
        m_frame.reset();
        platform::SetEventLogSink({});
    }
    QString path(const char* name) const { return QString::fromStdString(m_env.file(name)); }
    QString saveScenario(const char* name) {
        ScenarioDocument d;
        d.senderLines.resize(2);
        EXPECT_TRUE(WriteScenarioFile(path(name).toStdString(), d));
        return path(name);
    }
    QStringList topTexts() const {
        QStringList out;
        for (int i = 0; i < m_frame->scenarioTree()->topLevelItemCount(); ++i) out << m_frame->scenarioTree()->topLevelItem(i)->text(0);
        return out;
    }

    CReruzozizApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
    QStringList m_boxes;
    QList<QMessageBox::StandardButton> m_answers;
    QStringList m_proposals;
    QString m_savePath;
    std::vector<std::string> m_events;
};

TEST_F(ScenarioFiles, NewNamesByCounterAndStopsAtTwenty) {
    for (int i = 0; i < 20; ++i) ASSERT_NE(m_frame->OnFileNew(), nullptr);
    EXPECT_EQ(m_frame->scenarioCount(), 20);
    EXPECT_EQ(m_frame->partFrames().size(), 40u);
    EXPECT_EQ(m_frame->OnFileNew(), nullptr);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], QStringLiteral("You can open 20 scenarios at the same time only. Please close some scenarios to open a new one."));
    EXPECT_EQ(topTexts().first(), QStringLiteral("Scenario1"));
    EXPECT_EQ(topTexts().last(), QStringLiteral("Scenario20 (Active Scenario)"));
}

TEST_F(ScenarioFiles, RefusedOpensLeaveNoWindow) {
    const QString good = saveScenario("a.scn");
    QFile bad(path("bad.scn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    QByteArray bytes(792 + 12, '\0');
    const std::uint32_t tag = 0x12345678;
    std::memcpy(bytes.data(), &tag, 4);
    bad.write(bytes);
    bad.close();

    EXPECT_FALSE(m_frame->OpenScenarioFile(path("bad.scn")));
    EXPECT_FALSE(m_frame->OpenScenarioFile(path("missing.scn")));
    EXPECT_EQ(m_frame->scenarioCount(), 0);
    EXPECT_TRUE(m_frame->partFrames().empty());
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0], "The file '" + path("bad.scn").toStdString() +
                               "' is not a valid scenario file usable by the Automation Tool for Flowmill V2.");
    EXPECT_EQ(m_events[1].rfind("Error: can't open the scenario file. \nReturned error code: 5. \nReturned error text:", 0), 0u)
        << m_events[1];

    // Silent mode: the event log only.
    m_app.m_silent = true;
    m_boxes.clear();
    EXPECT_FALSE(m_frame->OpenScenarioFile(path("bad.scn")));
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_EQ(m_events.size(), 3u);
    m_app.m_silent = false;

    ASSERT_TRUE(m_frame->OpenScenarioFile(good));
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("a.scn (Active Scenario)")});
    EXPECT_EQ(m_frame->partFrames()[0]->model().lineCount(), 2);
    EXPECT_FALSE(m_frame->OpenScenarioFile(good));
    EXPECT_EQ(m_boxes.last(), QStringLiteral("The file '%1' is already opened").arg(good));
    EXPECT_EQ(m_frame->scenarioCount(), 1);
    // The comparison is exact: another spelling of the same folder is a different path.
    QFile::copy(good, path("A.scn"));
    EXPECT_TRUE(m_frame->OpenScenarioFile(path("A.scn")));
}

// A FIFO or a folder named as a scenario is refused at once as a file that cannot be opened. A
// writer opens the FIFO after a while, so a blocking open fails this test instead of hanging it.
TEST_F(ScenarioFiles, FifoOrFolderIsRefusedWithoutWaiting) {
    const std::string fifo = m_env.file("pipe.scn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(m_env.file("folder.scn").c_str(), 0700), 0);
    std::atomic<bool> done{false};
    std::jthread unblock([&] {
        for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 100 && !done; ++i) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (const char* name : {"pipe.scn", "folder.scn"}) {
        m_events.clear();
        EXPECT_FALSE(m_frame->OpenScenarioFile(path(name))) << name;
        ASSERT_FALSE(m_events.empty()) << name;
        EXPECT_EQ(m_events.back().rfind("Error: can't open the scenario file. \nReturned error code: 5. \nReturned error text:", 0),
                  0u)
            << name << ": " << m_events.back();
    }
    done = true;
    EXPECT_EQ(m_frame->scenarioCount(), 0);
}

TEST_F(ScenarioFiles, FirstSaveAsksForANameAndSavesThroughARename) {
    CSplitterFrame* s = m_frame->OnFileNew();
    s->m_document->modified = true;
    m_frame->SetPartWindowTitle(*s, 5);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Scenario1 - Sender Part *"));
    m_savePath = path("saved.scn");
    ASSERT_TRUE(m_frame->OnFileSave());
    EXPECT_EQ(m_proposals, QStringList{QStringLiteral("Scenario1.scn")});
    EXPECT_EQ(s->windowTitle(), QStringLiteral("saved.scn - Sender Part"));
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("saved.scn (Active Scenario)")});
    EXPECT_TRUE(QFile::exists(m_savePath));
    EXPECT_FALSE(QFile::exists(m_savePath + QStringLiteral(".tmp")));

    // A save that fails keeps the old file and asks for a name next time.
    const QByteArray before = [&] { QFile f(m_savePath); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    s->m_document->path = path("no-such-dir/x.scn").toStdString();
    EXPECT_FALSE(m_frame->OnFileSave());
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Error: can't create the scenario file."));
    EXPECT_FALSE(s->m_document->hasFile);
    QFile f(m_savePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ScenarioFiles, CloseMovesTheActiveMarkAndCloseAllStopsAtCancel) {
    m_frame->OnFileNew();
    CSplitterFrame* s2 = m_frame->OnFileNew();
    m_frame->OnFileNew();
    // Close All is offered with two scenarios and no run.
    QAction* closeAll = m_frame->action(kIdCloseAll);
    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    EXPECT_TRUE(closeAll->isEnabled());
    m_app.m_executionState = 2;
    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    EXPECT_FALSE(closeAll->isEnabled());
    m_app.m_executionState = 0;

    // Closing the last (active) scenario moves the mark to the previous one.
    EXPECT_TRUE(m_frame->OnFileClose());
    EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("Scenario1"), QStringLiteral("Scenario2 (Active Scenario)")}));
    m_frame->mdiArea()->setActiveSubWindow(m_frame->partFrames()[0]);
    EXPECT_EQ(m_frame->activeScenarioItem(), m_frame->scenarioTree()->topLevelItem(0));

    s2->m_document->modified = true;
    m_answers = {QMessageBox::Cancel};
    EXPECT_FALSE(m_frame->OnCloseAll());
    EXPECT_FALSE(m_app.m_allClosed);
    EXPECT_EQ(topTexts(), QStringList{QStringLiteral("Scenario2 (Active Scenario)")});
    EXPECT_EQ(m_boxes.last(), QStringLiteral("Do you want to save changes for the scenario \"Scenario2.scn\" ?"));

    Q_EMIT qobject_cast<QMenu*>(closeAll->parent())->aboutToShow();
    EXPECT_FALSE(closeAll->isEnabled());
    m_answers = {QMessageBox::No};
    EXPECT_TRUE(m_frame->OnCloseAll());
    EXPECT_EQ(m_frame->scenarioCount(), 0);
    EXPECT_TRUE(m_frame->partFrames().empty());
}

}  // namespace

namespace {

TEST_F(ScenarioFiles, RecentFilesNewestFirstAndTheirOpenKeepsTheBound) {
    const QString a = saveScenario("A.scn");
    const QString b = saveScenario("B.scn");
    ASSERT_TRUE(m_frame->OpenScenarioFile(a));
    ASSERT_TRUE(m_frame->OpenScenarioFile(b));
    EXPECT_EQ(m_frame->recentFiles(), (QStringList{b, a}));
    ASSERT_TRUE(m_frame->OnFileClose());  // B, the active one
    ASSERT_TRUE(m_frame->OpenDocumentFile(b));
    EXPECT_EQ(m_frame->recentFiles(), (QStringList{b, a}));
    while (m_frame->scenarioCount() < 20) ASSERT_NE(m_frame->OnFileNew(), nullptr);
    m_boxes.clear();
    EXPECT_FALSE(m_frame->OpenDocumentFile(saveScenario("C.scn")));
    EXPECT_EQ(m_boxes.size(), 1);
}

}  // namespace
