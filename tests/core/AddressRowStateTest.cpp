// The plain row state of the address fields: whole copies, the tooltip bound, reset.
#include "core/AddressRowState.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

// The tooltip is set first and the interface second, so a setter that replaced the whole record
// would lose the tooltip.
TEST(AddressRowState, SettersKeepTheOtherParts) {
    AddressRowState row;
    row.setToolTipText("10.0.0.1");
    std::array<std::uint8_t, 16> v6{};
    v6[0] = 0xfe;
    v6[1] = 0x80;
    std::array<std::uint32_t, 16> zones{};
    zones[2] = 3;
    row.setInterface(3, 0x0100000a, v6, zones);
    const AddressParts p = row.parts();
    EXPECT_EQ(p.m_ToolTipText, "10.0.0.1");
    EXPECT_EQ(p.m_InterfaceIndex, 3u);
    EXPECT_EQ(p.m_InterfaceIPv4, 0x0100000au);
    EXPECT_EQ(p.m_InterfaceIPv6, v6);
    EXPECT_EQ(p.m_ZoneIndices[2], 3u);
}

TEST(AddressRowState, ToolTipIsBounded) {
    AddressRowState row;
    row.setToolTipText(std::string(800, 'a'));
    // The limit counts bytes, and setParts below must apply it just as setToolTipText does.
    EXPECT_EQ(row.parts().m_ToolTipText.size(), AddressRowState::kToolTipMax);
    AddressParts p;
    p.m_ToolTipText = std::string(600, 'b');
    row.setParts(p);
    EXPECT_EQ(row.parts().m_ToolTipText, std::string(AddressRowState::kToolTipMax, 'b'));
}

TEST(AddressRowState, ToolTipCutEndsOnACharacterBoundary) {
    AddressRowState row;
    // 498 ASCII bytes, then two-byte characters: the one across byte 499 is dropped whole.
    const std::string text = std::string(498, 'a') + "\xC3\xA9\xC3\xA9";
    row.setToolTipText(text);
    EXPECT_EQ(row.parts().m_ToolTipText, std::string(498, 'a'));
    // A four-byte character ending exactly at byte 499 is kept.
    const std::string exact = std::string(495, 'b') + "\xF0\x9F\x98\x80" + "cc";
    row.setToolTipText(exact);
    EXPECT_EQ(row.parts().m_ToolTipText, std::string(495, 'b') + "\xF0\x9F\x98\x80");
    AddressParts p;
    // 497 + 3 = 500 is one byte too many, so the whole character goes.
    p.m_ToolTipText = std::string(497, 'd') + "\xE2\x82\xAC";  // a three-byte character across the end
    row.setParts(p);
    EXPECT_EQ(row.parts().m_ToolTipText, std::string(497, 'd'));
}

TEST(AddressRowState, ResetClearsFlagsAndParts) {
    AddressRowState row;
    // The flags are set directly and lie outside AddressParts, so reset() has to clear them as
    // well as the parts.
    row.m_bAddressUnusable = 1;
    row.m_bCheckPending = 1;
    row.setInterface(7, 1, {}, {});
    row.reset();
    EXPECT_EQ(row.m_bAddressUnusable, 0);
    EXPECT_EQ(row.m_bCheckPending, 0);
    EXPECT_EQ(row.parts().m_InterfaceIndex, 0u);
}

TEST(AddressRowState, InterfaceChoiceIsNeverSeenHalfWritten) {
    // Uses a row of the global table, which is why the test resets it at the end.
    AddressRowState& row = g_SenderAddressRows[15];
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            const AddressParts p = row.parts();
            // The writer stores the same number as index, IPv4 address and in each zone. A copy
            // mixing two writes would therefore hold unequal numbers and be counted as torn.
            torn += (p.m_InterfaceIPv4 == p.m_InterfaceIndex && p.m_ZoneIndices[5] == p.m_InterfaceIndex) ? 0 : 1;
        }
    });
    for (std::uint32_t i = 0; i < 20000; ++i) {
        std::array<std::uint32_t, 16> zones{};
        zones.fill(i);
        row.setInterface(i, i, {}, zones);
    }
    // The reader loops until it sees this, so it must be set before join() or the test would wait
    // forever.
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    row.reset();
}
