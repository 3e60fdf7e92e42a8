// The settings dialogs of the Configuration menu: general parameters (checks in order, what is
// stored where), auto-complete (the real pages' histories) and the stack values (nothing of the
// system touched).
#include "services/CConfigAutoComplete.h"
#include "services/CConfigDisplay.h"
#include "services/CConfigTcpip.h"

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "core/Settings.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/ConnectionPages.h"
#include "platform/SettingsStore.h"
#include "services/FileTransfer.h"
#include "widgets/ControlId.h"

#include "TempEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

using controls::findCtrl;

// Shared fixture: each test starts from the default parameter block, decimal units and plain
// counters, with message boxes recorded instead of shown. The units and the counter style are
// globals outside the block, so both SetUp and TearDown reset them; otherwise one test's choice
// would reach the next.
class ConfigDialogs : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        applyUsedUnit(0);
        g_ScientificDisplay = 0;
        // The sink captures this fixture, so TearDown has to take it out before the object is
        // gone.
        SetMessageBoxSink([this](const std::string& text, MessageIcon) {
            m_boxes.push_back(text);
            // Copies the receive buffer at the moment a box appears. A test can then tell whether
            // the dialog stored its values before it spoke or after.
            m_receiveBufferAtBox = g_Context.socketReceiveBuffer;
        });
    }
    void TearDown() override {
        SetMessageBoxSink(nullptr);
        // The question sink is set only by the clear-history test, whose lambda refers to that
        // test's local variables. Dropping it here keeps a dangling reference from outliving the
        // test.
        SetMessageQuestionSink(nullptr);
        applyUsedUnit(0);
        g_ScientificDisplay = 0;
    }
    // Qt gives a widget the focus only in the active window, so a test that checks hasFocus() must
    // call this first. A timeout is a non-fatal failure: it is reported and the test goes on.
    template <class D>
    static void activate(D& d) {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d, 2000));
    }
    // Opens a new store for each read, so the answer comes from what was saved and not from a
    // dialog's own state. An absent key gives an empty optional, which differs from a stored 0.
    static std::optional<std::int64_t> setting(const char* name) {
        const platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        return store.integer(QStringLiteral("Settings"), QString::fromLatin1(name));
    }

    std::vector<std::string> m_boxes;
    // -1 means that no box has appeared yet.
    std::int32_t m_receiveBufferAtBox = -1;
};

// ---- General parameters ----

struct FieldCase {
    const char* name;
    // One text for each entry of kDisplayFieldRules, in the same order. Reordering that table
    // means reordering the columns of every case below.
    std::array<const char*, 6> texts;
    int message;  // 0: accepted
};

class GeneralParametersChecks : public ConfigDialogs, public ::testing::WithParamInterface<FieldCase> {};

// Fills all six fields, presses OK and compares the outcome with the expected message number. A
// refusal must give exactly one box, and leave the focus on the field whose rule carries that
// message.
TEST_P(GeneralParametersChecks, RefuseInOrderAndFocusTheField) {
    const FieldCase& c = GetParam();
    CConfigDisplay d(nullptr, g_Context, [] { return false; });
    activate(d);
    for (std::size_t i = 0; i < 6; ++i)
        findCtrl<CMyEdit>(&d, kDisplayFieldRules[i].id)->setText(QString::fromLatin1(c.texts[i]));
    // OnOK() is called directly, so the checks run whatever the state of the OK button.
    d.OnOK();
    if (c.message == 0) {
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(m_boxes.empty());
        return;
    }
    EXPECT_NE(d.result(), QDialog::Accepted);
    // A second box would mean that checking went on after the first bad field. The assertion is
    // fatal because the next line reads element 0.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], MessageText(c.message));
    // Looks the field up backwards, from message number to control id. This needs a different
    // message for each rule: if two shared one, the later rule would win here.
    int field = -1;
    for (const DisplayFieldRule& r : kDisplayFieldRules)
        if (r.message == c.message) field = r.id;
    auto* e = findCtrl<CMyEdit>(&d, field);
    EXPECT_TRUE(e->hasFocus());
    // The whole text is selected, so typing replaces the bad value. For udp_empty both sides are
    // empty and the check still holds.
    EXPECT_EQ(e->selectedText(), e->text());
}

