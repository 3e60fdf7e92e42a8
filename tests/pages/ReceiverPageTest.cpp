// The receiver page offscreen: its rows, its Edit commands and copy rules, and a real start on
// loopback (sockets counted in /proc/net, calls accepted, an echo returned, every thread ended).
#include "pages/CReceiver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BrowseChoices.h"
#include "TestPorts.h"
#include "controls/CxSkinButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/ConnectionPages.h"
#include "pages/RowCopy.h"

namespace {

constexpr std::int32_t kTcp = 0;
constexpr std::int32_t kUdp = 1;

// The field is zeroed first and at most size - 1 bytes are copied, so the last byte stays zero and
// a longer text is cut but still terminated. size has to be at least 1.
void setText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Sockets of /proc/net/<file> bound to `port`; `listeningOnly` counts TCP listeners (state 0A).
int socketsOn(const char* file, std::uint16_t port, bool listeningOnly) {
    std::ifstream in(std::string("/proc/net/") + file);
    std::string line;
    // The first line holds the column titles and is skipped.
    std::getline(in, line);
    int count = 0;
    char hex[8];
    // The kernel prints the local port as four upper-case hexadecimal digits after a colon, so
    // port 8080 is looked for as :1F90. Comparing the last five characters works for both the
    // short IPv4 and the long IPv6 address form.
    std::snprintf(hex, sizeof hex, ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local.size() < 5 || local.substr(local.size() - 5) != hex) continue;
        // An accepted TCP socket has the same local port as its listener, so only the state column
        // tells them apart.
        if (listeningOnly && state != "0A") continue;
        ++count;
    }
    return count;
}

// Polls every 10 ms and runs the event loop in between, so work queued for the GUI thread can make
// the condition true. The limit counts the sleeps, not the time spent in events, and the condition
// gets one last try after it.
template <class Pred>
bool waitFor(Pred pred, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (pred()) return true;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

class ReceiverPage : public ::testing::Test {
protected:
    // The context, the run records and the row states are globals shared by all tests, so each one
    // starts by resetting them. With every row disabled, a start opens sockets just for the rows a
    // test sets up.
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (int n = 0; n < kConnectionCount; ++n) {
            g_Context.receiver[n].receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
            g_ReceiverRecords[static_cast<std::size_t>(n)].clear();
            g_ReceiverAddressRows[static_cast<std::size_t>(n)].reset();
        }
        page = std::make_unique<CReceiver>();
        g_pReceiver = page.get();
    }
    void TearDown() override {
        // The order matters: reception is stopped, the running flag is cleared so the threads can
        // end, and they are joined before the global pointer and the page go. A thread still at
        // work must not find the page destroyed.
        if (page->m_bReceiving) page->OnStopReceiving();
        g_bReceiverRunning = 0;
        JoinReceiveThreads();
        g_pReceiver = nullptr;
        page.reset();
    }

    std::unique_ptr<CReceiver> page;
};

TEST_F(ReceiverPage, DisabledRowHasItsBrowseButtonOff) {
    page->UpdateFromConfig();
    EXPECT_EQ(page->m_btnRow[5]->text(), "Browse");
    EXPECT_FALSE(page->m_btnRow[5]->isEnabled());
    // The enum value serves as the list index, so the entries of the mode list have to keep the
    // order of the enum.
    page->m_cboMode[5]->setCurrentIndex(static_cast<int>(ReceiverWorkingMode::Generator));
    page->OnWorkingModeChanged(5);
    EXPECT_EQ(page->m_btnRow[5]->text(), "Param.");
    EXPECT_TRUE(page->m_btnRow[5]->isEnabled());
    page->m_cboMode[5]->setCurrentIndex(static_cast<int>(ReceiverWorkingMode::EchoerFile));
    page->OnWorkingModeChanged(5);
    EXPECT_EQ(page->m_btnRow[5]->text(), "Browse");
    EXPECT_TRUE(page->m_btnRow[5]->isEnabled());
}

TEST_F(ReceiverPage, EscapeDropsTheCopySource) {
    page->UpdateFromConfig();
    const QPoint label = page->rowLabel(2)->geometry().center();
    // The first press on a row label only remembers that row as the copy source. -1 stands for no
    // source.
    page->OnLButtonDown(Qt::LeftButton, Qt::NoModifier, label);
    EXPECT_EQ(page->m_DragSourceLabel, 1742);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page.get(), &esc);
    EXPECT_EQ(page->m_DragSourceLabel, -1);
}

