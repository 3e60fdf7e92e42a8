// Dialog 139 offscreen on a context of its own: the exclusive throughput limits, the field
// corrections and messages, the ICMP and TCP forms, and what OK and Cancel write.
#include "TempEnv.h"
#include <gtest/gtest.h>
#include "controls/MyEdit.h"
#include "controls/SxGroupBox.h"
#include "core/Context.h"
#include "core/Messages.h"
#include "pages/CParameterUnitary.h"
#include "pages/PageHooks.h"
#include "widgets/ControlId.h"

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture owns the block the dialog edits, a snapshot of it and the message boxes raised
// meanwhile. The dialog works on m_block by reference, so the block has to outlive it: TearDown
// destroys the dialog first, and the member order would do the same.
class ParameterUnitary : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so it has to be removed in TearDown, or a box raised in
        // a later test would write into a destroyed object.
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
    }
    void TearDown() override {
        // The dialog goes while the sink is still in place, so a box raised during its destruction
        // still lands in m_boxes.
        m_dialog.reset();
        SetMessageBoxSink(nullptr);
    }
    // Puts the protocol into the record of the chosen side before the dialog reads it, then shows
    // the dialog and lets pending events run. cnx counts from zero, so index 5 is titled
    // connection #06.
    CParameterUnitary& open(TrafficProtocol protocol, bool sender = true, int cnx = 2) {
        (sender ? m_block->sender : m_block->receiver)[cnx].protocol = static_cast<std::int32_t>(protocol);
        // The snapshot is taken after the protocol is set and before the constructor runs. The
        // protocol therefore never counts as a change, while anything the dialog writes on opening
        // does.
        m_before = std::make_unique<ContextBlock>(*m_block);
        m_dialog = std::make_unique<CParameterUnitary>(cnx, sender, nullptr, *m_block);
        m_dialog->show();
        QApplication::processEvents();
        return *m_dialog;
    }
    template <class T = QWidget>
    T* ctrl(int id) const { return controls::findCtrl<T>(m_dialog.get(), id); }
    CMyEdit* edit(int id) const { return ctrl<CMyEdit>(id); }
    // Sends the event straight to the field, since an offscreen window may never hold real
    // keyboard focus. sendEvent delivers at once, so the field's correction is done when this
    // returns.
    void focusOut(int id) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit(id), &out);
        QApplication::processEvents();
    }
    bool okEnabled() const { return m_dialog->okButton()->isEnabled(); }
    QString caption(int id) const { return ctrl<CSxGroupBox>(id)->m_strCaption; }

    std::unique_ptr<ContextBlock> m_block = std::make_unique<ContextBlock>(MakeDefaultContext());
    std::unique_ptr<ContextBlock> m_before;
    std::unique_ptr<CParameterUnitary> m_dialog;
    std::vector<std::string> m_boxes;
};

// A browsed file to send that the record cannot hold whole (260 bytes) is refused with a box.
TEST_F(ParameterUnitary, BrowsedFileToSendLongerThanTheRecordHoldsIsRefused) {
    open(TrafficProtocol::Tcp);
    ctrl<QRadioButton>(15342)->click();  // "File to send"
    edit(15772)->setText(QStringLiteral("/tmp/kept"));
    const QString before = edit(15772)->text();
    pagehooks::setFileChooser([](QWidget*, const QString&, const QString&) {
        // The path is 5 + 255 = 260 bytes long before its terminating zero.
        return std::optional<QString>(QString::fromStdString("/tmp/" + std::string(255, 'a')));
    });
    ctrl<QPushButton>(4)->click();
    // The chooser hook is global, so it is emptied here to keep later tests from browsing to this
    // path.
    pagehooks::setFileChooser({});
    EXPECT_EQ(edit(15772)->text(), before);
    EXPECT_EQ(m_boxes.size(), 1u);
}

// Switches from packet rate to throughput and back. Turning one limit on has to clear the other's
// stored flag and its check mark, and the first switch also checks that the packet rate field is
// greyed.
TEST_F(ParameterUnitary, ThroughputAndPacketRateLimitsExcludeEachOther) {
    open(TrafficProtocol::Udp);
    ctrl<QCheckBox>(1767)->click();
    EXPECT_TRUE(m_dialog->params().limitPpsOn);
    EXPECT_TRUE(edit(1770)->isEnabled());
    ctrl<QCheckBox>(1763)->click();
    EXPECT_TRUE(m_dialog->params().limitKbpsOn);
    EXPECT_FALSE(m_dialog->params().limitPpsOn);
    EXPECT_FALSE(ctrl<QCheckBox>(1767)->isChecked());
    EXPECT_FALSE(edit(1770)->isEnabled());
    ctrl<QCheckBox>(1767)->click();
    EXPECT_FALSE(m_dialog->params().limitKbpsOn);
    EXPECT_FALSE(ctrl<QCheckBox>(1763)->isChecked());
}

