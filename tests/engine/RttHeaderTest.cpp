/*
 * Pins the byte layout of the 14-byte RTT header by writing it, comparing raw bytes and reading it
 * back, then checks which magic values are recognised.
 */
#include "engine/net/RttHeader.h"

#include <gtest/gtest.h>

#include <array>

TEST(RttHeader, WireBytesAreLittleEndian) {
    std::array<std::uint8_t, 14> wire{};
    WriteRttHeader(wire.data(), RttHeader{RTT_MAGIC_SENDER, 0x01020304u, 0xA0B0C0D0u, 0x1234});
    // Three 4-byte fields and a 2-byte length, each with its low byte first: 0x01020304 becomes 04
    // 03 02 01.
    const std::array<std::uint8_t, 14> want{0x54, 0x87, 0x54, 0x41, 0x04, 0x03, 0x02, 0x01,
                                            0xD0, 0xC0, 0xB0, 0xA0, 0x34, 0x12};
    EXPECT_EQ(wire, want);
    const RttHeader back = ReadRttHeader(wire.data());
    EXPECT_EQ(back.magic, RTT_MAGIC_SENDER);
    EXPECT_EQ(back.sequence, 0x01020304u);
    EXPECT_EQ(back.sendTime, 0xA0B0C0D0u);
    EXPECT_EQ(back.length, 0x1234);
}

TEST(RttHeader, RecognisesBothMagicsOnly) {
    std::array<std::uint8_t, 14> wire{};
    WriteRttHeader(wire.data(), RttHeader{RTT_MAGIC_GENERATOR, 0, 0, 0});
    EXPECT_EQ(wire[0], 0x97);
    EXPECT_TRUE(HasRttMagic(wire.data()));
    WriteRttHeader(wire.data(), RttHeader{RTT_MAGIC_SENDER, 0, 0, 0});
    EXPECT_TRUE(HasRttMagic(wire.data()));
    // Changes the last magic byte from 0x41 to 0x42, so a match on the first three bytes is not
    // enough.
    wire[3] = 0x42;
    EXPECT_FALSE(HasRttMagic(wire.data()));
}
