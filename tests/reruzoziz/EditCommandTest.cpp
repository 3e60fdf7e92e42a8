/*
 * Drives the command editor without a user: each test builds scenario lines, opens CEditCommand on
 * them, works the controls of its current panel by their ids and presses OK. An accepted OK writes
 * the panel's values into the caller's vector of lines; a refused one leaves the vector alone and
 * reports a message id, which the fixture records. Message sink, beep hook, silent flag and local
 * time flag are global, so tests that change them put them back. The last tests cover the local
 * time option, which needs a temporary settings environment, and the shifting of absolute waits.
 */
#include "TempEnv.h"
#include "automaton/PartModel.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/SmallPanelForms.h"
#include "automaton/ToolSettings.h"
#include "automation/AutomationCodes.h"
#include "platform/SettingsStore.h"
#include "reruzoziz/ConnectionPanels.h"
#include "reruzoziz/EditCommand.h"
#include "reruzoziz/EditionOptions.h"
#include "reruzoziz/ParamPanel.h"
#include "reruzoziz/ShiftDateTime.h"
#include "reruzoziz/SmallPanels.h"
#include "reruzoziz/StatisticsPanels.h"
#include "widgets/Beep.h"
#include "widgets/ControlId.h"
#include "widgets/InvalidFieldRegistry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace reruzoziz;

namespace {

// Every byte is cleared first, padding and unused parameters included, because several tests
// compare whole records with memcmp.
ScenarioLine editLine(std::int32_t code, int indent = 0) {
    ScenarioLine line;
    std::memset(&line, 0, sizeof line);
    line.command.code = code;
    line.indent = indent;
    // Codes 0 to 15 are taken as sender commands and those from 16 on as receiver commands, in
    // step with the 16 entries of the sender's list.
    line.isSenderPart = code < 16 ? 1 : 0;
    return line;
}

template <class T>
T* ctrl(const QWidget* parent, int id) {
    // A missing control is recorded as a failure but does not stop the test, so the caller still
    // gets the null pointer.
    T* w = controls::findCtrl<T>(parent, id);
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
}

// Records the panels' messages instead of showing them, and counts beeps.
class EditorTest : public ::testing::Test {
protected:
    // Both setters return the hook they replace. The new ones capture this fixture, so they must
    // not outlive it.
    void SetUp() override {
        m_previousSink = setPanelMessageSink([this](QWidget*, int id) { m_messages.push_back(id); });
        m_previousBeep = controls::setBeepHook([this] { ++m_beeps; });
    }
    void TearDown() override {
        setPanelMessageSink(m_previousSink);
        controls::setBeepHook(m_previousBeep);
        // Silent mode suppresses messages; left on by one test, it would empty m_messages for the
        // next.
        theApp().m_silent = false;
    }
    std::vector<int> m_messages;
    int m_beeps = 0;
    PanelMessageSink m_previousSink;
    controls::BeepHook m_previousBeep;
};

TEST_F(EditorTest, InsertIntoAnEmptyPartAtThePlaceholder) {
    std::vector<ScenarioLine> lines;
    // The vector is empty, so index 0 names no existing line but the placeholder where the first
    // one goes.
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    EXPECT_EQ(editor.commandList()->currentText(), QStringLiteral("Set and Start Connection(s)"));
    EXPECT_EQ(editor.commandList()->count(), 16);
    // In the sender's list the index is the command code itself.
    editor.commandList()->setCurrentIndex(S_STOP_ALL_CONNECTIONS);
    EXPECT_NE(qobject_cast<CComNoParameters*>(editor.panel()), nullptr);
    editor.commentField()->setText(QStringLiteral("all off"));
    editor.OnOK();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(lines.size(), 1u);
    // The expected record is zeroed before its comment is copied in, so the comparison also
    // demands zeros after the text and in the unused parameters.
    const ScenarioLine expected = [] {
        ScenarioLine l = editLine(S_STOP_ALL_CONNECTIONS);
        std::strcpy(l.comment, "all off");
        return l;
    }();
    EXPECT_EQ(std::memcmp(&lines[0], &expected, sizeof expected), 0);
}

TEST_F(EditorTest, RefusedPanelKeepsTheIndexForTheNextOk) {
    std::vector<ScenarioLine> lines = {editLine(S_STOP_SCENARIO), editLine(S_WAIT)};
    // Inserting after index 1 has to put the new line at index 2.
    CEditCommand editor(nullptr, true, lines, 1, EditAction::InsertAfter);
    editor.commandList()->setCurrentIndex(S_REPEAT);
    auto* counter = ctrl<QLineEdit>(editor.panel(), 1041);
    EXPECT_EQ(counter->text(), QStringLiteral("1"));
    // An empty counter is what makes the first OK fail.
    counter->clear();
    editor.OnOK();
    EXPECT_EQ(m_messages, std::vector<int>{kMsgCounter});
    // Had the refused OK already moved the index on, the second OK would insert in the wrong
    // place.
    EXPECT_EQ(editor.m_lineIndex, 1);
    EXPECT_EQ(lines.size(), 2u);
    counter->setText(QStringLiteral("3"));
    editor.OnOK();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].command.code, S_REPEAT);
    EXPECT_EQ(lines[2].command.params.repeat.count, 3);
    EXPECT_EQ(lines[1].command.code, S_WAIT);
}

