// The main Start/Stop inputs filled from the startability checks and the receiver page's copy,
// decided end to end.
#include "engine/MainButtonsInputs.h"

#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/ReceiverPageState.h"
#include "core/SenderPageState.h"
#include "engine/stats/RuntimeRecords.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {
// Fills the global context, records and page states that FillMainButtonsInputs reads, since it
// takes nothing but the structure to fill. At the start only sender 4 and receiver 0 have an
// address, so each count in the tests can be traced to a known row.
class MainButtonsInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        g_Context.unitaryMode = 1;
        for (auto& r : g_SenderRecords) r.clear();
        for (auto& r : g_SenderAddressRows) r.reset();
        for (auto& r : g_ReceiverAddressRows) r.reset();
        g_SenderPageState.m_bExists = true;
        g_ReceiverPageState.m_bExists = true;
        g_ReceiverPageState.m_bReceiving = false;
        // Addresses are emptied in all 16 rows first; a leftover one could add to the startable
        // senders or receivers.
        for (int n = 0; n < 16; ++n) {
            g_Context.sender[n].address[0] = '\0';
            g_Context.receiver[n].address[0] = '\0';
            g_ReceiverPageState.m_AddressHasText[n] = false;
            g_ReceiverPageState.m_ModeSelection[n] = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
            g_ReceiverPageState.m_ProtocolSelection[n] = static_cast<std::int32_t>(ReceiverProtocolSelection::Udp);
        }
        std::strcpy(g_Context.sender[4].address, "192.0.2.7");
        g_Context.sender[4].port = 2009;
        g_Context.sender[4].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        std::strcpy(g_Context.receiver[0].address, "ANY_ADDRESS");
        g_Context.receiver[0].port = 5000;
        g_Context.receiver[0].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        g_ReceiverPageState.m_AddressHasText[0] = true;
        m_in.started = true;
    }
    void TearDown() override {
        // The page states are global and outlive the test, so they are marked as gone for whatever
        // runs next in the process.
        g_SenderPageState.m_bExists = false;
        g_ReceiverPageState.m_bExists = false;
    }
    MainButtonsInputs m_in;
};
}  // namespace

TEST_F(MainButtonsInputsTest, OneStartableIdleSenderAndAReadyReceiverGiveRow12Only) {
    FillMainButtonsInputs(m_in);
    EXPECT_TRUE(m_in.receiverPageExists);
    EXPECT_FALSE(m_in.receiving);
    EXPECT_TRUE(m_in.canStartAnyReceiver);
    EXPECT_EQ(m_in.startableIdleSenders, 1);
    EXPECT_EQ(m_in.activeSenders, 0);
    EXPECT_FALSE(m_in.anySenderActive);
    // Nothing sends and nothing receives, while one sender and one receiver could start: that
    // combination gives row 12 and no other.
    EXPECT_EQ(computeMainButtons(m_in, kNoMainButtonsRow).rows, std::vector<int>{12});
}

// Sender 4 is now running and counts as active, no longer as startable. Sender 7 takes its place
// as the one idle sender, so both counts are 1, and with the receiver running the result is row
// 11.
TEST_F(MainButtonsInputsTest, SendingRowAndRunningReceiverGiveRow11) {
    g_SenderRecords[4].running = 1;
    g_SenderRecords[4].status = 1;
    std::strcpy(g_Context.sender[7].address, "192.0.2.9");
    g_Context.sender[7].port = 2010;
    g_ReceiverPageState.m_bReceiving = true;
    FillMainButtonsInputs(m_in);
    EXPECT_EQ(m_in.startableIdleSenders, 1);
    EXPECT_EQ(m_in.activeSenders, 1);
    EXPECT_TRUE(m_in.anySenderActive);
    EXPECT_EQ(computeMainButtons(m_in, kNoMainButtonsRow).rows, std::vector<int>{11});
}
