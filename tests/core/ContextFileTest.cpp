// Context files on disk: round trips, refusals that change nothing, where each message goes,
// one-side loads and saves that fail without harming the existing file.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "ByteImage.h"
#include "EndedProcess.h"
#include "TempEnv.h"
#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/ContextHost.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "platform/EventLog.h"

namespace {

// Gives an empty vector when the file cannot be opened, so a missing file appears as a size or
// content mismatch.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes raw bytes without going through SaveContextFile, which lets a test make files of a wrong
// size or with unterminated texts. The stream is a temporary and closes at the end of the
// statement, so the file is complete on return.
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the block with its padding, which is the same form as the file on disk.
std::vector<unsigned char> bytesOf(const ContextBlock& b) {
    std::vector<unsigned char> v(sizeof b);
    std::memcpy(v.data(), &b, sizeof b);
    return v;
}

// Puts the host calls of a load into one list, so a test can check their order as well as their
// presence.
class FileRecordingHost : public ContextHost {
public:
    std::vector<std::string> calls;
    // The letters tell which side is reset: "SR" for both, "S" for the senders alone.
    void resetRuntimeRecords(bool s, bool r) override {
        calls.push_back(std::string("resetRuntimeRecords ") + (s ? "S" : "") + (r ? "R" : ""));
    }
    void closeExportFiles() override { calls.push_back("closeExportFiles"); }
    void markExportFilesClosed() override { calls.push_back("markExportFilesClosed"); }
    void refreshPages() override { calls.push_back("refreshPages"); }
    void updateTitle() override { calls.push_back("updateTitle"); }
    void addRecentFile(const std::string& p) override { calls.push_back("addRecentFile " + p); }
    void enableMainButtons() override { calls.push_back("enableMainButtons"); }
    void restartFileReceiver() override { calls.push_back("restartFileReceiver"); }
};

// Collects messages by destination. A test can then check that a message reached one place and
// also that it did not reach the other.
struct Delivered {
    std::vector<std::string> boxes;
    std::vector<std::string> events;
};

// Starts each test from a known live context, with the host and both message sinks replaced by
// recorders. The context, its path and theApp are globals, so SetUp has to set whatever an earlier
// test may have changed.
class ContextFileTest : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        SetContextHost(&m_host);
        SetMessageBoxSink([this](const std::string& t, MessageIcon) { m_out.boxes.push_back(t); });
        platform::SetEventLogSink(
            [this](const std::string&, const std::string& t) { m_out.events.push_back(t); });
        theApp.SetDefaultContext();
        // A running configuration that differs from any file the tests write.
        g_Context.statsRefreshSeconds = 9;
        std::strcpy(g_Context.receiver[4].address, "10.9.9.9");
        g_Context.automaticRunning = 1;
        // Makes the saved copy equal to the live one, so the context counts as unmodified until a
        // test or a load changes it.
        CopyContext(g_SavedContext, g_Context);
        // A path that is not empty, so that the refusal tests can see it being cleared.
        g_ContextPath = "previous.Ctx";
        theApp.m_bScenarioRunning = 0;
        std::memset(theApp.m_SenderAutomationError, 0, sizeof theApp.m_SenderAutomationError);
        std::memset(theApp.m_ReceiverAutomationError, 0, sizeof theApp.m_ReceiverAutomationError);
    }
    // The sinks capture this and the host is a member, so they must be detached before the fixture
    // is destroyed.
    void TearDown() override {
        SetContextHost(nullptr);
        SetMessageBoxSink(nullptr);
        platform::SetEventLogSink(nullptr);
        theApp.m_bScenarioRunning = 0;
    }

    FileRecordingHost m_host;
    Delivered m_out;
};