TEST_F(EditorTest, ModifyKeepsCodeAndIndent) {
    ScenarioLine repeat = editLine(R_REPEAT, 2);
    // A count, an indent and a comment that all differ from the defaults show whether the editor
    // loads the line and what it keeps.
    repeat.command.params.repeat.count = 4;
    std::strcpy(repeat.comment, "old");
    std::vector<ScenarioLine> lines = {editLine(R_START_RECEIVER), repeat};
    CEditCommand editor(nullptr, false, lines, 1, EditAction::Modify);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Automation Tool for Flowmill V2 - Modify command"));
    // Modify fixes the command: the list still shows it but cannot be changed.
    EXPECT_FALSE(editor.commandList()->isEnabled());
    // The receiver's list counts from zero again, so the index is not the code here.
    EXPECT_EQ(editor.commandList()->currentIndex(), 4);
    EXPECT_EQ(editor.commentField()->text(), QStringLiteral("old"));
    EXPECT_EQ(ctrl<QWidget>(&editor, 1013)->property("title").toString(), QStringLiteral("Step 1: Define parameters"));
    auto* counter = ctrl<QLineEdit>(editor.panel(), 1041);
    EXPECT_EQ(counter->text(), QStringLiteral("4"));
    counter->setText(QStringLiteral("12"));
    editor.commentField()->setText(QStringLiteral("new"));
    editor.OnOK();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].command.code, R_REPEAT);
    EXPECT_EQ(lines[1].indent, 2);
    EXPECT_EQ(lines[1].isSenderPart, 0);
    EXPECT_EQ(lines[1].command.params.repeat.count, 12);
    EXPECT_STREQ(lines[1].comment, "new");
    const ScenarioLine first = editLine(R_START_RECEIVER);
    // The neighbouring line must stay the same byte for byte.
    EXPECT_EQ(std::memcmp(&lines[0], &first, sizeof first), 0);
}

TEST_F(EditorTest, ReceiverStopReceiverIsCode27) {
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, false, lines, 0, EditAction::InsertBefore);
    EXPECT_EQ(editor.commandList()->currentText(), QStringLiteral("Set Connection(s)"));
    EXPECT_NE(qobject_cast<CComSetCnx*>(editor.panel()), nullptr);
    // Index 11 plus the 16 sender codes makes 27, the receiver's code for this command.
    editor.commandList()->setCurrentIndex(11);
    editor.OnOK();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].command.code, R_STOP_RECEIVER);
    EXPECT_EQ(lines[0].isSenderPart, 0);
}

