// The statistics tables as widgets: a hidden table still updates the runtime records and the row
// Start buttons on refresh, a painted row, the headings, the column chooser and the companion list.
#include "ControlsFixture.h"

#include "controls/CxSkinButton.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "core/ReceiverPageState.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStatisticsRows.h"

#include <QLabel>
#include <cstring>

using namespace controls;

namespace {
class StatisticsTableTest : public fmtest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        g_Context = MakeDefaultContext();
        for (auto& r : g_SenderRecords) {
            r.clear();
        }
        for (auto& r : g_ReceiverRecords) {
            r.clear();
        }
        theApp.m_bStarted = 1;
    }
    void TearDown() override {
        theApp.m_bStarted = 0;
        CMyListCtrl::clearHeadingLabels();
        CMyListCtrl::setColumnChooser(nullptr);
        ControlsTest::TearDown();
    }
};
}  // namespace

TEST_F(StatisticsTableTest, HiddenTableStillUpdatesRecordsAndStartButtons) {
    RuntimeStatisticsRows rows([](int n) { return n != 5; }, [] { return false; });
    CMyListCtrl table;
    table.resize(350, 256);
    table.setRows(&rows);
    CxSkinButton startFailed;
    CxSkinButton startOff;
    table.setRowStartButton(2, &startFailed);
    table.setRowStartButton(5, &startOff);
    table.SetupColumns();
    g_SenderRecords[2].status = 3;
    g_SenderRecords[2].statusText.set("Connection refused");
    g_SenderRecords[3].status = 1;
    g_SenderRecords[3].running = 1;
    g_SenderRecords[3].errorFlag = 1;
    ASSERT_FALSE(table.isVisible());
    table.refreshLines();
    EXPECT_EQ(g_SenderRecords[2].errorFlag.load(), 1);
    EXPECT_EQ(table.line(2).kind, StatisticsLine::Kind::Text);
    EXPECT_EQ(table.line(2).text, "Connection refused");
    EXPECT_EQ(g_SenderRecords[3].errorFlag.load(), 0);
    EXPECT_EQ(g_SenderRecords[3].shownRunning.load(), 1);
    EXPECT_TRUE(startFailed.isEnabled());
    EXPECT_FALSE(startOff.isEnabled());
    // Stopped after the failure: the error text stays until the row sends again.
    g_SenderRecords[2].status = 0;
    table.refreshLines();
    EXPECT_EQ(table.line(2).kind, StatisticsLine::Kind::Text);
    EXPECT_EQ(table.line(2).color, kIdleGrey);
}

TEST_F(StatisticsTableTest, PaintsOneRowWithStripeSeparatorsAndNavyValues) {
    RuntimeStatisticsRows rows([](int) { return true; }, [] { return false; });
    CMyListCtrl table;
    table.resize(350, 258);  // lines of 16 pixels from y = 2; columns of 50 pixels
    table.setRows(&rows);
    table.SetupColumns();
    g_Context.senderColumns[2] = kEmptyColumn;
    g_Context.sender[0].protocol = 1;
    g_SenderRecords[0].status = 1;
    g_SenderRecords[0].bytesSent = 123456;
    g_SenderRecords[0].txBitRate = 1e6;
    table.refreshLines();
    const QImage img = table.grab().toImage();
    auto at = [&img](int x, int y) { return toColorRef(img.pixelColor(x, y)); };
    EXPECT_EQ(at(25, 3), kRowLight);
    EXPECT_EQ(at(25, 19), kRowDark);
    EXPECT_EQ(at(50, 10), kSeparator);
    EXPECT_EQ(at(100, 10), kSeparator);
    EXPECT_NE(at(150, 10), kSeparator);  // the empty slot 2 has none
    int navy = 0;
    for (int x = 0; x < 350; ++x) {
        for (int y = 2; y < 18; ++y) {
            const QColor c = img.pixelColor(x, y);
            navy += (c.blue() > c.red() + 40 && c.blue() > c.green() + 40) ? 1 : 0;
        }
    }
    EXPECT_GT(navy, 20);
}

TEST_F(StatisticsTableTest, HeadingsFollowTheColumnsAndTheChooser) {
    QWidget page;
    std::vector<QLabel*> labels;
    for (int i = 0; i < 5; ++i) {
        labels.push_back(new QLabel(&page));
    }
    CMyListCtrl::registerHeadingLabels(false, labels);
    auto* gone = new QLabel;
    CMyListCtrl::registerHeadingLabels(false, {gone});
    delete gone;
    g_Context.receiverColumns = {4, 40, -1, 11, 12};  // 40: out of range, shown as empty
    CMyListCtrl table;
    table.m_bSenderTable = 0;
    table.SetupColumns();
    EXPECT_EQ(table.m_bRowsCreated, 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Rx Throughput"));
    EXPECT_EQ(labels[1]->text(), QString());
    EXPECT_EQ(labels[2]->text(), QString());
    EXPECT_EQ(labels[3]->text(), QStringLiteral("\nJitter"));
    EXPECT_EQ(table.columns(), (std::vector<int>{4, -1, -1, 11, 12}));
    bool askedSender = true;
    CMyListCtrl::setColumnChooser([&askedSender](bool sender) {
        askedSender = sender;
        g_Context.receiverColumns[1] = 8;
        return true;
    });
    table.ChooseColumns();
    EXPECT_FALSE(askedSender);
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Data Not Echoed"));
}

TEST_F(StatisticsTableTest, ReceiverTableShowsReasonsWhileReceiving) {
    RuntimeStatisticsRows rows;
    CMyListCtrl table;
    table.m_bSenderTable = 0;
    table.setRows(&rows);
    table.SetupColumns();
    g_ReceiverRecords[1].status = 4;
    table.refreshLines();
    EXPECT_EQ(table.line(1).kind, StatisticsLine::Kind::Empty);
    g_ReceiverPageState.m_bReceiving = true;
    table.refreshLines();
    g_ReceiverPageState.m_bReceiving = false;
    EXPECT_EQ(table.line(1).text, "Problem: the port number is invalid.");
}

TEST_F(StatisticsTableTest, DestinationListAndPlainStripes) {
    RuntimeStatisticsRows rows([](int) { return true; }, [] { return false; });
    std::strcpy(g_Context.sender[0].address, "a-very-long-host-name.in.a.deep.subdomain.example.org.net");
    g_Context.sender[0].port = 70000;
    CMyListCtrl2 list;
    list.resize(300, 258);
    list.setRows(&rows);
    list.SetupRows();
    list.refreshLines();
    EXPECT_LE(list.fontMetrics().horizontalAdvance(QString::fromStdString(list.line(0).address)), 180);
    EXPECT_TRUE(list.line(0).address.ends_with("..."));
    EXPECT_EQ(list.line(0).portColor, kRed);
    EXPECT_EQ(toColorRef(list.grab().toImage().pixelColor(240, 10)), kSeparator);
    list.m_bDestinations = 0;
    EXPECT_EQ(list.separatorPositions(), (std::array<int, 2>{-1, -1}));
    list.m_bSeparators = 1;
    EXPECT_EQ(list.separatorPositions(), (std::array<int, 2>{215, -1}));
    list.m_bLinesAt49And273 = 1;
    EXPECT_EQ(list.separatorPositions(), (std::array<int, 2>{49, 273}));
    list.m_bLineAt208 = 1;
    list.m_bLinesAt49And273 = 0;
    EXPECT_EQ(list.separatorPositions(), (std::array<int, 2>{208, -1}));
    EXPECT_EQ(toColorRef(list.grab().toImage().pixelColor(208, 10)), kSeparator);
}