TEST_F(ParameterUnitary, TcpHasNoPacketRateAndItsOwnSizeBound) {
    open(TrafficProtocol::Tcp);
    EXPECT_FALSE(ctrl(1767)->isEnabled());
    EXPECT_EQ(caption(15832), QStringLiteral("TCP Data Size (1 to 65535 bytes)"));
    edit(15532)->setText(QStringLiteral("65535"));
    EXPECT_TRUE(okEnabled());
    // This choice raises the lower bound from 1 to 15 and the caption follows it. 14 is the first
    // size below the new bound, and 65535 was accepted above as the inclusive upper end.
    ctrl<QRadioButton>(15612)->click();
    EXPECT_EQ(caption(15832), QStringLiteral("TCP Data Size (15 to 65535 bytes)"));
    edit(15532)->setText(QStringLiteral("14"));
    EXPECT_FALSE(okEnabled());
}

TEST_F(ParameterUnitary, ThroughputBelowEightBecomesEightWithAMessageOnOk) {
    open(TrafficProtocol::Udp);
    ctrl<QCheckBox>(1763)->click();
    // 7 is the largest value that gets replaced. The correction does not hold the dialog back: one
    // box is shown, the field becomes 8, and the same click still accepts and stores 8.
    edit(1766)->setText(QStringLiteral("7"));
    m_dialog->okButton()->click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The mean throughput should be bigger than 7 KB/s.");
    EXPECT_EQ(edit(1766)->text(), QStringLiteral("8"));
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_block->sender[2].generator.limitKbps, 8);
    EXPECT_EQ(m_block->sender[2].generator.limitKbpsOn, 1);
}

TEST_F(ParameterUnitary, IcmpSenderForcesThePacketsGenerator) {
    // The record starts on the file generator, type 2, so the packets choice and type 1 checked
    // below can come only from the ICMP form and not from the defaults.
    m_block->sender[2].generator.type = 2;
    open(TrafficProtocol::Icmp);
    EXPECT_TRUE(ctrl<QRadioButton>(15332)->isChecked());
    EXPECT_FALSE(ctrl(15322)->isEnabled());
    EXPECT_FALSE(ctrl(15342)->isEnabled());
    EXPECT_FALSE(ctrl(1763)->isEnabled());
    EXPECT_EQ(m_dialog->params().type, 1);
    EXPECT_EQ(caption(15842), QStringLiteral("ICMP Echo Reply Receiving Timeout"));
}

// The correction runs inside setText, so the text can be read on the very next line without
// processing events. The loop count has a minimum of 1, turning 0 into 1, while the idle time has
// a minimum of 0, turning -5 into 0.
TEST_F(ParameterUnitary, LoopAndIdleFieldsAreCorrected) {
    open(TrafficProtocol::Udp);
    edit(1839)->setText(QStringLiteral("0"));
    EXPECT_EQ(edit(1839)->text(), QStringLiteral("1"));
    EXPECT_EQ(m_dialog->params().loopCount, 1);
    edit(1841)->setText(QStringLiteral("-5"));
    EXPECT_EQ(edit(1841)->text(), QStringLiteral("0"));
    EXPECT_EQ(m_dialog->params().loopIdleSeconds, 0);
}

TEST_F(ParameterUnitary, EmptiedContentBlocksOkUntilItShowsFF) {
    open(TrafficProtocol::Udp);
    EXPECT_TRUE(okEnabled());
    // An empty field is stored as -1, meaning no value, and is not filled in at once, so a user
    // can clear it and type a new one. Losing the focus puts FF in, and OK comes back with it.
    edit(15402)->setText(QString());
    EXPECT_EQ(m_dialog->params().content.fixed, -1);
    EXPECT_FALSE(okEnabled());
    focusOut(15402);
    EXPECT_EQ(edit(15402)->text(), QStringLiteral("FF"));
    EXPECT_EQ(m_dialog->params().content.fixed, 0xFF);
    EXPECT_TRUE(okEnabled());
}

TEST_F(ParameterUnitary, EmptyDscpOrTtlAndStaleDigitsBlockOk) {
    open(TrafficProtocol::Udp);
    edit(1761)->setText(QString());
    EXPECT_FALSE(okEnabled());
    // The field is read as hexadecimal, so 3F is 63, the largest value the six DSCP bits can hold.
    edit(1761)->setText(QStringLiteral("3F"));
    EXPECT_TRUE(okEnabled());
    edit(1847)->setText(QString());
    EXPECT_FALSE(okEnabled());
    edit(1847)->setText(QStringLiteral("40"));
    EXPECT_TRUE(okEnabled());
    // The text has to be a number as a whole: reading just the leading digits would take 12a as 12
    // and leave OK enabled with a value the field does not show.
    edit(15392)->setText(QStringLiteral("12a"));
    EXPECT_FALSE(okEnabled());
    edit(15392)->setText(QStringLiteral("12"));
    EXPECT_TRUE(okEnabled());
    edit(15672)->setText(QStringLiteral("5x"));
    EXPECT_FALSE(okEnabled());
}