TEST_F(EditorTest, EighthSenderColumnGreysOkAndReddensTheList) {
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    editor.commandList()->setCurrentIndex(S_SELECT_COLUMNS);
    auto* available = ctrl<QListWidget>(editor.panel(), 1001);
    auto* chosen = ctrl<QListWidget>(editor.panel(), 1947);
    auto* add = ctrl<QPushButton>(editor.panel(), 1086);
    // Add stays disabled until a row is selected, so the loop selects one before each click.
    EXPECT_FALSE(add->isEnabled());
    for (int i = 0; i < 8; ++i) {
        available->setCurrentRow(0);
        ASSERT_TRUE(add->isEnabled());
        add->click();
    }
    // The panel lets an eighth column in and blocks OK instead; seven are allowed.
    EXPECT_EQ(chosen->count(), 8);
    EXPECT_FALSE(editor.okButton()->isEnabled());
    EXPECT_EQ(chosen->palette().color(QPalette::Text), QColor(255, 0, 0));
    chosen->setCurrentRow(0);
    auto* up = ctrl<QPushButton>(editor.panel(), 1946);
    auto* down = ctrl<QPushButton>(editor.panel(), 1945);
    // The first row cannot move up; further down, the last of seven rows, index 6, cannot move
    // down.
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    // Removes the selected first column, which brings the count back to seven and lifts the block.
    ctrl<QPushButton>(editor.panel(), 1944)->click();
    EXPECT_EQ(chosen->count(), 7);
    EXPECT_TRUE(editor.okButton()->isEnabled());
    EXPECT_EQ(chosen->palette().color(QPalette::Text), QColor(0, 0, 0));
    chosen->setCurrentRow(6);
    EXPECT_FALSE(down->isEnabled());
    editor.OnOK();
    ASSERT_EQ(lines.size(), 1u);
    // Index 6 is the seventh slot; -1 there would mean that the last allowed column was not
    // stored.
    EXPECT_NE(lines[0].command.params.selectColumns.column[6], -1);
}

TEST_F(EditorTest, OutOfRangePortGreysOkUntilCorrected) {
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    auto* port = ctrl<PanelField>(editor.panel(), 1069);
    auto* size = ctrl<PanelField>(editor.panel(), 1074);
    // Above 65535, the highest TCP or UDP port.
    port->setText(QStringLiteral("70000"));
    EXPECT_EQ(port->text(), QStringLiteral("70000"));  // the program's text is kept whole
    // setText alone does not judge the value, so the test calls the range check itself.
    port->CheckRange();
    size->setText(QStringLiteral("0"));
    size->CheckRange();
    EXPECT_TRUE(port->shownInvalid());
    EXPECT_EQ(m_beeps, 2);
    EXPECT_FALSE(editor.okButton()->isEnabled());
    // The table counts invalid fields per panel, and both the port and the size are wrong at this
    // point.
    EXPECT_EQ(InvalidFieldTable.count(editor.panel()), 2);
    port->setText(QStringLiteral("5001"));
    EXPECT_FALSE(port->shownInvalid());  // typing clears the red at once
    port->CheckRange();
    // The port is right again, but the size still counts as invalid; OK comes back only when the
    // last bad field is corrected.
    EXPECT_FALSE(editor.okButton()->isEnabled());
    size->setText(QStringLiteral("1400"));
    size->CheckRange();
    EXPECT_TRUE(editor.okButton()->isEnabled());
    // Another command drops the panel and its count.
    size->setText(QStringLiteral("0"));
    size->CheckRange();
    // The size is left invalid on purpose: if its count outlived the panel, OK would stay grey for
    // a command that has no such field.
    editor.commandList()->setCurrentIndex(S_STOP_SCENARIO);
    EXPECT_TRUE(editor.okButton()->isEnabled());
}