// The cases sit on both sides of the limits: refresh takes 60 but not 0 or 61, and the send buffer
// takes 6553500 but not 6553501. A send buffer of "0" passes while "00" is refused, so the text
// counts and not just its number. The last three cases hold several bad values and expect only the
// earliest message: {"2", "0", "0", ...} gives 116, never 117. Case names become test names, so
// they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneralParametersChecks,
    ::testing::Values(FieldCase{"all_valid", {"2", "5", "500", "700", "65535", "65535"}, 0},
                      FieldCase{"send_buffer_zero", {"2", "5", "500", "700", "65535", "0"}, 0},
                      FieldCase{"bounds", {"60", "1", "9999", "1", "6553500", "6553500"}, 0},
                      FieldCase{"refresh_zero", {"0", "5", "500", "700", "65535", "65535"}, 115},
                      FieldCase{"refresh_over", {"61", "5", "500", "700", "65535", "65535"}, 115},
                      FieldCase{"sampling", {"2", "0", "500", "700", "65535", "65535"}, 116},
                      FieldCase{"tcp", {"2", "5", "0", "700", "65535", "65535"}, 117},
                      FieldCase{"udp_empty", {"2", "5", "500", "", "65535", "65535"}, 118},
                      FieldCase{"receive_buffer", {"2", "5", "500", "700", "1023", "65535"}, 122},
                      FieldCase{"send_buffer_text", {"2", "5", "500", "700", "65535", "abc"}, 123},
                      FieldCase{"send_buffer_00", {"2", "5", "500", "700", "65535", "00"}, 123},
                      FieldCase{"send_buffer_over", {"2", "5", "500", "700", "65535", "6553501"}, 123},
                      FieldCase{"first_wins", {"99", "0", "0", "0", "0", "abc"}, 115},
                      FieldCase{"second_of_many", {"2", "0", "0", "0", "0", "abc"}, 116},
                      FieldCase{"udp_before_buffers", {"2", "5", "500", "0", "0", "abc"}, 118}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigDialogs, UnitsOnlyChangeLeavesTheBlockAndWritesTheSetting) {
    // A full copy for the byte comparison below, which shows that the units live outside the
    // block: a change of units alone must not alter a single byte of it.
    const ContextBlock before = g_Context;
    CConfigDisplay d(nullptr, g_Context, [] { return false; });
    findCtrl<QRadioButton>(&d, CConfigDisplay::kBinaryUnits)->setChecked(true);
    // The two unit buttons exclude each other, so checking one must release the other.
    EXPECT_FALSE(findCtrl<QRadioButton>(&d, CConfigDisplay::kDecimalUnits)->isChecked());
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(std::memcmp(&g_Context, &before, sizeof g_Context), 0);
    EXPECT_EQ(g_BinaryUnits, 1);
    EXPECT_STREQ(g_SizeUnits[0], "KiB");
    EXPECT_STREQ(g_SizeUnits[3], "TiB");
    EXPECT_STREQ(g_RateUnits[0], "Kib/s");
    EXPECT_EQ(setting("UsedUnit"), 1);
    // OK writes both settings, even the one the user left alone: the value is a stored 0, not an
    // absent key.
    EXPECT_EQ(setting("ScientificDisplay"), 0);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ConfigDialogs, DecimalUnitsAndScientificCounters) {
    // Starts from binary units, before the dialog is built, because the dialog shows the unit in
    // force when it opens. The way back to decimal is then a real change.
    applyUsedUnit(1);
    CConfigDisplay d(nullptr, g_Context, [] { return false; });
    EXPECT_TRUE(findCtrl<QRadioButton>(&d, CConfigDisplay::kBinaryUnits)->isChecked());
    findCtrl<QRadioButton>(&d, CConfigDisplay::kDecimalUnits)->setChecked(true);
    findCtrl<QRadioButton>(&d, CConfigDisplay::kScientific)->setChecked(true);
    d.OnOK();
    EXPECT_EQ(g_BinaryUnits, 0);
    EXPECT_STREQ(g_SizeUnits[0], "kB");
    EXPECT_STREQ(g_RateUnits[1], "Mb/s");
    EXPECT_EQ(g_ScientificDisplay, 1);
    EXPECT_EQ(setting("UsedUnit"), 0);
    EXPECT_EQ(setting("ScientificDisplay"), 1);
}

