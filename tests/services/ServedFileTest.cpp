/*
 * Checks which paths OpenServedFile opens below a root folder and which it refuses. The fixture
 * builds a root with regular files, a link to the inside, a link to the outside and a fifo, and
 * puts one more file beside the root.
 */
#include "services/ServedFile.h"

#include "TempEnv.h"
#include "TransferPeer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ServedFileTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_root = m_env.file("root");
        ::mkdir(m_root.c_str(), 0755);
        ::mkdir((m_root + "/sub").c_str(), 0755);
        fttest::writeFile(m_root + "/a.bin", fttest::randomBytes(1000));
        fttest::writeFile(m_root + "/sub/b.bin", fttest::randomBytes(10));
        fttest::writeFile(m_env.file("outside.bin"), fttest::randomBytes(10));
        ::symlink(m_env.file("outside.bin").c_str(), (m_root + "/out-link").c_str());
        ::symlink("sub/b.bin", (m_root + "/in-link").c_str());
        ::mkfifo((m_root + "/fifo").c_str(), 0644);
    }
    std::string m_root;
};

TEST_F(ServedFileTest, InsideTheRootIsServed) {
    // What counts is where a path ends up: ".." and links are fine while the target stays inside
    // the root.
    for (const std::string path : {"a.bin", "sub/b.bin", "./sub/../a.bin", "in-link"}) {
        const ServedFile f = OpenServedFile(m_root, path);
        EXPECT_TRUE(f.ok) << path << ": " << f.reason;
    }
    const ServedFile abs = OpenServedFile(m_root, m_root + "/a.bin");
    ASSERT_TRUE(abs.ok) << abs.reason;
    EXPECT_EQ(abs.size, 1000u);
}

TEST_F(ServedFileTest, EverythingElseIsRefused) {
    // outside.bin does exist, so its refusal comes from its place and not from a missing file. The
    // fifo, "sub" and the root itself exist as well but aren't regular files.
    for (const std::string& path :
         {std::string("missing.bin"), std::string("../../etc/passwd"), std::string("/etc/shadow"),
          std::string("/etc/passwd"), std::string("out-link"), std::string("fifo"), std::string("sub"),
          std::string(""), std::string("../outside.bin"), m_root}) {
        const ServedFile f = OpenServedFile(m_root, path);
        EXPECT_FALSE(f.ok) << path;
        EXPECT_FALSE(f.fd.valid()) << path;
    }
}

TEST_F(ServedFileTest, MissingRootServesNothing) {
    EXPECT_FALSE(OpenServedFile(m_env.file("nowhere"), "a.bin").ok);
}

TEST_F(ServedFileTest, FourGibibytesAreRefused) {
    const std::string big = m_root + "/big.bin";
    fttest::writeFile(big, {});
    // 0x100000000 is 4294967296, one more than 32 bits can hold; 4294967295, tried next, is the
    // largest size accepted.
    ASSERT_EQ(::truncate(big.c_str(), 0x100000000ll), 0);  // sparse
    EXPECT_FALSE(OpenServedFile(m_root, "big.bin").ok);
    ASSERT_EQ(::truncate(big.c_str(), 0xFFFFFFFFll), 0);
    const ServedFile f = OpenServedFile(m_root, "big.bin");
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.size, 0xFFFFFFFFull);
}

}  // namespace