TEST_F(EditorTest, DscpFieldTakesHexOnlyAndFillsWhenLeft) {
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    // The dialog has to be shown for the field to take focus and for the later check that it is
    // still visible.
    editor.show();
    auto* dscp = ctrl<PanelField>(editor.panel(), 1004);
    dscp->setFocus();
    // The G is not a hex digit and is dropped, leaving "2".
    QTest::keyClicks(dscp, QStringLiteral("2G"));
    EXPECT_EQ(dscp->text(), QStringLiteral("2"));
    // The e completes the pair, so the 9 finds no room.
    QTest::keyClicks(dscp, QStringLiteral("e9"));
    EXPECT_EQ(dscp->text(), QStringLiteral("2e"));
    dscp->clear();
    QTest::keyClick(dscp, Qt::Key_Return);  // Enter fills the empty pair, then reaches OK
    EXPECT_EQ(dscp->text(), QStringLiteral("00"));
    // This message proves that Enter got as far as OK, which was refused because no connection is
    // selected.
    EXPECT_EQ(m_messages, std::vector<int>{kMsgSelectConnection});
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(EditorTest, EnterInAPanelFieldReachesOk) {
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    editor.commandList()->setCurrentIndex(S_REPEAT);
    editor.show();
    auto* counter = ctrl<PanelField>(editor.panel(), 1041);
    counter->setFocus();
    // The counter starts with "1"; selecting it lets the typed digits replace it instead of
    // following it.
    counter->selectAll();
    QTest::keyClicks(counter, QStringLiteral("12345"));
    EXPECT_EQ(counter->text(), QStringLiteral("1234"));  // a fifth digit cannot be typed
    QTest::keyClick(counter, Qt::Key_Return);
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].command.params.repeat.count, 1234);
}

TEST_F(EditorTest, SilentModeRefusesWithoutMessages) {
    theApp().m_silent = true;
    std::vector<ScenarioLine> lines;
    CEditCommand editor(nullptr, true, lines, 0, EditAction::InsertBefore);
    // No connection is selected, so OK is refused as usual, but this time without a message.
    editor.OnOK();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(editor.result(), QDialog::Accepted);
}