TEST_F(ConfigDialogs, BufferChangeWhileReceivingAsksForARestartAfterStoring) {
    // The same edit is made twice, with reception stopped and then running. Only the second pass
    // may show a box.
    for (bool running : {false, true}) {
        m_boxes.clear();
        // The first pass leaves 131072 in the block. Without this reset the second pass would
        // change nothing and have no reason to ask for a restart.
        g_Context = MakeDefaultContext();
        CConfigDisplay d(nullptr, g_Context, [running] { return running; });
        // The checks below show which parameters these two ids edit: 16362 the receive buffer,
        // 1645 the averaging window.
        findCtrl<CMyEdit>(&d, 16362)->setText(QStringLiteral("131072"));
        findCtrl<CMyEdit>(&d, 1645)->setText(QStringLiteral("9"));
        d.OnOK();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(g_Context.socketReceiveBuffer, 131072);
        // Fields that were not edited must come through OK with their defaults.
        EXPECT_EQ(g_Context.socketSendBuffer, 65535);
        EXPECT_EQ(g_Context.averagingWindowSeconds, 9);
        EXPECT_EQ(g_Context.statsRefreshSeconds, 2);
        if (running) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0], MessageText(226));
            // The value noted when the box appeared is already the new one, so the block was
            // updated before the message. A user who restarts at once gets the new buffer.
            EXPECT_EQ(m_receiveBufferAtBox, 131072);
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
    }
}

TEST_F(ConfigDialogs, CancelStoresNothing) {
    const ContextBlock before = g_Context;
    CConfigDisplay d(nullptr, g_Context, [] { return false; });
    findCtrl<CMyEdit>(&d, 1644)->setText(QStringLiteral("30"));
    findCtrl<QRadioButton>(&d, CConfigDisplay::kBinaryUnits)->setChecked(true);
    d.reject();
    EXPECT_EQ(std::memcmp(&g_Context, &before, sizeof g_Context), 0);
    EXPECT_EQ(g_BinaryUnits, 0);
    // The key must be absent, not 0: a cancel that wrote the old unit back would fail here.
    EXPECT_FALSE(setting("UsedUnit").has_value());
}

// ---- Auto-complete ----

class AutoComplete : public ConfigDialogs {
protected:
    // Adds live receiver and sender pages to the base fixture and publishes them through the
    // global pointers, where the dialog's code finds their address fields. The host list is a
    // global too, so it is emptied before and after each test.
    void SetUp() override {
        ConfigDialogs::SetUp();
        m_receiver = std::make_unique<CReceiver>();
        m_sender = std::make_unique<CSenderParameters>();
        g_pReceiver = m_receiver.get();
        g_pSenderParameters = m_sender.get();
        g_FileTransferHostHistory.clear();
    }
    void TearDown() override {
        // The globals are cleared before the pages are destroyed, so that nothing can follow a
        // pointer to a dead page. The base class comes last, in the reverse order of SetUp.
        g_pReceiver = nullptr;
        g_pSenderParameters = nullptr;
        m_sender.reset();
        m_receiver.reset();
        g_FileTransferHostHistory.clear();
        ConfigDialogs::TearDown();
    }
    // Entries of the page's history as its first field sees it.
    static QStringList entries(AddressPage& page) {
        // A field without a history counts as an empty list, so callers need no null check.
        const AddressHistory* h = page.addressField(0)->history();
        return h != nullptr ? h->entries() : QStringList();
    }
    // Puts two entries in each of the three lists. The receiver's go in through field 5 but
    // entries() reads through field 0.
    void fill() {
        for (const char* a : {"192.168.1.1", "192.168.1.2"}) {
            m_sender->addressField(0)->AddSearchString(QString::fromLatin1(a));
            m_receiver->addressField(5)->AddSearchString(QString::fromLatin1(a));
        }
        g_FileTransferHostHistory << QStringLiteral("host-a") << QStringLiteral("host-b");
    }

