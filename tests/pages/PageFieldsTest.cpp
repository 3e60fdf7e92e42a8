// The row fields of the receiver and sender parameters pages as a user edits them, offscreen and
// active: port fields judged only when the user leaves them, out-of-range ports red with a beep,
// ports the program writes (a load, New, a row copy, the bulk commands) judged at once as the
// user's are, the mouse placing the caret and selecting in the editable fields, Return closing an
// open auto-complete list, the export status drawn on the button face.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "controls/ACEdit.h"
#include "controls/ACListWnd.h"
#include "controls/CxSkinButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "engine/StartabilityChecks.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "widgets/Beep.h"
#include "widgets/ColorRef.h"
#include "widgets/SystemColors.h"

namespace {

struct FocusRecorder : MainWindowLink {
    int focusedStart = 0;
    void focusStartSenderAndReceiver() override { ++focusedStart; }
};

enum class Side { Receiver, Sender };
void PrintTo(Side side, std::ostream* os) { *os << (side == Side::Receiver ? "receiver" : "sender"); }

// One page of either side, shown and active, with a beep counter.
class PageFields : public ::testing::TestWithParam<Side> {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (int n = 0; n < kConnectionCount; ++n) {
            const auto i = static_cast<std::size_t>(n);
            g_Context.receiver[n].receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
            g_ReceiverRecords[i].clear();
            g_ReceiverAddressRows[i].reset();
            g_SenderRecords[i].clear();
            g_SenderAddressRows[i].reset();
        }
        m_oldBeep = controls::setBeepHook([this] { ++m_beeps; });
        g_pMainWindow = &m_main;
        if (GetParam() == Side::Receiver) {
            auto page = std::make_unique<CReceiver>();
            g_pReceiver = page.get();
            m_receiver = page.get();
            m_page = std::move(page);
        } else {
            auto page = std::make_unique<CSenderParameters>();
            page->UpdateFromConfig();
            m_sender = page.get();
            m_page = std::move(page);
        }
        m_page->resize(m_page->sizeHint().expandedTo(QSize(900, 600)));
        m_page->show();
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get(), 2000));
    }
    void TearDown() override {
        if (m_receiver != nullptr) {
            g_pReceiver = nullptr;
        }
        m_page.reset();
        g_bReceiverRunning = 0;
        JoinReceiveThreads();
        g_pMainWindow = nullptr;
        controls::setBeepHook(std::move(m_oldBeep));
    }

    CMyEdit* port(int n) const {
        const auto i = static_cast<std::size_t>(n);
        return m_receiver != nullptr ? m_receiver->m_edtPort[i] : m_sender->m_edtPort[i];
    }
    ConnectionConfig& record(int n) const { return m_receiver != nullptr ? g_Context.receiver[n] : g_Context.sender[n]; }
    CACEdit* address(int n) const {
        return m_receiver != nullptr ? m_receiver->addressField(n) : m_sender->addressField(n);
    }
    // Some other focusable field of the page: row 1's port.
    QWidget* elsewhere() const { return port(1); }
    AddressPage& page() const {
        return m_receiver != nullptr ? static_cast<AddressPage&>(*m_receiver) : static_cast<AddressPage&>(*m_sender);
    }
    void updateFromConfig() const {
        if (m_receiver != nullptr) m_receiver->UpdateFromConfig();
        else m_sender->UpdateFromConfig();
    }
    // A click on row n's label: selects the copy source, or copies the source onto row n.
    void clickLabel(int n) const {
        page().OnLButtonDown(Qt::LeftButton, Qt::NoModifier, page().rowLabel(n)->geometry().center());
    }
    int labelId(int n) const { return m_receiver != nullptr ? 1740 + n : 1214 + n; }
    // Row n: a UDP row on 127.0.0.1:port, receiving as an Absorber on the receiver side.
    void usableRow(int n, std::int32_t port) const {
        ConnectionConfig& c = record(n);
        std::strcpy(c.address, m_receiver != nullptr ? "ANY_ADDRESS" : "127.0.0.1");
        c.port = port;
        c.portInvalid = 0;
        c.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
        c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
    }
    // Whether row n may start: the sender's startability, the receiver's copy-source rule.
    bool rowMayStart(int n) {
        if (m_sender != nullptr) return IsSenderCnxStartable(n);
        int reason = 0;
        return IsReceiverCnxStartable(n, &reason);
    }
    // The user types `text` into row n's port field and leaves it for row 1's (row 2's from row 1).
    void typePort(int n, const char* text) {
        CMyEdit* field = port(n);
        focusOn(field);
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(text));
        focusOn(n == 1 ? port(2) : elsewhere());
    }
    // Row n's port field as shown: its text, red or not, the record's portInvalid and, with
    // `usable`, whether the row may start.
    void expectPort(int n, const char* text, bool red, const char* when, bool usable = true) {
        CMyEdit* field = port(n);
        EXPECT_EQ(field->text(), QString::fromLatin1(text)) << when;
        EXPECT_EQ(field->m_bInvalidShown, red ? 1 : 0) << when;
        EXPECT_EQ(field->currentColors().text == controls::kRed, red) << when;
        EXPECT_EQ(record(n).portInvalid, red ? 1 : 0) << when;
        if (usable) {
            EXPECT_EQ(rowMayStart(n), !red) << when;
        }
    }

    static void focusOn(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    FocusRecorder m_main;
    std::unique_ptr<QWidget> m_page;
    CReceiver* m_receiver = nullptr;
    CSenderParameters* m_sender = nullptr;
    int m_beeps = 0;
    controls::BeepHook m_oldBeep;
};