TEST_F(ReceiverPage, RowCopyByClicksCarriesTheRowsFields) {
    ConnectionConfig& from = g_Context.receiver[1];
    from.port = 4321;
    from.protocol = kUdp;
    from.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Echoer);
    from.isMulticast = 1;
    from.generator.type = 2;
    // The target starts with another generator type than the source, so a type carried over by
    // mistake would show.
    g_Context.receiver[6].generator.type = 0;
    page->UpdateFromConfig();
    page->OnLButtonDown(Qt::LeftButton, Qt::NoModifier, page->rowLabel(1)->geometry().center());
    // The second press, on another label, carries out the copy and drops the source again, so a
    // third press would begin a new copy.
    page->OnLButtonDown(Qt::LeftButton, Qt::NoModifier, page->rowLabel(6)->geometry().center());
    const ConnectionConfig& to = g_Context.receiver[6];
    EXPECT_EQ(to.port, 4321);
    EXPECT_EQ(to.protocol, kUdp);
    EXPECT_EQ(to.receiverMode, static_cast<std::int32_t>(ReceiverWorkingMode::Echoer));
    EXPECT_EQ(to.isMulticast, 0);        // never copied
    EXPECT_EQ(to.generator.type, 0);     // only from a Generator row
    EXPECT_EQ(page->m_edtPort[6]->text(), "4321");
    EXPECT_EQ(page->m_DragSourceLabel, -1);
}

TEST_F(ReceiverPage, HeaderMenusOfferTheirCommandsOnlyWhileIdle) {
    page->UpdateFromConfig();  // row #01 holds the usable keyword
    // The address menu depends on this flag, so it is checked before the test switches it off by
    // hand.
    ASSERT_EQ(page->m_bFirstAddressUsable, 1);
    QMenu* port = page->headerPopup(AddressPage::kHeaderPort);
    ASSERT_NE(port, nullptr);
    std::vector<int> ids;
    for (QAction* a : port->actions())
        if (!a->isSeparator()) ids.push_back(a->data().toInt());
    // The comparison covers the order of the commands as well as their presence. Separators carry
    // no command and are left out.
    EXPECT_EQ(ids, (std::vector<int>{32801, 32802, 160, 161, 158, 159}));
    QMenu* address = page->headerPopup(AddressPage::kHeaderAddress);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->actions().value(0)->data().toInt(), 32782);
    page->m_bFirstAddressUsable = 0;
    // An unusable first address takes away the address menu alone. The protocol menu stays until
    // row copying as a whole is switched off.
    EXPECT_EQ(page->headerPopup(AddressPage::kHeaderAddress), nullptr);
    EXPECT_NE(page->headerPopup(AddressPage::kHeaderProtocol), nullptr);
    g_bReceiverRowCopyEnabled = 0;
    EXPECT_EQ(page->headerPopup(AddressPage::kHeaderProtocol), nullptr);
    // SetUp does not restore this global, so leaving it at 0 would take the menus away from later
    // tests.
    g_bReceiverRowCopyEnabled = 1;
}

// A browsed file name is taken whole when the record holds it (259 bytes), else refused with a
// box, counted in bytes: the row keeps its file.
TEST_F(ReceiverPage, BrowsedFileLongerThanTheRecordHoldsIsRefused) {
    ConnectionConfig& c = g_Context.receiver[2];
    c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::AbsorberFile);
    setText(c.fileName, sizeof c.fileName, "/tmp/kept");
    // The two browses raise a single box: the fitting name replaces /tmp/kept without one, and the
    // long name is refused and leaves the fitting one in place.
    EXPECT_EQ(fmtest::browseFittingThenLong([&] { page->OnRowButton(2); }).size(), 1u);
    EXPECT_EQ(std::string(c.fileName), fmtest::kFittingFile);
}

TEST(ReceiverRowCopy, InterfaceChoiceTravelsWhole) {
    AddressRowState from;
    AddressRowState to;
    std::array<std::uint8_t, 16> v6{};
    v6[15] = 1;
    from.setInterface(7, 0x0100000A, v6, {});
    from.setToolTipText("source");
    // The target starts marked as bad, so the zeros checked below show that the marks of its old
    // address do not survive the copy.
    to.m_bAddressUnusable = 1;
    to.m_bInvalidShown = 1;
    copyRowState(from, to);
    const AddressParts p = to.parts();
    EXPECT_EQ(p.m_InterfaceIndex, 7u);
    EXPECT_EQ(p.m_InterfaceIPv4, 0x0100000Au);
    EXPECT_EQ(p.m_InterfaceIPv6, v6);
    EXPECT_EQ(p.m_ToolTipText, "source");
    EXPECT_EQ(to.m_bAddressUnusable.load(), 0);
    EXPECT_EQ(to.m_bInvalidShown.load(), 0);
}

