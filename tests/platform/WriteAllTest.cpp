/*
 * Checks that WriteAll writes a whole buffer or returns the error number that stopped it, with 0
 * for success. A pipe with a reader thread tests long writes, while a full device and an invalid
 * descriptor test the failures.
 */
#include "platform/WriteAll.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

using platform::UniqueFd;
using platform::WriteAll;

// A pipe takes a large buffer in pieces: every byte arrives, in order.
TEST(WriteAll, WritesTheWholeBufferThroughShortWrites) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    UniqueFd in(fds[0]), out(fds[1]);
    // 1 << 20 is 1,048,576 bytes, more than a Linux pipe holds by default, so the writer depends
    // on the reader draining it meanwhile.
    std::vector<unsigned char> data(1 << 20);
    // The product is cut to a byte: index 37 gives 259, stored as 3.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> got;
    std::thread reader([&] {
        unsigned char buf[4096];
        for (;;) {
            const ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
    });
    EXPECT_EQ(WriteAll(out.get(), data.data(), data.size(), ENOSPC), 0);
    // Closing the write end gives the reader its end of file; without it the join would wait
    // forever.
    out.reset();
    reader.join();
    EXPECT_EQ(got, data);
}

struct FailCase {
    const char* name;
    const char* path;  // nullptr: a closed descriptor
    int expected;
};

class WriteAllFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(WriteAllFails, GivesTheReason) {
    const FailCase& c = GetParam();
    UniqueFd fd(c.path != nullptr ? ::open(c.path, O_WRONLY | O_CLOEXEC) : -1);
    // Not every system has the device, and its absence says nothing about WriteAll.
    if (c.path != nullptr && !fd.valid()) GTEST_SKIP() << c.path << " cannot be opened here";
    const char text[] = "data";
    // The errno of the failed write must come back, not the EIO passed as the last argument.
    EXPECT_EQ(WriteAll(fd.get(), text, sizeof text, EIO), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteAllFails,
                         ::testing::Values(FailCase{"full_device", "/dev/full", ENOSPC},
                                           FailCase{"closed", nullptr, EBADF}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a length of zero even the invalid descriptor -1 brings no error.
TEST(WriteAll, NothingToWriteIsDone) { EXPECT_EQ(WriteAll(-1, "", 0, EIO), 0); }