TEST_P(PageFields, PortIsJudgedOnlyWhenTheUserLeavesIt) {
    CMyEdit* field = port(0);
    focusOn(field);
    ASSERT_TRUE(field->hasFocus());
    field->setText(QStringLiteral("2009"));
    field->end(false);
    for (int k = 0; k < 4; ++k) QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString()) << "nothing written while the field has the focus";
    EXPECT_EQ(record(0).portInvalid, 1);
    QTest::keyClicks(field, QStringLiteral("5000"));
    EXPECT_EQ(field->text(), QStringLiteral("5000"));
    EXPECT_EQ(record(0).port, 5000);
    EXPECT_EQ(record(0).portInvalid, 0);
    EXPECT_EQ(m_beeps, 0);

    focusOn(elsewhere());
    EXPECT_EQ(field->text(), QStringLiteral("5000"));
    EXPECT_EQ(field->m_bInvalidShown, 0);
    EXPECT_EQ(record(0).port, 5000);
}

TEST_P(PageFields, OutOfRangePortTurnsRedWithABeepWhenLeft) {
    struct Case {
        const char* typed;
        const char* after;
    };
    const Case cases[] = {{"70000", "70000"}, {"", "0"}};
    for (const Case& c : cases) {
        CMyEdit* field = port(0);
        focusOn(field);
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        const int beepsBefore = m_beeps;
        focusOn(elsewhere());
        EXPECT_EQ(field->text(), QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(field->m_bInvalidShown, 1) << c.typed;
        EXPECT_EQ(field->currentColors().text, controls::kRed) << c.typed;
        EXPECT_GT(m_beeps, beepsBefore) << c.typed;
        EXPECT_EQ(record(0).portInvalid, 1) << c.typed;
        // Back in range: black again once judged.
        focusOn(field);
        field->setText(QStringLiteral("6000"));
        focusOn(elsewhere());
        EXPECT_EQ(field->m_bInvalidShown, 0) << c.typed;
        EXPECT_EQ(record(0).portInvalid, 0) << c.typed;
    }
}

// A loaded out-of-range port shows red and its row cannot start, whatever portInvalid the file
// held; a valid one loaded over a red mark shows black and its row can start.
TEST_P(PageFields, LoadedPortIsJudgedAtOnce) {
    usableRow(6, 70000);
    updateFromConfig();
    expectPort(6, "70000", true, "out of range loaded");
    usableRow(6, 2010);
    record(6).portInvalid = 1;
    updateFromConfig();
    expectPort(6, "2010", false, "valid loaded over the red mark");
}

// The row copy onto a row whose port the user left out of range: the copied port shows black, the
// row may start and may be a copy source in turn, like the row it was copied from.
TEST_P(PageFields, RowCopyOntoAnInvalidPortMakesTheRowWhole) {
    usableRow(0, 2009);
    usableRow(6, 2010);
    updateFromConfig();
    typePort(6, "70000");
    expectPort(6, "70000", true, "before the copy");
    EXPECT_TRUE(rowMayStart(0));
    clickLabel(6);
    EXPECT_EQ(page().m_DragSourceLabel, -1) << "a row with an invalid port is no copy source";
    clickLabel(0);
    ASSERT_EQ(page().m_DragSourceLabel, labelId(0));
    clickLabel(6);
    expectPort(6, "2009", false, "after the copy");
    clickLabel(6);
    EXPECT_EQ(page().m_DragSourceLabel, labelId(6)) << "the copied row is a copy source";
}

// New after the user left a red port: the default port shows black and may start again; a
// program write into the field that has the focus is judged too.
TEST_P(PageFields, NewClearsARedPortMark) {
    usableRow(0, 2009);
    updateFromConfig();
    typePort(0, "70000");
    expectPort(0, "70000", true, "the user's red mark");
    CMyEdit* field = port(0);
    g_Context = MakeDefaultContext();
    focusOn(field);
    updateFromConfig();
    const std::string want = std::to_string(record(0).port);
    expectPort(0, want.c_str(), false, "after New", false);
}

// Closing the page while the user is in an edited field calls nothing of the page back: the
// field's focus loss comes while the page is half destroyed.
TEST_P(PageFields, ClosingThePageInAnEditedFieldWritesNothing) {
    CMyEdit* field = m_receiver != nullptr ? port(3) : m_sender->m_edtFileName[3];
    focusOn(field);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("1234"));
    ASSERT_TRUE(field->hasFocus());
    ConnectionConfig& c = record(3);
    c.port = 5;
    std::strcpy(c.fileName, "kept");
    if (m_receiver != nullptr) g_pReceiver = nullptr;
    m_receiver = nullptr;
    m_sender = nullptr;
    m_page.reset();
    EXPECT_EQ(c.port, 5);
    EXPECT_STREQ(c.fileName, "kept");
}

