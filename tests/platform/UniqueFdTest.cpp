#include "platform/UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace platform;

namespace {
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    {
        UniqueFd a(fds[0]);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a.valid());
        EXPECT_EQ(b.get(), fds[0]);
        EXPECT_TRUE(isOpen(fds[0]));
    }
    EXPECT_FALSE(isOpen(fds[0]));
}

TEST(CloseAndInvalidate, ClosesAndMarksTheDescriptor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int fd = fds[0];
    CloseAndInvalidate(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(isOpen(fds[0]));
    CloseAndInvalidate(fd);  // already invalid: nothing happens
    EXPECT_EQ(fd, -1);
    ::close(fds[1]);
}