TEST_F(EditorTest, StartPanelRoundTripAndIcmpLayout) {
    ScenarioLine start = editLine(S_SET_AND_START_CONNECTIONS);
    StartConnectionsParams& p = start.command.params.startConnections;
    p.connection[2] = 1;
    // 90000 seconds are 25 hours. The time field shows the 3600 left after a full day of 86400,
    // and OK then stores those 3600.
    p.duration = 90000;
    // Decimal 46 is hexadecimal 2E, the form the field shows.
    p.dscp = 46;
    p.interPacketDelay = -1;
    // All four letters are copied without a closing zero.
    std::memcpy(p.protocol, "ICMP", 4);
    std::vector<ScenarioLine> lines = {start};
    CEditCommand editor(nullptr, true, lines, 0, EditAction::Modify);
    auto* panel = qobject_cast<CComStartCnx*>(editor.panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(ctrl<QTimeEdit>(panel, 1017)->time(), QTime(1, 0, 0));
    EXPECT_EQ(ctrl<QLineEdit>(panel, 1004)->text(), QStringLiteral("2E"));
    // ICMP has no ports, so the port field is disabled until another protocol is chosen.
    EXPECT_FALSE(ctrl<QWidget>(panel, 1069)->isEnabled());
    EXPECT_FALSE(ctrl<QWidget>(panel, 1005)->isEnabled());
    EXPECT_EQ(ctrl<QLabel>(panel, 1099)->text(), QStringLiteral("RT (in ms):"));
    // Entry 1 is TCP, as the stored protocol shows after OK; the label changes with it.
    ctrl<QComboBox>(panel, 1070)->setCurrentIndex(1);
    EXPECT_TRUE(ctrl<QWidget>(panel, 1069)->isEnabled());
    EXPECT_EQ(ctrl<QLabel>(panel, 1099)->text(), QStringLiteral("IPD (in ms):"));
    editor.OnOK();
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(lines[0].command.params.startConnections.duration, 3600);
    // Four bytes are compared, so the zero after "TCP" must have replaced the P of "ICMP".
    EXPECT_EQ(std::memcmp(lines[0].command.params.startConnections.protocol, "TCP", 4), 0);
}

TEST_F(EditorTest, WaitPanelKeepsAKindThirtyLine) {
    ScenarioLine wait = editLine(R_WAIT);
    // The members run kind, month, year, day, hour, minute, second: kind 30 with 1 January 2020,
    // 07:30:00.
    wait.command.params.wait = {30, 1, 2020, 1, 7, 30, 0};
    std::vector<ScenarioLine> lines = {wait};
    CEditCommand editor(nullptr, false, lines, 0, EditAction::Modify);
    auto* panel = qobject_cast<CComWait*>(editor.panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(ctrl<QDateEdit>(panel, 1014)->isEnabled());
    EXPECT_EQ(ctrl<QTimeEdit>(panel, 1013)->time(), QTime(7, 30, 0));
    // For this kind the stored date of 2020 is not shown; the disabled field holds today's date in
    // UTC.
    EXPECT_EQ(ctrl<QDateEdit>(panel, 1014)->date(), QDateTime::currentDateTimeUtc().date());
    editor.OnOK();
    // Kind 30 has to survive an OK without edits instead of becoming another time kind.
    EXPECT_EQ(lines[0].command.params.wait.kind, 30);
    EXPECT_EQ(lines[0].command.params.wait.hour, 7);
    // The period group: its days field is range-checked.
    ctrl<QRadioButton>(panel, 1007)->click();
    // Choosing the period swaps the enabled groups: days on, time of day off.
    EXPECT_TRUE(ctrl<QWidget>(panel, 1021)->isEnabled());
    EXPECT_FALSE(ctrl<QWidget>(panel, 1013)->isEnabled());
}

// A name field of a panel: a line that holds a name there, where the 255-byte name lies in the
// record, the field and its Browse button, and what the panel's check wants around the name.
struct NameField {
    const char* panel;
    ScenarioLine line;
    std::size_t offset;
    int field, browse;
    // Placed around each test name so that the panel's own check passes and only the name's length
    // can cause a refusal.
    std::string prefix, suffix;
};

std::vector<NameField> nameFields() {
    ScenarioLine load = editLine(S_LOAD_CONTEXT);
    ScenarioLine reg = editLine(R_REGISTER_STATISTICS);
    // One statistic, one connection and a size are filled in because OK would otherwise be refused
    // for reasons that have nothing to do with the name.
    reg.command.params.registerStatistics.statistic[0] = 1;
    reg.command.params.registerStatistics.connection[0] = 1;
    reg.command.params.registerStatistics.maxSizeMB = 5;
    ScenarioLine set = editLine(R_SET_CONNECTIONS);
    set.command.params.setConnections.connection[0] = 1;
    set.command.params.setConnections.workingMode = 1;  // "Absorber File"
    set.command.params.setConnections.interPacketDelay = -1;
    return {{"Load Context", load, offsetof(LoadContextParams, path), 1040, 1086, "/tmp/", ".Ctx"},
            {"Register Statistics", reg, offsetof(RegisterStatisticsParams, file), 1067, 1086, "/tmp/", ".Log"},
            {"Set Connection(s)", set, offsetof(SetConnectionsParams, file), 1041, 1089, "/tmp/", ".bin"},
            {"Launch External Application", editLine(S_LAUNCH_EXTERNAL_APPLICATION), 0, 1040, 1086, "/bin/sh /tmp/",
             ".sh"}};
}

std::string nameIn(const ScenarioLine& line, std::size_t offset) {
    const char* field = reinterpret_cast<const char*>(line.command.params.raw) + offset;
    // A name that fills the field has no closing zero inside it, so the search stops at the
    // field's size.
    return std::string(field, strnlen(field, kNameFieldBytes));
}

// Edits the line of `f` whose name is `stored`; `edit` may change the panel before OK. The line
// after OK (unchanged when refused).
ScenarioLine editName(const NameField& f, const std::string& stored, const std::function<void(QWidget&)>& edit) {
    std::vector<ScenarioLine> lines = {f.line};
    // The bytes go straight into the record, past the panel, so a test can plant Latin-1 text
    // there. Names longer than the field are cut to its size.
    std::memcpy(lines[0].command.params.raw + f.offset, stored.data(), std::min(stored.size(), kNameFieldBytes));
    CEditCommand editor(nullptr, lines[0].isSenderPart != 0, lines, 0, EditAction::Modify);
    edit(*editor.panel());
    editor.OnOK();
    return lines[0];
}

// Stored names keep their bytes until edited; typed and browsed names are stored as UTF-8, all 255
// bytes of the field when they fill it; a longer one (counted in bytes) is refused, never cut.
TEST_F(EditorTest, NameFieldsKeepStoredBytesStoreUtf8AndRefuseWhatDoesNotFit) {
    for (const NameField& f : nameFields()) {
        SCOPED_TRACE(f.panel);
        // The literal is split after \xE9 because the following "e" would otherwise be read as
        // another hex digit of the escape.
        const std::string latin1 = f.prefix + "Donn\xE9" "es" + f.suffix;
        EXPECT_EQ(nameIn(editName(f, latin1, [](QWidget&) {}), f.offset), latin1) << "not edited";

        // The euro sign takes three bytes in UTF-8 and has no place in Latin-1, so this name
        // cannot pass through a Latin-1 conversion unharmed.
        const std::string utf8 = f.prefix + "Donn\xC3\xA9" "es/\xE2\x82\xAC" + f.suffix;
        const auto typed = [&](const std::string& text) {
            return [&f, text](QWidget& panel) { ctrl<QLineEdit>(&panel, f.field)->setText(QString::fromStdString(text)); };
        };
        EXPECT_EQ(nameIn(editName(f, latin1, typed(utf8)), f.offset), utf8) << "typed";

        // For "/tmp/" and ".Ctx" this is 255 - 5 - 4 = 246 letters, which makes exactly 255 bytes.
        const std::string full = f.prefix + std::string(255 - f.prefix.size() - f.suffix.size(), 'a') + f.suffix;
        const ScenarioLine filled = editName(f, "", typed(full));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(filled.command.params.raw) + f.offset, 255), full);

        // 255 characters or fewer, but more than 255 bytes.
        std::string over = f.prefix;
        while (over.size() + f.suffix.size() < 256) over += "\xC3\xA9";
        // With "/tmp/" and ".Ctx", 124 two-byte letters give 5 + 248 + 4 = 257 bytes in only 133
        // characters, so a check that counted characters would let it through.
        over += f.suffix;
        m_messages.clear();
        EXPECT_EQ(nameIn(editName(f, utf8, typed(over)), f.offset), utf8) << "refused";
        EXPECT_EQ(m_messages, std::vector<int>{kMsgNameTooLong});

        // A browsed path that does not fit leaves the field as it was.
        m_messages.clear();
        // Replaces the file dialog with a fixed answer of 5 + 252 = 257 bytes, two too many.
        const FileChooser previous = setFileChooser([&](QWidget*, const QString&, const QString&) {
            return QString::fromStdString("/tmp/" + std::string(252, 'b'));
        });
        QString shown;
        editName(f, utf8, [&](QWidget& panel) {
            ctrl<QPushButton>(&panel, f.browse)->click();
            // Copied out at once, because the panel is gone when editName returns.
            shown = ctrl<QLineEdit>(&panel, f.field)->text();
        });
        setFileChooser(previous);
        EXPECT_EQ(shown.toStdString(), utf8);
        ASSERT_FALSE(m_messages.empty());
        // Only the first message is checked, since editName still presses OK after the browsing.
        EXPECT_EQ(m_messages.front(), kMsgNameTooLong);
    }
}

