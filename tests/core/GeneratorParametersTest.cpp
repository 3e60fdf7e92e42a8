// The generator block's default bytes, checked against offsets written out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/GeneratorParameters.h"

namespace {

// Writes the low byte first, so 1460 (0x5B4) becomes B4 05 00 00. Going through unsigned keeps the
// shifts well defined for negative values.
void putI32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(u >> (8 * i));
}

// Lays the values end to end, four bytes each. Nine values take 36 bytes, so the group at 316 ends
// exactly where the one at 352 begins.
void putGenerator(std::vector<unsigned char>& b, std::size_t at, std::initializer_list<int> v) {
    for (int x : v) {
        putI32(b, at, x);
        at += 4;
    }
}

}  // namespace

TEST(GeneratorParameters, DefaultBytesMatchTheTable) {
    // Starting from zeros makes every offset not written below an expectation too: it must be 0 in
    // the defaults.
    std::vector<unsigned char> want(680, 0);
    putI32(want, 0, 1);                                               // type: packets generator
    putGenerator(want, 12, {0, 0x5A, 0x41, 0x7A, 0x30, 0x31, 0x30, 0x39, 1});
    putI32(want, 308, 1);                                             // loopCount
    putGenerator(want, 316, {0, 1460, 128, 1460, 128, 1460, 1, 1460, 1});
    putGenerator(want, 352, {0, 0, 10, 500, 10, 100, 10, 200, 10});
    putI32(want, 404, 50);                                            // limitKbps
    want[408] = 1;                                                    // adjustDelay
    putI32(want, 412, 10);                                            // limitPps

    const GeneratorParameters g = DefaultGeneratorParameters();
    std::vector<unsigned char> got(680);
    // The struct must not be larger than the 680 bytes reserved here, or the copy would run past
    // the vector.
    std::memcpy(got.data(), &g, sizeof g);
    for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "offset " << i;
}