    std::unique_ptr<CReceiver> m_receiver;
    std::unique_ptr<CSenderParameters> m_sender;
};

TEST_F(AutoComplete, FindsTheSixteenFieldsOfEachPage) {
    const AutoCompleteLists lists = currentAutoCompleteLists();
    EXPECT_EQ(lists.senderFields.size(), 16u);
    EXPECT_EQ(lists.receiverFields.size(), 16u);
    // Compares addresses: clearing must act on the live host list, not on a copy.
    EXPECT_EQ(lists.hosts, &g_FileTransferHostHistory);
}

TEST_F(AutoComplete, ClearHistoryNoKeepsEveryListYesLeavesTheKeywords) {
    fill();
    const QStringList sender = entries(*m_sender);
    const QStringList receiver = entries(*m_receiver);
    // Makes sure there is more than the keyword to lose; otherwise the comparison after "No" would
    // prove little.
    ASSERT_GT(sender.size(), 1);
    g_Context.autoCompleteOn = 1;
    CConfigAutoComplete d;
    auto* clear = findCtrl<QPushButton>(&d, CConfigAutoComplete::kClearHistory);
    EXPECT_TRUE(clear->isEnabled());

    std::vector<std::string> asked;
    MessageAnswer answer = MessageAnswer::No;
    // The lambda refers to answer, so assigning that variable later changes the reply without a
    // new sink.
    SetMessageQuestionSink([&](const std::string& text, MessageIcon, MessageButtons) {
        asked.push_back(text);
        return answer;
    });
    d.OnClearHistory();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], MessageText(176));
    EXPECT_EQ(entries(*m_sender), sender);
    EXPECT_EQ(entries(*m_receiver), receiver);
    EXPECT_EQ(g_FileTransferHostHistory.size(), 2);
    EXPECT_TRUE(clear->isEnabled());

    answer = MessageAnswer::Yes;
    d.OnClearHistory();
    // After "Yes" each page keeps just its keyword, and the loop below confirms a single entry as
    // seen from every connection's field.
    EXPECT_EQ(entries(*m_sender), QStringList{QStringLiteral("NO_ADDRESS")});
    EXPECT_EQ(entries(*m_receiver), QStringList{QStringLiteral("ANY_ADDRESS")});
    for (int n = 0; n < kConnectionCount; ++n) {
        EXPECT_EQ(m_sender->addressField(n)->history()->size(), 1) << n;
        EXPECT_EQ(m_receiver->addressField(n)->history()->size(), 1) << n;
    }
    EXPECT_TRUE(g_FileTransferHostHistory.isEmpty());
    // With nothing left to clear, the button must grey itself while the dialog is still open.
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(AutoComplete, ClearHistoryNeedsTheSwitchAndALongList) {
    g_Context.autoCompleteOn = 1;
    {
        // The switch is on but the lists are too short, so the button stays grey. The dialog is
        // rebuilt after the hosts are added, since nothing tells an open one that the list grew.
        CConfigAutoComplete d;
        EXPECT_FALSE(findCtrl<QPushButton>(&d, CConfigAutoComplete::kClearHistory)->isEnabled());
    }
    g_FileTransferHostHistory << QStringLiteral("host-a") << QStringLiteral("host-b");
    CConfigAutoComplete d;
    auto* clear = findCtrl<QPushButton>(&d, CConfigAutoComplete::kClearHistory);
    EXPECT_TRUE(clear->isEnabled());
    // Unchecking the switch greys the button at once, without waiting for OK.
    findCtrl<QCheckBox>(&d, CConfigAutoComplete::kEnable)->setChecked(false);
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(AutoComplete, OkStoresTheSwitchInTheBlockAndTheWorkingCopy) {
    for (bool on : {false, true}) {
        // Both copies start at the opposite of the wanted value, so each has to be written by OK
        // for the pass to succeed.
        g_Context.autoCompleteOn = on ? 0 : 1;
        theApp.m_bAutoCompleteActive = on ? 0 : 1;
        CConfigAutoComplete d;
        findCtrl<QCheckBox>(&d, CConfigAutoComplete::kEnable)->setChecked(on);
        d.OnOK();
        EXPECT_EQ(g_Context.autoCompleteOn, on ? 1 : 0);
        EXPECT_EQ(theApp.m_bAutoCompleteActive.load(), on ? 1 : 0);
    }
    // The fixture does not reset theApp, so the test puts the working copy back itself.
    theApp.m_bAutoCompleteActive = 0;
}

// ---- Stack values ----

QByteArray settingsBytes() {
    // The store is built only to learn the file's name. A file that cannot be opened reads as
    // "absent", so a before and after comparison also notices one being created.
    const platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    QFile f(store.fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("absent");
}

// Walks through the window size: the box opens an empty field, which blocks OK until a number is
// entered. The accepted value goes to theApp in memory, a reboot message follows, and the settings
// file stays the same byte for byte.
TEST_F(ConfigDialogs, StackDialogTouchesNothingAndAsksForARebootAfterAChange) {
    const QByteArray before = settingsBytes();
    CConfigTcpip d;
    activate(d);
    auto* box = findCtrl<QCheckBox>(&d, CConfigTcpip::kWindowBox);
    auto* window = findCtrl<CMyEdit>(&d, CConfigTcpip::kWindowSize);
    EXPECT_EQ(box->text().toStdString(), MessageText(220));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(findCtrl<QCheckBox>(&d, CConfigTcpip::kSack)->isChecked());
    // click() acts as the user would and emits the clicked signal, which setChecked() does not.
    box->click();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->text().isEmpty());
    EXPECT_FALSE(d.okButton()->isEnabled());
    window->setText(QStringLiteral("131072"));
    EXPECT_TRUE(d.okButton()->isEnabled());
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], MessageText(204));
    EXPECT_EQ(theApp.m_TcpWindowSize, 131072);
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(ConfigDialogs, StackDialogWithoutAChangeSaysNothing) {
    CConfigTcpip d;
    d.OnOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.empty());
}