// Saves a default block, loads it and saves it again. Equal bytes mean that neither direction
// alters a default context, padding included.
TEST_F(ContextFileTest, DefaultSaveLoadSaveGivesIdenticalBytes) {
    const ContextBlock fresh = MakeDefaultContext();
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("a.Ctx"), fresh, error)) << error;
    const auto first = readBytes(m_env.file("a.Ctx"));
    ASSERT_EQ(first.size(), 60'328u);
    // The version word 0x20600000 is stored with its lowest byte first.
    EXPECT_EQ((std::vector<unsigned char>(first.begin(), first.begin() + 4)),
              (std::vector<unsigned char>{0x00, 0x00, 0x60, 0x20}));

    // The flags after the path mean, in order: the user can be shown a box, load one side only,
    // and that side is the sender. The last one is false for a full load here, and selects the
    // receiver when the one before it is true.
    theApp.LoadContextFile(m_env.file("a.Ctx"), true, false, false);
    EXPECT_EQ(g_ContextPath, m_env.file("a.Ctx"));
    EXPECT_FALSE(IsContextModified());
    ASSERT_EQ(SaveCurrentContext(), SaveOutcome::Saved);
    EXPECT_EQ(readBytes(m_env.file("a.Ctx")), first);
    EXPECT_TRUE(m_out.boxes.empty());
}

TEST_F(ContextFileTest, FullLoadRunsEveryStepInOrder) {
    std::string error;
    ContextBlock file = MakeDefaultContext();
    // A file saved during an automatic run must not come back as running: the load clears this
    // flag, as checked below.
    file.automaticRunning = 1;
    file.autoCompleteOn = 0;
    ASSERT_TRUE(SaveContextFile(m_env.file("b.Ctx"), file, error));
    theApp.LoadContextFile(m_env.file("b.Ctx"), true, false, false);
    EXPECT_EQ(g_Context.automaticRunning, 0);
    EXPECT_EQ(theApp.m_bAutoCompleteActive.load(), 0);
    // The live block held 9 before the load, so 2 can only have come from the file.
    EXPECT_EQ(g_Context.statsRefreshSeconds, 2);
    // The whole list is compared, so a step that is added, dropped or moved in the load fails
    // here. Export files are closed before the records are reset and marked as closed only after
    // the pages are refreshed.
    EXPECT_EQ(m_host.calls,
              (std::vector<std::string>{"closeExportFiles", "updateTitle", "resetRuntimeRecords SR",
                                        "refreshPages", "markExportFilesClosed",
                                        "addRecentFile " + m_env.file("b.Ctx"),
                                        "enableMainButtons", "restartFileReceiver"}));
}

// Gives the file different values on both sides and in shared fields. Only the sender records and
// the sender export settings may arrive in the live block.
TEST_F(ContextFileTest, SenderSideLoadReplacesOnlyThatSide) {
    ContextBlock file = MakeDefaultContext();
    std::strcpy(file.sender[2].address, "192.0.2.7");
    std::strcpy(file.receiver[2].address, "192.0.2.8");
    file.senderExport.maxSizeMB = 77;
    file.receiverExport.maxSizeMB = 88;
    // Neither this flag nor the sender column below belongs to what a sender-side load takes over,
    // so both must keep their live values.
    file.clearOnStop = 1;
    file.senderColumns[0] = 12;
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("s.Ctx"), file, error));
    // Taken before the load, so whatever is not overwritten below is expected to stay as it was.
    ContextBlock want = g_Context;
    std::memcpy(want.sender, file.sender, sizeof want.sender);
    want.senderExport = file.senderExport;
    // The running flag is cleared by a one-side load too, although it lies outside the sender
    // records.
    want.automaticRunning = 0;

    theApp.LoadContextFile(m_env.file("s.Ctx"), true, true, true);
    EXPECT_FALSE(ContextsDiffer(g_Context, want));
    EXPECT_EQ(m_host.calls.front(), "closeExportFiles");
    EXPECT_EQ(m_host.calls.at(1), "resetRuntimeRecords S");
    EXPECT_EQ(m_host.calls.at(5), "addRecentFile " + m_env.file("s.Ctx"));
}