TEST(SenderRowCopy, NeverOntoARunningOrFinishedRow) {
    EXPECT_TRUE(canBeSenderCopyTarget(false, 0));
    EXPECT_FALSE(canBeSenderCopyTarget(true, 1));
    // A second argument of 4 is enough to refuse the row, even when the first one says it is not
    // running.
    EXPECT_FALSE(canBeSenderCopyTarget(false, 4));
    ConnectionConfig record{};
    AddressRowState row;
    EXPECT_TRUE(canBeCopySource(record, row));
    record.portInvalid = 1;
    EXPECT_FALSE(canBeCopySource(record, row));
    // Cleared again so that the next refusal can come only from the row state and not from the
    // port.
    record.portInvalid = 0;
    row.m_bInvalidShown = 1;
    row.m_bAddressUnusable = 1;
    EXPECT_FALSE(canBeCopySource(record, row));
}

TEST_F(ReceiverPage, DecreaseUdpPortsFromTheFirstUdpRow) {
    // Every row becomes TCP first, so that rows 2, 5 and 7 are the only UDP ones and row 2 is sure
    // to be the base.
    for (int n = 0; n < kConnectionCount; ++n) g_Context.receiver[n].protocol = kTcp;
    for (int n : {2, 5, 7}) g_Context.receiver[n].protocol = kUdp;
    g_Context.receiver[2].port = 5000;
    page->UpdateFromConfig();
    // Row 5 gets 5000 - 5 and row 7 gets 5000 - 7. The edit fields are read rather than the
    // records, which shows that the page refreshes them after the command.
    page->OnEditCommand(editcmd::kDecreaseUdpPorts);
    EXPECT_EQ(page->m_edtPort[5]->text(), "4995");
    EXPECT_EQ(page->m_edtPort[7]->text(), "4993");
    EXPECT_EQ(page->m_edtPort[2]->text(), "5000");
}

// The listener threads copy a row under g_RxSlotLock: a port the page judges waits for a copy in
// progress instead of landing in its middle.
TEST_F(ReceiverPage, PortWrittenByThePageWaitsForTheRowLock) {
    g_Context.receiver[3].port = 5000;
    page->UpdateFromConfig();
    {
        const QSignalBlocker typed(page->m_edtPort[3]);  // judged below, while the copy holds the lock
        page->m_edtPort[3]->setText(QStringLiteral("0"));
    }
    std::promise<void> locked;
    std::pair<std::int32_t, std::int32_t> seenByCopy{-1, -1};
    std::thread copier([&] {
        std::lock_guard lock(g_RxSlotLock);
        locked.set_value();
        // The lock is held long enough for the page to reach its write. Without locking in
        // OnPortChanged, the new port would already be visible when the copy is read.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the page judges the field meanwhile
        seenByCopy = {g_Context.receiver[3].port, g_Context.receiver[3].portInvalid};
    });
    // Waits until the other thread really holds the lock, otherwise the page could write first and
    // the test would prove nothing.
    locked.get_future().wait();
    page->OnPortChanged(3);
    // The join comes before seenByCopy is read, as that variable is not protected by anything
    // else.
    copier.join();
    // Both values have to be the old ones. A pair such as 0 and 0 would mean the copy saw the port
    // written but not yet its invalid mark.
    EXPECT_EQ(seenByCopy, (std::pair<std::int32_t, std::int32_t>{5000, 0}));
    EXPECT_EQ(g_Context.receiver[3].port, 0);
    EXPECT_EQ(g_Context.receiver[3].portInvalid, 1);
}

