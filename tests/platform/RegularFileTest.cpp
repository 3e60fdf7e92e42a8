/*
 * Checks that opening a path gives a descriptor for regular files only, and that a FIFO neither
 * hangs the caller nor is replaced. The files are built in the fixture's temporary folder. Tests
 * that use a FIFO first start a helper thread that would release a stuck open after a delay, and
 * set the shared m_done at their end so that the thread stops early.
 */
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class RegularFileTest : public fmtest::TempEnvTest {
protected:
    // Opens `fifo` for writing after a while, so that a blocking open of it fails the test
    // instead of hanging it; stops as soon as `done` is set.
    std::jthread unblockLater(const std::string& fifo) {
        return std::jthread([this, fifo] {
            // 200 waits of 50 ms leave the code under test about 10 s to return by itself before
            // the second loop steps in.
            for (int i = 0; i < 200 && !m_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 100 && !m_done; ++i) {
                // A non-blocking open for writing fails with ENXIO while nobody has the FIFO open
                // for reading. Success therefore means that a reader was there, and the open and
                // close let it go on.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    std::atomic<bool> m_done{false};
};

struct OpenCase {
    const char* name;
    const char* path;  // in the temporary folder unless absolute
    int flags;
    int error;  // 0: opened
};

TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingWaits) {
    const std::string fifo = m_env.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(m_env.file("folder").c_str(), 0700), 0);
    std::ofstream(m_env.file("plain")) << "text";
    std::jthread guard = unblockLater(fifo);
    const OpenCase cases[] = {
        {"regular_read", "plain", O_RDONLY, 0},
        {"new_file", "new", O_WRONLY | O_CREAT | O_TRUNC, 0},
        {"fifo_read", "pipe", O_RDONLY, EINVAL},
        {"fifo_write", "pipe", O_WRONLY | O_CREAT | O_TRUNC, ENXIO},  // no reader: the open itself fails
        {"fifo_append", "pipe", O_WRONLY | O_CREAT | O_APPEND, ENXIO},
        {"folder", "folder", O_RDONLY, EISDIR},
        {"device", "/dev/null", O_RDONLY, EINVAL},
        {"missing", "missing", O_RDONLY, ENOENT},
    };
    for (const OpenCase& c : cases) {
        const std::string path = c.path[0] == '/' ? std::string(c.path) : m_env.file(c.path);
        errno = 0;
        const platform::UniqueFd fd = platform::openRegularFile(path.c_str(), c.flags);
        // Saved at once, because the checks below may make calls that change errno.
        const int error = errno;
        EXPECT_EQ(fd.valid(), c.error == 0) << c.name;
        if (c.error != 0) {
            EXPECT_EQ(error, c.error) << c.name;
        } else if (fd) {
            EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0) << c.name << ": left non-blocking";
            EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0) << c.name;
        }
    }
    // The guard joins its thread when it is destroyed. Without this flag the end of the test would
    // wait out the helper's loops.
    m_done = true;
}

TEST_F(RegularFileTest, TruncatesOnlyOnceKnownRegular) {
    const std::string plain = m_env.file("plain");
    std::ofstream(plain) << "old text";
    {
        const platform::UniqueFd fd = platform::openRegularFile(plain.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_TRUE(fd);
        ASSERT_EQ(::write(fd.get(), "new", 3), 3);
    }
    std::ifstream in(plain);
    // The new text is shorter than the old on purpose: without the truncation the file would read
    // "new text".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
}

// A FIFO where the settings file belongs neither blocks the start-up nor is read: the settings
// are empty and cannot be saved there.
TEST_F(RegularFileTest, SettingsFileThatIsAFifoIsNotRead) {
    ASSERT_EQ(::mkdir(m_env.file("config/Orvane").c_str(), 0700), 0);
    const std::string fifo = m_env.file("config/Orvane/FlowmillV2.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::jthread guard = unblockLater(fifo);
    platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    EXPECT_FALSE(store.value(QStringLiteral("Settings"), QStringLiteral("RPCPort")).has_value());
    store.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPort"), 1003);
    EXPECT_FALSE(store.sync());
    m_done = true;
    struct stat st {};
    // lstat looks at the name itself. The FIFO must still be there, so the failed sync has not put
    // a regular file in its place.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