// Describes a file that must be refused, with the message expected for it. The same rows go
// through three tests, one for each place a message can go.
struct RefusalCase {
    const char* name;
    std::size_t length;     // 0: no file at all
    std::uint32_t version;
    const char* wantText;   // %s is the path
};

class Refusals : public ContextFileTest, public ::testing::WithParamInterface<RefusalCase> {
protected:
    // Makes a file of zeros with only the version word set. Length 0 writes nothing, which leaves
    // a path that does not exist.
    std::string prepare() {
        const std::string path = m_env.file("bad.Ctx");
        if (GetParam().length > 0) {
            fmtest::ByteImage im(GetParam().length);
            im.u32(0, GetParam().version);
            writeBytes(path, im.bytes());
        }
        return path;
    }
    // Puts the path in place of the first %s. Texts without one, such as the size message, are
    // returned as they are.
    std::string wantText(const std::string& path) const {
        std::string t = GetParam().wantText;
        const auto at = t.find("%s");
        if (at != std::string::npos) t.replace(at, 2, path);
        return t;
    }
};

// A refused full load leaves the block byte for byte as it was but clears the context path. The
// file receiver is still restarted as the last step, so a refusal must not return before that.
TEST_P(Refusals, ChangeNothingAndShowABox) {
    const std::string path = prepare();
    const auto before = bytesOf(g_Context);
    theApp.LoadContextFile(path, true, false, false);
    EXPECT_EQ(bytesOf(g_Context), before);
    EXPECT_EQ(g_ContextPath, "");
    ASSERT_EQ(m_out.boxes.size(), 1u);
    EXPECT_EQ(m_out.boxes[0], wantText(path));
    EXPECT_EQ(m_host.calls.back(), "restartFileReceiver");
}

TEST_P(Refusals, GoToTheSideErrorDuringAScenario) {
    const std::string path = prepare();
    // During a scenario no box may appear even though the load is called as interactive; the text
    // goes to the error member of the side being loaded.
    theApp.m_bScenarioRunning = 1;
    const auto before = bytesOf(g_Context);
    theApp.LoadContextFile(path, true, true, false);
    EXPECT_EQ(bytesOf(g_Context), before);
    // The side error keeps at most 254 characters, so the expected text is cut in the same way in
    // case the temporary path is long.
    EXPECT_EQ(std::string(theApp.m_ReceiverAutomationError), wantText(path).substr(0, 254));
    EXPECT_STREQ(theApp.m_SenderAutomationError, "");
    EXPECT_TRUE(m_out.boxes.empty());
}

TEST_P(Refusals, GoToTheEventLogWhenNotInteractive) {
    const std::string path = prepare();
    // With the first flag false the message goes to the system log and no box opens.
    theApp.LoadContextFile(path, false, false, false);
    ASSERT_EQ(m_out.events.size(), 1u);
    EXPECT_EQ(m_out.events[0], wantText(path));
    EXPECT_TRUE(m_out.boxes.empty());
}