TEST_P(PageFields, ReturnWithTheListOpenOnlyClosesIt) {
    CACEdit* field = address(0);
    theApp.m_bAutoCompleteActive = 1;
    field->AddSearchString(QStringLiteral("127.0.0.1"));
    field->AddSearchString(QStringLiteral("127.0.0.2"));
    focusOn(field);
    field->SetProgramText(QString());
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(field->dropDownOpen());
    const int checkedBefore = m_main.focusedStart;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->dropDownOpen());
    EXPECT_EQ(m_main.focusedStart, checkedBefore) << "no forced row check";
    EXPECT_TRUE(field->hasFocus());
    // With the list closed Return runs the forced check.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(m_main.focusedStart, checkedBefore + 1);
}

// The interface buttons show their socket picture, enabled or not.
TEST_P(PageFields, InterfaceButtonsShowTheirPicture) {
    CxSkinButton* button = m_receiver != nullptr ? m_receiver->m_btnInterface[0] : m_sender->m_btnInterface[0];
    for (const bool enabled : {true, false}) {
        button->setEnabled(enabled);
        const QImage face = button->grab().toImage();
        ASSERT_EQ(face.size(), QSize(14, 14));
        int dark = 0;
        for (int y = 3; y < 11; ++y)
            for (int x = 3; x < 11; ++x) dark += qGray(face.pixel(x, y)) < 180 ? 1 : 0;
        EXPECT_GT(dark, 16) << "enabled " << enabled;
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, PageFields, ::testing::Values(Side::Receiver, Side::Sender),
                         [](const ::testing::TestParamInfo<Side>& info) {
                             return info.param == Side::Receiver ? std::string("Receiver") : std::string("Sender");
                         });

// Editable fields of the rows: a click places the caret, a drag selects.
class EditableRowFields : public PageFields {};

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_P(EditableRowFields, ClickPlacesTheCaretAndDragSelects) {
    std::vector<std::pair<const char*, QLineEdit*>> fields{{"port", port(3)}};
    if (m_sender != nullptr) fields.emplace_back("file", m_sender->m_edtFileName[3]);
    for (const auto& [name, field] : fields) {
        field->setText(name == std::string("port") ? QStringLiteral("12345") : QStringLiteral("/tmp/a/b/c/d.bin"));
        field->setCursorPosition(0);
        const int y = field->height() / 2;
        const QPoint right(field->width() - 3, y);
        const QPoint left(2, y);
        mouse(field, QEvent::MouseButtonPress, right, Qt::LeftButton);
        mouse(field, QEvent::MouseButtonRelease, right, Qt::NoButton);
        EXPECT_EQ(field->cursorPosition(), field->text().size()) << name;

        mouse(field, QEvent::MouseButtonPress, left, Qt::LeftButton);
        EXPECT_EQ(field->cursorPosition(), 0) << name;
        mouse(field, QEvent::MouseMove, right, Qt::LeftButton);
        mouse(field, QEvent::MouseButtonRelease, right, Qt::NoButton);
        EXPECT_EQ(field->selectedText(), field->text()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, EditableRowFields, ::testing::Values(Side::Receiver, Side::Sender),
                         [](const ::testing::TestParamInfo<Side>& info) {
                             return info.param == Side::Receiver ? std::string("Receiver") : std::string("Sender");
                         });

class ReceiverExportStatus : public PageFields {};

TEST_P(ReceiverExportStatus, IsDrawnOnTheButtonFace) {
    for (int state = 0; state < 2; ++state) {
        m_receiver->SetExportState(state);
        EXPECT_EQ(m_receiver->m_ExportStatus->currentColors().background, controls::GetSysColor(controls::kColorBtnFace))
            << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Receiver, ReceiverExportStatus, ::testing::Values(Side::Receiver));

}  // namespace