// Tries an empty text, 1023 and 1073741824. OnOK() is called directly, so its own check is tested
// even where the OK button would be grey.
TEST_F(ConfigDialogs, StackDialogRefusesABadWindow) {
    for (const char* text : {"", "1023", "1073741824"}) {
        m_boxes.clear();
        CConfigTcpip d;
        activate(d);
        findCtrl<QCheckBox>(&d, CConfigTcpip::kWindowBox)->click();
        auto* window = findCtrl<CMyEdit>(&d, CConfigTcpip::kWindowSize);
        window->setText(QString::fromLatin1(text));
        d.OnOK();
        EXPECT_NE(d.result(), QDialog::Accepted) << text;
        ASSERT_EQ(m_boxes.size(), 1u) << text;
        EXPECT_EQ(m_boxes[0], MessageText(120));
        EXPECT_TRUE(window->hasFocus()) << text;
    }
}

TEST_F(ConfigDialogs, StackWindowBoxUncheckedEmptiesTheField) {
    CConfigTcpip d;
    activate(d);
    auto* box = findCtrl<QCheckBox>(&d, CConfigTcpip::kWindowBox);
    auto* window = findCtrl<CMyEdit>(&d, CConfigTcpip::kWindowSize);
    box->click();
    window->setText(QStringLiteral("12"));
    // Runs the range check on 12, which is too small, and so greys OK. Unchecking the box must
    // then remove both the text and the objection, or the user could not leave with OK.
    window->CheckRange(true);
    EXPECT_FALSE(d.okButton()->isEnabled());
    box->click();
    EXPECT_TRUE(window->text().isEmpty());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(d.okButton()->isEnabled());
}

}  // namespace