TEST_F(ParameterUnitary, HexFieldsTakeOnlyHexDigits) {
    open(TrafficProtocol::Udp);
    for (const int id : {15402, 1761, 1847}) {
        CMyEdit* field = edit(id);
        // A disabled field takes no keys, which would look like a filter that drops everything.
        ASSERT_TRUE(field->isEnabled()) << id;
        field->clear();
        // Real key events are needed here, because the filter concerns typing. Of the six keys g,
        // -, space and z are dropped, and 1 and A stay in their order.
        QTest::keyClicks(field, QStringLiteral("g-1 zA"));
        EXPECT_EQ(field->text(), QStringLiteral("1A")) << id;
    }
}

TEST_F(ParameterUnitary, UnknownSizeModeKeepsOkOff) {
    // Set before the dialog opens, so it has to cope with a record whose mode matches none of its
    // choices.
    m_block->sender[2].generator.size.mode = 7;
    open(TrafficProtocol::Udp);
    EXPECT_FALSE(okEnabled());
    edit(1839)->CheckRange(false);  // a field's own check enables OK when no field is out of range
    EXPECT_FALSE(okEnabled());
    ctrl<QRadioButton>(15492)->click();  // "Fixed" puts the size back in shape
    EXPECT_TRUE(okEnabled());
}

TEST_F(ParameterUnitary, OkWritesTheBlockAndNothingElse) {
    open(TrafficProtocol::Udp);
    edit(15532)->setText(QStringLiteral("512"));
    edit(1761)->setText(QStringLiteral("2E"));
    m_dialog->okButton()->click();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    // Starting from the snapshot and changing the two edited values makes the byte comparison
    // cover every row on both sides. A stray write to another connection would fail it.
    ContextBlock expected = *m_before;
    expected.sender[2].generator.size.fixed = 512;
    expected.sender[2].generator.dscp = 0x2E;
    // The volume law descriptions are rewritten when the dialog opens.
    expected.volumeLaws = m_block->volumeLaws;
    EXPECT_EQ(std::memcmp(&expected, m_block.get(), sizeof expected), 0);
}

TEST_F(ParameterUnitary, CancelWritesNothing) {
    open(TrafficProtocol::Udp, false, 5);
    EXPECT_TRUE(m_dialog->windowTitle().contains(QStringLiteral("Generator Mode (connection #06)")));
    edit(15532)->setText(QStringLiteral("512"));
    ctrl<QPushButton>(2)->click();
    EXPECT_TRUE(g_bUnitaryDialogCancelled);
    // Opening the dialog already rewrites the volume laws, so a comparison of the whole block
    // could fail without any fault in Cancel. The row's own record is what has to stay equal.
    EXPECT_EQ(std::memcmp(&m_before->receiver[5], &m_block->receiver[5], sizeof(ConnectionConfig)), 0);
}

TEST_F(ParameterUnitary, FileToSendMustBeAnExistingNonEmptyRegularFile) {
    fmtest::TempEnv env;
    const std::string dir = env.path();
    const std::string missing = dir + "/missing.bin", empty = dir + "/empty.bin", fifo = dir + "/pipe",
                      good = dir + "/good.bin";
    std::ofstream(empty).flush();
    std::ofstream(good) << "payload";
    // A pipe exists but has no size to send, so it gets the same message as an empty file. A check
    // that opened it for reading in the usual blocking way would hang here, as nothing writes to
    // it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    open(TrafficProtocol::Udp);
    ctrl<QRadioButton>(15342)->click();
    struct Step {
        std::string path;
        const char* message;
    };
    const Step steps[] = {{missing, "The file '%s' does not exist."},
                          {empty, "The file '%s' is empty. Select another file."},
                          {fifo, "The file '%s' is empty. Select another file."}};
    for (const Step& s : steps) {
        // Cleared for each path, so the count of one below belongs to this click alone.
        m_boxes.clear();
        edit(15772)->setText(QString::fromStdString(s.path));
        m_dialog->okButton()->click();
        ASSERT_EQ(m_boxes.size(), 1u) << s.path;
        std::string want = s.message;
        want.replace(want.find("%s"), 2, s.path);
        EXPECT_EQ(m_boxes[0], want);
        // A refused file leaves the dialog open for another choice, and the next step relies on
        // that by reusing it.
        EXPECT_TRUE(m_dialog->isVisible());
    }
    edit(15772)->setText(QString::fromStdString(good));
    m_dialog->okButton()->click();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_STREQ(m_block->sender[2].generator.fileToSend, good.c_str());
    EXPECT_EQ(m_block->sender[2].generator.type, 2);
}

}  // namespace