TEST(EditionOptions, LocalTimeSurvivesARestart) {
    fmtest::TempEnv env;
    {
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        // The value itself does not matter: it creates the Settings section, without which the
        // choice would not be stored.
        user.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPORT"), 1003);
        user.sync();
    }
    for (const bool local : {true, false}) {
        // Starting from the opposite value makes each click a real change, in both directions.
        g_UseLocalTime = !local;
        int repaints = 0;
        CEditionOptions dialog(nullptr);
        dialog.m_repaintAll = [&] { ++repaints; };
        EXPECT_EQ(dialog.localChoice()->isChecked(), !local);
        (local ? dialog.localChoice() : dialog.utcChoice())->click();
        EXPECT_NE(dialog.localChoice()->isChecked(), dialog.utcChoice()->isChecked());
        dialog.OnOK();
        EXPECT_EQ(repaints, 1);
        EXPECT_EQ(g_UseLocalTime, local);
        // Reading the settings afresh plays the part of the restart; the global alone would not
        // show that the file was written.
        EXPECT_EQ(readToolSettings().useLocalTime, local);
    }
}

TEST(EditionOptions, WithoutTheSectionTheChoiceHoldsForThisRunOnly) {
    fmtest::TempEnv env;
    g_UseLocalTime = false;
    CEditionOptions dialog(nullptr);
    dialog.m_repaintAll = [] {};
    dialog.localChoice()->click();
    dialog.OnOK();
    EXPECT_TRUE(g_UseLocalTime);
    EXPECT_FALSE(readToolSettings().sectionFound);
    // Puts the global back, so that later tests do not start in local time.
    g_UseLocalTime = false;
}

