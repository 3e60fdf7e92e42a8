// The public data folders: their names under the data folder, made parents first on a first
// start, and no error when they exist.
#include "platform/PublicFolders.h"

#include "TempEnv.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A missing path and a path of another kind both give false, so a test can use this before the
// folders are made as well as after. A symbolic link to a folder counts as a folder, because stat
// follows links.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class PublicFoldersTest : public fmtest::TempEnvTest {};

TEST_F(PublicFoldersTest, NamesUnderTheDataFolder) {
    const platform::PublicFolders f = platform::publicFoldersUnder("/data");
    EXPECT_EQ(f.productDir, "/data/Orvane/Flowmill V2");
    EXPECT_EQ(f.automationDir, "/data/Orvane/Flowmill V2/Automation Tool Files");
    EXPECT_EQ(f.contextFilesDir, "/data/Orvane/Flowmill V2/Flowmill V2 Files");
}

TEST_F(PublicFoldersTest, FirstStartMakesEveryFolderAndASecondFindsThem) {
    const platform::PublicFolders f = platform::publicFoldersUnder(m_env.file("share"));
    // Building the names has made nothing on disk. Even the data folder is absent, so the next
    // call must create it along with the folders below it.
    ASSERT_FALSE(isFolder(m_env.file("share")));
    EXPECT_TRUE(platform::makePublicFolders(f));
    EXPECT_TRUE(isFolder(f.automationDir));
    EXPECT_TRUE(isFolder(f.contextFilesDir));
    EXPECT_TRUE(platform::makePublicFolders(f));
}

TEST_F(PublicFoldersTest, AFileInTheWayIsAFailure) {
    const platform::PublicFolders f = platform::publicFoldersUnder(m_env.file("share"));
    ASSERT_TRUE(platform::makePublicFolders(platform::publicFoldersUnder(m_env.file("share"))));
    ::rmdir(f.contextFilesDir.c_str());
    // The rmdir above works because the folder is still empty. A plain file now takes its name
    // while the parents stay in place, so the path exists but is no folder.
    FILE* file = std::fopen(f.contextFilesDir.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_FALSE(platform::makePublicFolders(f));
}

TEST_F(PublicFoldersTest, NoInvokingUserWithoutElevation) {
    if (::geteuid() == 0) GTEST_SKIP() << "a normal user's case: root counts as elevated";
    EXPECT_FALSE(platform::invokingUid().has_value());
}

TEST_F(PublicFoldersTest, ElevatedRunGivesWhatItMakesToTheInvokingUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: gives the folders to another user (chown)";
    ::setenv("PKEXEC_UID", "65534", 1);
    const platform::PublicFolders f = platform::publicFoldersUnder(m_env.file("share"));
    EXPECT_TRUE(platform::makePublicFolders(f));
    ::unsetenv("PKEXEC_UID");
    // The data folder is in the list because it did not exist either: a parent made on the way
    // down must change owner too, not just the folders below it.
    for (const std::string& folder : {m_env.file("share"), f.productDir, f.contextFilesDir}) {
        struct stat st {};
        // Stops at a folder that is missing, since the zeroed st would otherwise show uid 0.
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_uid, 65534u) << folder;
    }
}

}  // namespace