TEST_F(ReceiverPage, StartsOnLoopbackSharesAndEchoesThenStops) {
    const std::uint16_t p = fmtest::freePort();
    std::uint16_t q = fmtest::freePort();
    // Two requests for a free port can return the same number, so the second is repeated up to ten
    // times before the assertions below give up.
    for (int tries = 0; q == p && tries < 10; ++tries) q = fmtest::freePort();
    ASSERT_NE(p, 0);
    ASSERT_NE(q, 0);
    ASSERT_NE(p, q);
    // Rows 0 and 1 share one UDP port and rows 2 and 3 share one TCP port, so both kinds of clash
    // are met in one start. Row 0 echoes and the others absorb.
    for (int n = 0; n < 4; ++n) {
        ConnectionConfig& c = g_Context.receiver[n];
        setText(c.address, sizeof c.address, "ANY_ADDRESS");
        c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
        c.protocol = n < 2 ? kUdp : kTcp;
        c.port = n < 2 ? p : q;
        c.receiverMode = static_cast<std::int32_t>(n == 0 ? ReceiverWorkingMode::Echoer : ReceiverWorkingMode::Absorber);
    }
    page->UpdateFromConfig();
    ASSERT_TRUE(page->m_btnStartReceiving->isEnabled());
    page->OnStartReceiving();
    ASSERT_EQ(g_bReceiverRunning.load(), 1);
    EXPECT_EQ(g_ReceiverRecords[1].status, 2);     // the port is already used
    // Both second rows are marked as sharing, but the outcome differs: the UDP row reports a port
    // in use, while the TCP row still counts as started.
    EXPECT_EQ(g_ReceiverRecords[1].portShared, 1);
    EXPECT_EQ(g_ReceiverRecords[3].portShared, 1);  // served by row 3's listener
    EXPECT_EQ(g_ReceiverRecords[3].startOk, 1);
    EXPECT_FALSE(page->m_btnStartReceiving->isEnabled());
    EXPECT_TRUE(page->m_btnStopReceiving->isEnabled());
    // One UDP row, one TCP row and one disabled row: the controls are locked on all of them during
    // a run, not just on the rows that receive.
    for (int n : {0, 3, 9}) {
        EXPECT_FALSE(page->m_edtPort[static_cast<std::size_t>(n)]->isEnabled()) << n;
        EXPECT_FALSE(page->m_btnRow[static_cast<std::size_t>(n)]->isEnabled()) << n;
        EXPECT_FALSE(page->m_btnInterface[static_cast<std::size_t>(n)]->isEnabled()) << n;
        EXPECT_FALSE(page->m_cboMode[static_cast<std::size_t>(n)]->isEnabled()) << n;
    }
    // A socket may be listed under either address family, so the two counts are added. The total
    // of one shows that two rows on the same port opened a single socket.
    EXPECT_EQ(socketsOn("udp", p, false) + socketsOn("udp6", p, false), 1);
    EXPECT_EQ(socketsOn("tcp", q, true) + socketsOn("tcp6", q, true), 1);

    // Two calls to the shared port are both served.
    std::array<int, 2> clients{-1, -1};
    for (int& fd : clients) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(q);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    }
    // connect succeeds as soon as the kernel has queued the call, possibly before any thread
    // accepts it, so the counters have to be waited for. They are summed because either row may be
    // credited with a call.
    EXPECT_TRUE(waitFor([] { return g_ReceiverRecords[2].callAccepted + g_ReceiverRecords[3].callAccepted == 2; }, 5000));

    // The Echoer row sends a datagram back byte for byte.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(p);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The control bytes and the 0xFF byte would reveal any handling of the data as text. The space
    // after \xff also ends the escape sequence.
    const std::string payload = "Flowmill echo \x01\x02\xff payload";
    ASSERT_EQ(::sendto(udp, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(payload.size()));
    pollfd pfd{udp, POLLIN, 0};
    // Waiting with a limit first keeps a missing echo from blocking recv for ever.
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    char back[256];
    const ssize_t got = ::recv(udp, back, sizeof back, 0);
    // A failed recv returns -1, which is turned into an empty text here, since the cast alone
    // would make it a huge length.
    EXPECT_EQ(std::string(back, static_cast<std::size_t>(got > 0 ? got : 0)), payload);
    ::close(udp);
    for (int fd : clients) ::close(fd);

    page->OnStopReceiving();
    EXPECT_EQ(g_bReceiverRunning.load(), 0);
    EXPECT_TRUE(page->m_edtPort[0]->isEnabled());
    // Every thread sees the stop within its period (500 ms at most).
    auto joined = std::async(std::launch::async, [] { JoinReceiveThreads(); });
    // The join runs on a thread of its own so that the wait for it can be limited to 5 seconds.
    // TearDown joins once more, which has to work with no thread left.
    ASSERT_EQ(joined.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Counted after the join, because a socket may stay open until the thread using it has ended.
    EXPECT_EQ(socketsOn("udp", p, false) + socketsOn("udp6", p, false), 0);
    EXPECT_EQ(socketsOn("tcp", q, true) + socketsOn("tcp6", q, true), 0);
}

}  // namespace