ScenarioLine waitAt(int kind, int y, int mo, int d, int h) {
    ScenarioLine line = editLine(S_WAIT);
    // The record holds the month before the year, unlike this function's arguments.
    line.command.params.wait = {kind, mo, y, d, h, 0, 0};
    return line;
}

TEST(ShiftDateTime, ShiftsTheFirstAbsoluteWaitAndKeepsIntervals) {
    PartModel part(true);
    part.setLines({waitAt(kWaitDuration, 0, 0, 0, 0), waitAt(kWaitDateTime, 2023, 12, 31, 10),
                   waitAt(kWaitTimeOfDay, 2023, 1, 1, 5), waitAt(kWaitDateTime, 2024, 1, 1, 9)});
    CShiftDateTime dialog(nullptr, part);
    EXPECT_EQ(dialog.firstIndex(), 1);
    EXPECT_EQ(part.failedLine(), 1);
    EXPECT_EQ(dialog.firstText(), QStringLiteral("12/31/2023 10:00:00"));
    dialog.datePicker()->setDate(QDate(2024, 6, 15));
    dialog.timePicker()->setTime(QTime(8, 0, 0));
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // From 12/31/2023 10:00 to 1/1/2024 09:00 are 23 hours. The first wait moves to 6/15/2024
    // 08:00, so this one must land on 6/16 at 07:00.
    const WaitParams second = part.line(3).command.params.wait;
    EXPECT_EQ(std::vector<int>({second.year, second.month, second.day, second.hour}),
              std::vector<int>({2024, 6, 16, 7}));
    // A time-of-day wait is no fixed moment, so its hour and even its stored date stay as they
    // were.
    EXPECT_EQ(part.line(2).command.params.wait.hour, 5);
    EXPECT_EQ(part.line(2).command.params.wait.year, 2023);
}

}  // namespace
