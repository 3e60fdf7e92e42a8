#include "platform/ReplacingFile.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::ReplacingFile;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// A fresh empty folder in the test's temporary folder (which holds settings folders of its own).
std::string emptyFolder(const fmtest::TempEnv& env) {
    const std::string folder = env.file("work");
    std::filesystem::create_directory(folder);
    return folder;
}

std::string utf8Name() {
    std::string name;
    for (int i = 0; i < 127; ++i) name += "\xC3\xA9";  // é
    return name + "x";                                  // 255 bytes
}

struct NameCase {
    const char* label;
    std::string target;
    const char* prefix;
    std::size_t kept;  // bytes of the target's name that start the temporary name
};

class ReplacingFileNames : public fmtest::TempEnvTest, public ::testing::WithParamInterface<NameCase> {};

// Every name that fits the folder is written through a temporary name that fits it too: names
// with room keep today's ".<name>.XXXXXX" or "<name>.XXXXXX", longer ones keep a cut start.
TEST_P(ReplacingFileNames, ReplacesTheTargetThroughANameThatFits) {
    const NameCase& c = GetParam();
    const std::string folder = emptyFolder(m_env);
    const std::string path = folder + "/" + c.target;
    {
        std::ofstream(path) << "the old file";
    }
    ReplacingFile file;
    ASSERT_EQ(file.create(path, c.prefix), 0);
    const std::string temp = file.temporaryPath().substr(folder.size() + 1);
    EXPECT_LE(temp.size(), 255u);
    EXPECT_EQ(temp.substr(0, temp.size() - 6), c.prefix + c.target.substr(0, c.kept) + ".");
    EXPECT_EQ(readFile(path), "the old file");  // untouched until the commit
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{c.target});
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacingFileNames,
                         ::testing::Values(NameCase{"short", "results.txt", "", 11},
                                           NameCase{"short_hidden", "got.bin", ".", 7},
                                           NameCase{"fits_exactly", std::string(248, 'a'), "", 248},
                                           NameCase{"bytes_250_hidden", std::string(250, 'b'), ".", 247},
                                           NameCase{"bytes_255", std::string(255, 'c'), "", 248},
                                           NameCase{"utf8_not_cut_inside", utf8Name(), ".", 246}),
                         [](const auto& info) { return std::string(info.param.label); });

// A save that does not commit leaves the old file and nothing beside it.
TEST(ReplacingFile, DiscardKeepsTheOldFile) {
    fmtest::TempEnv env;
    const std::string folder = emptyFolder(env);
    const std::string path = folder + "/" + std::string(252, 'd');
    {
        std::ofstream(path) << "kept";
    }
    {
        ReplacingFile file;
        ASSERT_EQ(file.create(path, "."), 0);
        ASSERT_EQ(::write(file.fd(), "lost", 4), 4);
    }  // destroyed uncommitted
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_EQ(namesIn(folder).size(), 1u);
}

// A path of the longest length an open takes (its last part short) is written: the temporary
// name is opened relative to the folder, so the longer name never meets the path limit.
TEST(ReplacingFile, PathOfTheLongestLengthIsWritten) {
    fmtest::TempEnv env;
    std::string folder = env.path();
    while (folder.size() + 1 + 200 + 1 + 20 <= PATH_MAX - 1) {
        folder += "/" + std::string(200, 'f');
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder.size();
    }
    const std::string path = folder + "/" + std::string(PATH_MAX - 1 - folder.size() - 1, 'g');
    ASSERT_EQ(path.size(), static_cast<std::size_t>(PATH_MAX - 1));
    ReplacingFile file;
    ASSERT_EQ(file.create(path), 0);
    ASSERT_EQ(::write(file.fd(), "deep", 4), 4);
    ASSERT_EQ(file.commit(), 0);
    EXPECT_EQ(readFile(path), "deep");
    EXPECT_EQ(namesIn(folder).size(), 1u);
}

TEST(ReplacingFile, RefusalsGiveTheReasonAndCreateNothing) {
    fmtest::TempEnv env;
    const std::string folder = emptyFolder(env);
    struct Case {
        const char* label;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"empty", "", ENOENT},
        {"missing_folder", folder + "/missing/x.txt", ENOENT},
        {"folder_named", folder + "/sub/", EISDIR},
        {"name_of_256_bytes", folder + "/" + std::string(256, 'n'), ENAMETOOLONG},
        {"path_of_4096_bytes", folder + "/" + std::string(PATH_MAX - folder.size() - 1, 'p'), ENAMETOOLONG},
    };
    ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0700), 0);
    for (const Case& c : cases) {
        ReplacingFile file;
        EXPECT_EQ(file.create(c.path), c.error) << c.label;
        EXPECT_EQ(file.fd(), -1) << c.label;
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"sub"});
}

}  // namespace