// The right size is 60,328 bytes, so the first two rows miss it by one on either side. The third
// has the right version word and a wrong size; the fourth has an unknown word and gets the message
// about the word and not about its size. The last row expects the system's own text for a missing
// file.
INSTANTIATE_TEST_SUITE_P(Cases, Refusals, ::testing::Values(
    RefusalCase{"truncated", 60'327, 0x20600000, "Invalid context file size."},
    RefusalCase{"oversized", 60'329, 0x20600000, "Invalid context file size."},
    RefusalCase{"empty_word_mismatch", 40'528, 0x20600000, "Invalid context file size."},
    RefusalCase{"unknown_word", 80'816, 0x12345678,
                "The file [%s] is not a Flowmill V2 context. The file is unknown."},
    RefusalCase{"missing", 0, 0,
                "Flowmill V2 can't read the file [%s]. Returned error: [No such file or directory]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextFileTest, LongPathsAreCutOnlyInTheSideError) {
    theApp.m_bScenarioRunning = 1;
    // A name of 304 bytes is longer than a Linux file system normally allows, so the read fails,
    // and the message with the path in it exceeds the 254 characters kept.
    const std::string path = m_env.file(std::string(300, 'x') + ".Ctx");
    theApp.LoadContextFile(path, true, true, true);
    EXPECT_EQ(std::strlen(theApp.m_SenderAutomationError), 254u);
}

TEST_F(ContextFileTest, FailedSaveKeepsTheExistingFileAndTheModifiedState) {
    const std::string path = m_env.file("keep.Ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(path, g_Context, error));
    const auto before = readBytes(path);
    g_ContextPath = path;
    // An unsaved change, which must still count as unsaved after the failed save.
    g_Context.udpEchoWaitMs = 1234;

    // A file-size limit below one block stands in for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // Kept so that the limit can be put back right after the save; it holds for the whole process,
    // the test's own output files included.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers only the soft limit, which an ordinary process may raise again. 4,096 bytes are far
    // fewer than the 60,328 of a block, so the write fails midway. SIGXFSZ is ignored above
    // because it would otherwise end the process.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const SaveOutcome outcome = SaveCurrentContext();
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(outcome, SaveOutcome::Failed);
    // The old content survives in full, so the failing write cannot have gone into the existing
    // file.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_TRUE(IsContextModified());
    EXPECT_EQ(m_out.boxes, std::vector<std::string>{"Can't create the context file."});
    for (const auto& entry : std::filesystem::directory_iterator(m_env.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();  // no temporary left
}

// The save must follow the link. Renaming a new file over the link's own name would turn it into a
// regular file and leave the real one with its old content.
TEST_F(ContextFileTest, SaveThroughALinkReplacesTheLinkedFile) {
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("real.Ctx"), MakeDefaultContext(), error));
    std::filesystem::create_symlink(m_env.file("real.Ctx"), m_env.file("link.Ctx"));
    g_Context.maxPacketSize = 999;
    ASSERT_TRUE(SaveContextFile(m_env.file("link.Ctx"), g_Context, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(m_env.file("link.Ctx")));
    EXPECT_EQ(readBytes(m_env.file("real.Ctx")), bytesOf(g_Context));
}

struct NodeCase {
    const char* name;
    mode_t type;  // S_IFIFO or S_IFCHR
};
// Lets gtest print the row's name. Without it the raw bytes would be printed, and these hold a
// pointer that can change from run to run.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

class SaveOverANode : public ContextFileTest, public ::testing::WithParamInterface<NodeCase> {};

// Tries both entry points on a node that is not a regular file. SaveCurrentContext shows the
// general message, while SaveContextFile returns the precise reason.
TEST_P(SaveOverANode, IsRefusedAndLeavesTheNode) {
    const std::string path = m_env.file("node.Ctx");
    // The character device is the null device's number, harmless wherever it is made.
    if (::mknod(path.c_str(), GetParam().type | 0666, GetParam().type == S_IFCHR ? makedev(1, 3) : 0) != 0)
        GTEST_SKIP() << (errno == EPERM ? "needs root (CAP_MKNOD): " : "") << "cannot make the node: " << std::strerror(errno);
    g_ContextPath = path;
    EXPECT_EQ(SaveCurrentContext(), SaveOutcome::Failed);
    EXPECT_EQ(m_out.boxes, std::vector<std::string>{"Can't create the context file."});
    std::string error;
    EXPECT_FALSE(SaveContextFile(path, g_Context, error));
    EXPECT_EQ(error, "not a regular file");
    // lstat looks at the name itself, so the check sees a node that was replaced by a regular file
    // or by a link.
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, GetParam().type);
    for (const auto& entry : std::filesystem::directory_iterator(m_env.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveOverANode,
                         ::testing::Values(NodeCase{"fifo", S_IFIFO}, NodeCase{"character_device", S_IFCHR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextFileTest, SaveKeepsTheOwnerAndTheModeAndDetachesAHardLink) {
    const std::string path = m_env.file("owned.Ctx"), other = m_env.file("other.Ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(path, MakeDefaultContext(), error)) << error;
    const auto before = readBytes(path);
    // A second name for the same file. After the save it must still show the old bytes, because
    // the save puts a new file under the first name and does not write into the shared one.
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    // Set explicitly to a mode that differs from the usual 0644, so a save that created its file
    // with default rights would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Only root can hand a file to another user; anyone else checks the mode and the link.
    const bool root = ::geteuid() == 0;
    if (root) { ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); }
    g_Context.maxPacketSize = 777;
    ASSERT_TRUE(SaveContextFile(path, g_Context, error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(readBytes(path), bytesOf(g_Context));
    EXPECT_EQ(readBytes(other), before);
}

// A save first removes the hidden temporary files that killed saves of the same file left: only
// those of processes that no longer run, only regular files, only of that file. A name at the
// longest a file name allows still saves, and its cut temporary names are found as well.
TEST_F(ContextFileTest, SaveRemovesWhatKilledSavesOfTheSameFileLeft) {
    // The id of a process that has already ended, so temporary files carrying it count as left
    // behind.
    const pid_t ended = fmtest::endedProcessId();
    ASSERT_GT(ended, 0);
    // The parent process is certain to exist and is not the test itself, so its id stands for
    // another program that may be saving.
    const std::string running = std::to_string(::getppid());
    const std::string dead = std::to_string(ended);
    // 251 letters and the 4 of the ending make 255 bytes, the usual limit for a file name on
    // Linux.
    const std::string longName = std::string(251, 'c') + ".Ctx";
    // The full name leaves no room for the additions of a temporary name, so it is cut to 228
    // bytes. With the two dots around it that makes 230, which leaves 25 for the process id, the
    // dash, the counter and .tmp.
    const std::string longCut = std::string(228, 'c');
    struct Entry {
        std::string name;
        bool removed;
    };
    // Names follow the pattern dot, file name, dot, process id, dash, counter, .tmp. The last
    // three rows each break it in one place: extra text at the end, a letter before the id, no
    // counter.
    const std::vector<Entry> entries{
        {".lab.Ctx." + dead + "-0.tmp", true},
        {".lab.Ctx." + dead + "-17.tmp", true},
        {"." + longCut + "." + dead + "-2.tmp", true},
        {".lab.Ctx." + running + "-0.tmp", false},  // a running process may be saving
        {".other.Ctx." + dead + "-0.tmp", false},   // another file's
        {".lab.Ctx." + dead + "-0.tmp.keep", false},
        {".lab.Ctx.x" + dead + "-0.tmp", false},
        {".lab.Ctx." + dead + ".tmp", false},
    };
    for (const Entry& e : entries) std::ofstream(m_env.file(e.name)) << "partial";
    // Its name fits the pattern of a dead process exactly, so only the check for a regular file
    // can save it.
    const std::string folderLike = ".lab.Ctx." + dead + "-3.tmp";  // not a regular file
    std::filesystem::create_directory(m_env.file(folderLike));

    std::string error;
    // Two saves are needed, since each one clears up only for its own file name.
    ASSERT_TRUE(SaveContextFile(m_env.file("lab.Ctx"), g_Context, error)) << error;
    ASSERT_TRUE(SaveContextFile(m_env.file(longName), g_Context, error)) << error;
    EXPECT_EQ(readBytes(m_env.file(longName)), bytesOf(g_Context));
    for (const Entry& e : entries) EXPECT_EQ(std::filesystem::exists(m_env.file(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(std::filesystem::is_directory(m_env.file(folderLike)));
    // The saves' own temporary files went with their renames.
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_env.path()))
        left += entry.path().extension() == ".tmp" ? 1 : 0;
    // The entry ending in .keep has another extension and is not counted.
    EXPECT_EQ(left, 5u);  // the four kept ones with that ending and the folder
}

TEST_F(ContextFileTest, ReadingAFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string path = m_env.file("fifo.Ctx");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. The read runs in its own thread so
    // that such a wait becomes a failed test and not a hang.
    auto read = std::async(std::launch::async, [&] {
        auto image = std::make_unique<ContextBlock>();
        std::string error;
        return ReadContextFile(path, *image, error);
    });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Releases the blocked open so the test can end.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        // Does not end the test, so the get below still collects the thread's result.
        ADD_FAILURE() << "the read waited for a writer";
    }
    // A FIFO is reported like a file of the wrong size, not as a file that could not be read.
    EXPECT_EQ(read.get(), ContextReadResult::UnknownSize);
}

TEST_F(ContextFileTest, UntitledSaveAsksForAPath) {
    // Without a path there is nowhere to write, so the caller is told to ask for one; this is a
    // separate outcome from a failed save.
    g_ContextPath.clear();
    EXPECT_EQ(SaveCurrentContext(), SaveOutcome::NeedsPath);
}

TEST_F(ContextFileTest, LoadedTextsAlwaysEndWithAZero) {
    ContextBlock file = MakeDefaultContext();
    // Fills the field to its last byte. The file is then written raw, so the missing zero really
    // reaches the disk and the load has to supply it.
    std::memset(file.sender[0].address, 'Q', sizeof file.sender[0].address);
    std::memset(file.volumeLaws.law[1].name, 'N', sizeof file.volumeLaws.law[1].name);
    writeBytes(m_env.file("t.Ctx"), bytesOf(file));
    theApp.LoadContextFile(m_env.file("t.Ctx"), true, false, false);
    // The last of the 90 bytes becomes the zero and the other 89 characters stay.
    EXPECT_EQ(std::strlen(g_Context.sender[0].address), 89u);
    EXPECT_EQ(std::strlen(g_Context.volumeLaws.law[1].name), 39u);
}

// An interface text as shown to the user and the addresses to be found in it. The expected address
// values count only when the matching flag is true.
struct InterfaceCase {
    const char* name;
    const char* text;
    bool hasIPv4;
    const char* ipv4;
    bool hasIPv6;
    std::uint8_t lastIPv6Byte;
};

class InterfaceTexts : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceTexts, FindTheAddresses) {
    const InterfaceCase& c = GetParam();
    const InterfaceTextAddresses a = ParseInterfaceAddresses(c.text);
    EXPECT_EQ(a.hasIPv4, c.hasIPv4);
    if (c.hasIPv4) {
        EXPECT_EQ(a.ipv4Text, c.ipv4);
    }
    EXPECT_EQ(a.hasIPv6, c.hasIPv6);
    if (c.hasIPv6) {
        // The last byte is enough to tell the sample addresses apart: 7 for fe80::7 and 1 for ::1.
        EXPECT_EQ(a.ipv6[15], c.lastIPv6Byte);
    }
}

// Either address may be present without the other. An address that does not parse, a text that
// stops after the label and a text without a label must all give "not found".
INSTANTIATE_TEST_SUITE_P(Cases, InterfaceTexts, ::testing::Values(
    InterfaceCase{"ipv4", "eth0 (IPv4 Address: 10.0.0.5)", true, "10.0.0.5", false, 0},
    InterfaceCase{"both", "eth0 (IPv4 Address: 10.0.0.5 - IPv6 Address: fe80::7)", true,
                  "10.0.0.5", true, 7},
    InterfaceCase{"ipv6", "lo (IPv6 Address: ::1)", false, "", true, 1},
    InterfaceCase{"bad_ipv6", "lo (IPv6 Address: zz::1)", false, "", false, 0},
    InterfaceCase{"cut_short", "x (IPv4 Address:", false, "", false, 0},
    InterfaceCase{"undefined", "Undefined", false, "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
