/*
 * Drives the file transfer dialog through its widgets and handlers and checks what it enables,
 * colours, stores and reports. The fixture resets the shared globals, and a helper fills the
 * global context before it opens a dialog, so the context is both the input and, after a run, part
 * of the result. Message boxes are diverted into a vector, which lets a test compare the exact
 * list of texts. Listener and download state changes outside the test's own calls, so tests poll
 * for a state before they check what follows from it.
 */
#include "services/CFileTransfer.h"
#include "services/FileTransfer.h"
#include "services/FileTransferWire.h"

#include "controls/ACEdit.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "widgets/ControlId.h"

#include "TempEnv.h"
#include "TestPorts.h"
#include "TransferPeer.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using controls::findCtrl;

class DialogTest : public fmtest::TempEnvTest {
protected:
    // These globals outlive any one dialog, so host history or a receiver state left by one test
    // would change the outcome of the next without this reset.
    void SetUp() override {
        g_Context = MakeDefaultContext();
        g_Context.fileTransferPort = fmtest::freePort();  // the listener the dialog restarts
        theApp.m_bAutoCompleteActive = 1;
        g_FileTransferHostHistory.clear();
        g_FileReceiverState = FileReceiverState::Stopped;
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    // The shutdown comes first, while the sink is still installed, so a message raised during it
    // would still land in m_boxes.
    void TearDown() override {
        ShutdownFileTransfer();
        SetMessageBoxSink(nullptr);
        theApp.m_bAutoCompleteActive = 0;
    }
    // An opened, shown dialog with `host` and both file names.
    std::unique_ptr<CFileTransfer> open(const std::string& host, const std::string& remote = "r.bin",
                                        const std::string& local = "l.bin") {
        // The context must be filled before OnInitDialog runs. snprintf cuts a name that is too
        // long for its array and still terminates it.
        std::snprintf(g_Context.fileTransferHost, sizeof g_Context.fileTransferHost, "%s", host.c_str());
        std::snprintf(g_Context.fileTransferRemoteFile, sizeof g_Context.fileTransferRemoteFile, "%s", remote.c_str());
        std::snprintf(g_Context.fileTransferLocalFile, sizeof g_Context.fileTransferLocalFile, "%s", local.c_str());
        auto d = std::make_unique<CFileTransfer>();
        EXPECT_TRUE(d->OnInitDialog());
        d->show();
        return d;
    }
    // Callers use the result without a null check, so id and T have to match a control the dialog
    // really has.
    template <class T>
    static T* ctrl(const CFileTransfer& d, int id) {
        return findCtrl<T>(&d, id);
    }
    static bool startEnabled(const CFileTransfer& d) { return ctrl<QPushButton>(d, CFileTransfer::kStart)->isEnabled(); }

    std::vector<std::string> m_boxes;
};

// One port text and the state expected of all four controls. The name becomes part of the test
// name, so it must be unique and use only letters, digits and underscores.
struct PortCase {
    const char* name;
    const char* text;
    bool valid;
};

class PortField : public DialogTest, public ::testing::WithParamInterface<PortCase> {};
// The host and file names are good, so the port text alone decides the outcome. Only setText is
// called: the change itself has to update the controls.
TEST_P(PortField, EnablesFieldsAndStart) {
    auto d = open("127.0.0.1");
    ctrl<CMyEdit>(*d, CFileTransfer::kPort)->setText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(ctrl<CACEdit>(*d, CFileTransfer::kHost)->isEnabled(), GetParam().valid);
    EXPECT_EQ(ctrl<QLineEdit>(*d, CFileTransfer::kLocalFile)->isEnabled(), GetParam().valid);
    EXPECT_EQ(ctrl<QLineEdit>(*d, CFileTransfer::kRemoteFile)->isEnabled(), GetParam().valid);
    EXPECT_EQ(startEnabled(*d), GetParam().valid);
}
// The cases sit on both edges of the range: 0 and 65536 are just outside, 1 and 65535 just inside.
INSTANTIATE_TEST_SUITE_P(Cases, PortField, ::testing::Values(
    PortCase{"zero", "0", false}, PortCase{"too_big", "65536", false}, PortCase{"empty", "", false},
    PortCase{"lowest", "1", true}, PortCase{"highest", "65535", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, InvalidHostsKeepStartOffAndShowRed) {
    auto d = open("");
    EXPECT_TRUE(d->hostInvalid());
    EXPECT_FALSE(startEnabled(*d));
    auto* host = ctrl<CACEdit>(*d, CFileTransfer::kHost);
    EXPECT_NE(host->currentColors().text, controls::kRed) << "an empty field is not drawn red";

    // A DNS label holds at most 63 characters, so 92 letters without a dot cannot name a host.
    host->setText(QString(92, QLatin1Char('a')));
    d->ResolveHost(true);
    EXPECT_TRUE(d->hostInvalid());
    EXPECT_FALSE(startEnabled(*d));
    EXPECT_EQ(host->currentColors().text, controls::kRed);

    host->setFocus();
    host->setText(QStringLiteral("::1"));
    // ResolveHost is not called here, so the key press alone has to lead to the resolved state
    // checked below.
    QTest::keyClick(host, Qt::Key_Return);  // Enter resolves, the dialog does not close
    EXPECT_FALSE(d->hostInvalid());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(startEnabled(*d));
    EXPECT_NE(host->currentColors().text, controls::kRed);
    EXPECT_EQ(g_Context.fileTransferIPv6, 1);
    EXPECT_STREQ(g_Context.fileTransferHost, "::1");
}

TEST_F(DialogTest, OverlongFileNamesKeepStartOff) {
    auto d = open("127.0.0.1");
    EXPECT_TRUE(startEnabled(*d));
    auto* remote = ctrl<QLineEdit>(*d, CFileTransfer::kRemoteFile);
    // The limit lies between the two lengths: 260 characters turn Start off and the text red, 259
    // turn it on again and must reach g_DownloadRemotePath uncut.
    remote->setText(QString(260, QLatin1Char('x')));
    EXPECT_FALSE(startEnabled(*d));
    EXPECT_EQ(remote->palette().color(QPalette::Text), QColor(Qt::red));
    remote->setText(QString(259, QLatin1Char('x')));
    EXPECT_TRUE(startEnabled(*d));
    EXPECT_EQ(std::string(g_DownloadRemotePath), std::string(259, 'x'));
}

TEST_F(DialogTest, RefusesToOpenWhileServing) {
    // The state is set by hand and no transfer runs. It is put back at the end so that the
    // shutdown in TearDown does not find a receiver marked as serving.
    g_FileReceiverState = FileReceiverState::Serving;
    CFileTransfer d;
    EXPECT_FALSE(d.OnInitDialog());
    EXPECT_EQ(m_boxes, (std::vector<std::string>{MessageText(126)}));
    g_FileReceiverState = FileReceiverState::Stopped;
}

TEST_F(DialogTest, OpeningStopsTheListenerAndCancelRestartsIt) {
    StartFileReceiving();
    // Without this wait the Stopped check below could pass on a listener that had never come up.
    ASSERT_TRUE(fttest::waitUntil([] { return GetFileReceiverState() == FileReceiverState::Listening; }));
    auto d = open("127.0.0.1");
    EXPECT_EQ(GetFileReceiverState(), FileReceiverState::Stopped);
    d->OnCancel();
    EXPECT_FALSE(d->isVisible());
    // Only "not stopped" is required, because the restarted listener may not have reached
    // Listening yet.
    EXPECT_NE(GetFileReceiverState(), FileReceiverState::Stopped);
}

// A load that did not stop the listener changed the block's port: the next start moves the
// listener there, and a start with the same port leaves it alone.
TEST_F(DialogTest, StarterMovesTheListenerToTheBlocksPort) {
    auto listening = [] { return GetFileReceiverState() == FileReceiverState::Listening; };
    const auto first = static_cast<std::uint16_t>(g_Context.fileTransferPort);
    StartFileReceiving();
    ASSERT_TRUE(fttest::waitUntil(listening));
    const std::uint16_t second = fmtest::freePort();
    ASSERT_NE(second, first);
    g_Context.fileTransferPort = second;
    StartFileReceiving();
    int moved = -1;
    // The new listener may need time to bind, so the connect is retried. The successful descriptor
    // stays open, so the third start happens with a call already accepted.
    EXPECT_TRUE(fttest::waitUntil([&] { return (moved = fttest::connectTo("127.0.0.1", second)) >= 0; }));
    // A failed connect to the first port shows that the listener moved and did not merely gain a
    // second port.
    EXPECT_LT(fttest::connectTo("127.0.0.1", first), 0);
    StartFileReceiving();  // same port: the listener that accepted the call stays
    EXPECT_EQ(GetFileReceiverState(), FileReceiverState::Listening);
    EXPECT_EQ(g_bFileReceiverStop.load(), 0);
    // A failed EXPECT does not end the test, so moved can still be negative here.
    if (moved >= 0) ::close(moved);
}

TEST_F(DialogTest, HostHistoryKeepsThirtyAcrossOpenings) {
    {
        auto d = open("127.0.0.1");
        auto* host = ctrl<CACEdit>(*d, CFileTransfer::kHost);
        // 31 different addresses exceed the limit of 30, so the list must drop entries while it
        // keeps the newest, 10.0.0.31.
        for (int i = 1; i <= 31; ++i) {
            host->setText(QStringLiteral("10.0.0.%1").arg(i));
            d->ResolveHost(true);
        }
        EXPECT_EQ(d->hostList().size(), 30);
        EXPECT_FALSE(d->hostList().contains(QStringLiteral("127.0.0.1"))) << "the oldest went";
        EXPECT_TRUE(d->hostList().contains(QStringLiteral("10.0.0.31")));
        d->OnCancel();
    }
    EXPECT_EQ(g_FileTransferHostHistory.size(), 30);
    auto d = open("127.0.0.1");
    EXPECT_TRUE(d->hostList().contains(QStringLiteral("10.0.0.2")));
    EXPECT_TRUE(d->hostList().contains(QStringLiteral("10.0.0.31")));
}

TEST_F(DialogTest, OkWithAnInvalidPortShows128AndStaysOpen) {
    auto d = open("127.0.0.1");
    ctrl<CMyEdit>(*d, CFileTransfer::kPort)->setText(QStringLiteral("0"));
    d->OnOK();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(m_boxes, (std::vector<std::string>{MessageText(128)}));
}

TEST_F(DialogTest, EmptyFileDownloadShows143AndClosesAsOk) {
    // Written on the server's thread through a reference, so it is declared before the server and
    // read only after finish().
    std::uint8_t ack = 0;
    fttest::FakeServer server([&ack](int fd, const std::vector<std::uint8_t>&) {
        const auto a = filetransfer::buildAnswer(0, 0);
        fttest::sendAll(fd, a.data(), a.size());
        const auto got = fttest::readExactly(fd, 1);
        // If the client closes without replying, ack stays 0 and the check against 3 fails instead
        // of an empty vector being indexed.
        ack = got.empty() ? 0 : got[0];
    });
    const std::string local = m_env.file("empty.bin");
    // OK restarts this instance's listener on the port the one-call server still holds.
    theApp.m_bOptionsGiven = 1;
    auto d = open("127.0.0.1", "empty-remote.bin", local);
    g_Context.fileTransferPort = server.port();
    ctrl<CMyEdit>(*d, CFileTransfer::kPort)->setText(QString::number(server.port()));
    d->OnStart();
    // Checked as soon as OnStart returns, so OK has to be disabled by the call itself.
    EXPECT_FALSE(ctrl<QPushButton>(*d, controls::kIdOk)->isEnabled());
    // Nothing here calls OnOK: the dialog must close by itself once the download ends.
    ASSERT_TRUE(fttest::waitUntil([&] { return !d->isVisible(); }));
    d->waitForDownload();
    server.finish();  // the script wrote ack on its own thread
    EXPECT_EQ(ack, 3);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{MessageText(143)}));
    EXPECT_TRUE(fttest::fileExists(local));
    EXPECT_TRUE(fttest::readFile(local).empty());
    EXPECT_STREQ(g_Context.fileTransferRemoteFile, "empty-remote.bin");
    EXPECT_EQ(g_Context.fileTransferPort, server.port());
    EXPECT_EQ(g_bDownloadStarted.load(), 0);
    theApp.m_bOptionsGiven = 0;
}

TEST_F(DialogTest, FailedDownloadLeavesTheDialogOpenAndIdle) {
    fttest::FakeServer server([](int fd, const std::vector<std::uint8_t>&) {
        // The first value is 255 where the successful download answers 0, and the client is
        // expected to treat it as a failure.
        const auto a = filetransfer::buildAnswer(255, 0);
        fttest::sendAll(fd, a.data(), a.size());
    });
    auto d = open("127.0.0.1", "missing.bin", m_env.file("x.bin"));
    ctrl<CMyEdit>(*d, CFileTransfer::kPort)->setText(QString::number(server.port()));
    d->OnStart();
    // The dialog stays open on failure, so the end of the download is seen from the flag and not
    // from visibility.
    ASSERT_TRUE(fttest::waitUntil([] { return g_bDownloadStarted.load() == 0; }));
    d->waitForDownload();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(m_boxes, (std::vector<std::string>{MessageText(141)}));
    EXPECT_TRUE(startEnabled(*d));
    EXPECT_TRUE(ctrl<QPushButton>(*d, controls::kIdOk)->isEnabled());
    EXPECT_TRUE(ctrl<QLineEdit>(*d, CFileTransfer::kRemoteFile)->isEnabled());
    EXPECT_EQ(ctrl<QProgressBar>(*d, CFileTransfer::kProgress)->value(), 0);
    // A refused download must not leave even an empty local file behind, unlike the empty
    // download, which creates one.
    EXPECT_FALSE(fttest::fileExists(m_env.file("x.bin")));
}

}  // namespace
