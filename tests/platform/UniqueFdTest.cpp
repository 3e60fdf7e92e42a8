/*
 * Checks who closes a file descriptor: UniqueFd passes ownership on by move, and AtomicFd closes
 * what it holds on reset and on destruction but hands it over open on take. Pipes supply the real
 * descriptors.
 */
#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "platform/AtomicFd.h"

using namespace platform;

namespace {
// F_GETFD fails on a closed descriptor. The kernel reuses numbers, so the answer is about the old
// file only while nothing new has been opened.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    {
        UniqueFd a(fds[0]);
        UniqueFd b(std::move(a));
        // The source has to be empty after the move, or both destructors would close the same
        // number.
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), fds[0]);
        EXPECT_TRUE(isOpen(fds[0]));
    }
    EXPECT_FALSE(isOpen(fds[0]));
}

TEST(AtomicFd, ClosesOnResetTakeAndDestruction) {
    int first[2], second[2];
    ASSERT_EQ(::pipe(first), 0);
    ASSERT_EQ(::pipe(second), 0);
    {
        AtomicFd fd;
        EXPECT_EQ(fd.load(), -1);
        fd.reset(first[0]);
        EXPECT_EQ(fd.load(), first[0]);
        fd.reset(UniqueFd(second[0]));  // the one held before is closed
        EXPECT_FALSE(isOpen(first[0]));
        EXPECT_EQ(fd.load(), second[0]);
        {
            UniqueFd taken = fd.take();  // handed over open: the taker closes it
            EXPECT_EQ(fd.load(), -1);
            EXPECT_TRUE(isOpen(second[0]));
        }
        EXPECT_FALSE(isOpen(second[0]));
        // Left in the holder on purpose, so that the end of the block tests the destructor.
        fd.reset(first[1]);
    }
    EXPECT_FALSE(isOpen(first[1]));  // closed with its holder
    ::close(second[1]);
}
