/*
 * Checks the trace writer: which mask bits let a line through, how a line gets its time prefix,
 * cut and ending, and when it reaches the debugger output, the trace file or the event log. The
 * fixture points the debugger output at a temporary file, and tests set a mask, write, and compare
 * what they read back. Tests of the free functions redirect the process-wide Flowmill trace to
 * that same file, and must put it back because it outlives them.
 */
#include "common/Trace.h"

#include "TempEnv.h"
#include "platform/EventLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::MatchesRegex;

namespace {

// Reads the bytes unchanged, so "\r\n" can be checked; a file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A trace writer whose debugger output goes to a file of the test's temporary folder.
class TraceTest : public fmtest::TempEnvTest {
protected:
    // The base class has already built m_env when the path is made. The file starts empty, so
    // debugOutput() holds what this test wrote and nothing older.
    TraceTest() : m_debugPath(m_env.file("debug.out")) {
        m_debugFd = ::open(m_debugPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_trace.setDebugFd(m_debugFd);
    }
    ~TraceTest() override {
        m_trace.closeFile();
        ::close(m_debugFd);
    }
    std::string debugOutput() const { return readFile(m_debugPath); }

    std::string m_debugPath;
    int m_debugFd = -1;
    // The true makes write() add the newline itself; ReruzozizWritesNoSeparateNewline passes false
    // and gets the text as it stands.
    TraceWriter m_trace{"FlowmillV2", true};
};

// Always 13 characters, as in "12:34:56-789:"; LongTextIsCutToTheLineBytes counts on that length.
constexpr const char* kTimePrefix = "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]-[0-9][0-9][0-9]:";
constexpr const char* kSessionHeader =
    "--- Starting session [0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9] at [0-9][0-9]:[0-9][0-9]:[0-9][0-9]---\r\n";

}  // namespace

TEST_F(TraceTest, MaskZeroWritesOnlyTheTopBitWithTime) {
    // Even with no bit set, a line at level Always comes out, and it carries the time although the
    // time bit is clear.
    m_trace.setMask(0);
    m_trace.write(TraceLevel::General, "Fmill:hidden %d", 1);
    m_trace.write(TraceLevel::PerPacket | TraceLevel::Detail, "Fmill:hidden too");
    EXPECT_EQ(debugOutput(), "");
    m_trace.write(TraceLevel::Always, "Fmill:shown %d", 7);
    EXPECT_THAT(debugOutput(), MatchesRegex(std::string(kTimePrefix) + "Fmill:shown 7\n"));
}

TEST_F(TraceTest, TimePrefixBitStartsEveryLine) {
    // 0x100 asks for the time prefix and 0x001 lets General through.
    m_trace.setMask(0x101);
    m_trace.write(TraceLevel::General, "FmRx:line");
    EXPECT_THAT(debugOutput(), MatchesRegex(std::string(kTimePrefix) + "FmRx:line\n"));
    EXPECT_FALSE(m_trace.fileActive());
}

TEST_F(TraceTest, WithoutTimeBitTheLineIsTheText) {
    m_trace.setMask(TraceLevel::Socket);
    m_trace.write(TraceLevel::Socket, "FMV2:%s=%u", "ttl", 64u);
    m_trace.write(TraceLevel::General, "not this one");
    EXPECT_EQ(debugOutput(), "FMV2:ttl=64\n");
}

TEST_F(TraceTest, FileGetsSessionHeaderAndCrLfLines) {
    const std::string path = m_env.file("FMV2_DEBUG.LOG");
    // 0x10000 sends lines to the file and 0x1 lets General through. Without 0x100 the lines have
    // no time prefix, so their text can be matched exactly.
    m_trace.setMask(0x10001);
    ASSERT_TRUE(m_trace.openFile(path));
    m_trace.write(TraceLevel::General, "Fmill:one");
    m_trace.write(TraceLevel::General, "Fmill:two");
    m_trace.closeFile();
    EXPECT_THAT(readFile(path), MatchesRegex(std::string(kSessionHeader) + "Fmill:one\r\nFmill:two\r\n"));

    // A second run appends its own session after the first.
    ASSERT_TRUE(m_trace.openFile(path));
    m_trace.write(TraceLevel::General, "Fmill:three");
    m_trace.closeFile();
    EXPECT_THAT(readFile(path), MatchesRegex(std::string(kSessionHeader) + "Fmill:one\r\nFmill:two\r\n" +
                                             kSessionHeader + "Fmill:three\r\n"));
}

TEST_F(TraceTest, FileBitOffKeepsLinesOutOfTheFile) {
    const std::string path = m_env.file("trace.log");
    // The file bit 0x10000 is missing: openFile still writes the session header, but the line goes
    // to the debugger output alone.
    m_trace.setMask(TraceLevel::General);
    ASSERT_TRUE(m_trace.openFile(path));
    m_trace.write(TraceLevel::General, "Fmill:debugger only");
    m_trace.closeFile();
    EXPECT_THAT(readFile(path), MatchesRegex(kSessionHeader));
}

TEST_F(TraceTest, UnopenableFileLeavesNoFile) {
    m_trace.setMask(0x10001);
    EXPECT_FALSE(m_trace.openFile(m_env.file("no/such/folder/trace.log")));
    EXPECT_FALSE(m_trace.fileActive());
    m_trace.write(TraceLevel::General, "Fmill:still traced");
    EXPECT_EQ(debugOutput(), "Fmill:still traced\n");
}

// A FIFO or a device named as the trace file is refused (a reader is there, so an open would not wait):
// nothing reaches it, and the lines still go to the debugger output.
TEST_F(TraceTest, FifoIsNoTraceFile) {
    m_trace.setMask(0x10001);
    const std::string fifo = m_env.file("trace.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the open return at once although no writer exists yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(m_trace.openFile(fifo));
    EXPECT_FALSE(m_trace.fileActive());
    EXPECT_FALSE(m_trace.openFile("/dev/null"));  // nor is a device
    m_trace.write(TraceLevel::General, "Fmill:still traced");
    char byte = 0;
    // A result of 0 means end of file: nothing was written and no writer is left. Had the trace
    // kept the FIFO open, the read would give -1 with EAGAIN.
    EXPECT_EQ(::read(reader, &byte, 1), 0);  // not even the session header
    ::close(reader);
    EXPECT_EQ(debugOutput(), "Fmill:still traced\n");
}

TEST_F(TraceTest, LongTextIsCutToTheLineBytes) {
    const std::string path = m_env.file("long.log");
    m_trace.setMask(0x10101);
    ASSERT_TRUE(m_trace.openFile(path));
    const std::string longText(1000, 'x');
    m_trace.write(TraceLevel::General, "%s", longText.c_str());
    m_trace.closeFile();

    const std::string file = readFile(path);
    // The header starts with "--- " and first has "---\r\n" at its end, so skipping these 5 bytes
    // lands on the traced line.
    const std::string line = file.substr(file.find("---\r\n") + 5);
    // The line, its "\r\n" and the terminating zero fill the 256 bytes.
    ASSERT_EQ(line.size(), TraceWriter::kLineBytes - 1);
    EXPECT_THAT(line.substr(0, 13), MatchesRegex(kTimePrefix));
    // With 256 line bytes, 1 goes to the zero, 13 to the time and 2 to "\r\n", which leaves 240 of
    // the 1000 x.
    EXPECT_EQ(line.substr(13), std::string(TraceWriter::kLineBytes - 1 - 13 - 2, 'x') + "\r\n");
    // Both outputs get the same cut text, here 253 bytes; they differ just in the ending.
    EXPECT_EQ(debugOutput(), line.substr(0, line.size() - 2) + "\n");
}

// The process may not grow files past `bytes` while it lives (writes beyond fail with EFBIG).
class FileSizeLimit {
public:
    // SIGXFSZ would end the process by default, so it is ignored and the write returns an error
    // instead. Only the soft limit changes: keeping the old hard limit lets the destructor raise
    // it again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, m_old.rlim_max};
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // The limit goes back before the handler, so no write can meet the low limit while the signal
    // is deadly again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
    bool m_set = false;
};

// A trace file that cannot grow (a device is no trace file, so a full regular one stands in).
TEST_F(TraceTest, FailedFileWriteIsReportedOnceAndStopsTheFile) {
    m_trace.setMask(0x10001);
    constexpr rlim_t kFull = 4096;
    const std::string path = m_env.file("full.log");
    // The temporary stream is flushed and closed at the end of this statement, so the file has its
    // full 4096 bytes before the limit starts.
    std::ofstream(path) << std::string(kFull, '-');
    // The limit holds for the whole process, the debugger output file included, but that one stays
    // far below 4096 bytes.
    const FileSizeLimit limit(kFull);
    ASSERT_TRUE(limit.set());
    // Opening succeeds although not one byte can be added; the trouble shows at the first write.
    ASSERT_TRUE(m_trace.openFile(path));
    m_trace.write(TraceLevel::General, "Fmill:a");
    EXPECT_FALSE(m_trace.fileActive());
    m_trace.write(TraceLevel::General, "Fmill:b");
    m_trace.write(TraceLevel::General, "Fmill:c");
    // The failing line itself comes first, then the single report; b and c follow without another
    // one.
    EXPECT_EQ(debugOutput(), "Fmill:a\nFmill:Write trace failed\nFmill:b\nFmill:c\n");
}

TEST_F(TraceTest, ReruzozizWritesNoSeparateNewline) {
    TraceWriter reruzoziz("Reruzoziz", false);
    reruzoziz.setDebugFd(m_debugFd);
    reruzoziz.setMask(TraceLevel::General);
    reruzoziz.write(TraceLevel::General, "Aut: first\n");
    reruzoziz.write(TraceLevel::General, "Aut: second");
    EXPECT_EQ(debugOutput(), "Aut: first\nAut: second");
    // Repeated calls give the same object, and the two programs' traces are separate ones.
    EXPECT_EQ(&ReruzozizTrace(), &ReruzozizTrace());
    EXPECT_NE(&ReruzozizTrace(), &FlowmillTrace());
}

// WriteTrace, WriteTraceText and ReportLastError write on FlowmillV2's own trace.
class GlobalTraceTest : public TraceTest {
protected:
    GlobalTraceTest() {
        FlowmillTrace().setDebugFd(m_debugFd);
        FlowmillTrace().setMask(TraceLevel::General | TraceLevel::Socket);
    }
    // Runs before the base destructor closes m_debugFd. Otherwise the shared trace would keep a
    // closed descriptor number, which a later open could reuse for some other file.
    ~GlobalTraceTest() override {
        FlowmillTrace().setMask(0);
        FlowmillTrace().setDebugFd(2);
    }
};

TEST_F(GlobalTraceTest, OutsideTextIsNeverAFormat) {
    // The percent signs must come out untouched; used as a format, %s and %n would read arguments
    // that were never passed.
    WriteTraceText(TraceLevel::General, "100%s %n %d");
    WriteTrace(TraceLevel::General, "Fmill:%d%%", 5);
    EXPECT_EQ(debugOutput(), "100%s %n %d\nFmill:5%\n");
}

TEST_F(GlobalTraceTest, ReportLastErrorTracesTheErrorNumber) {
    errno = ENOENT;
    ReportLastError("CreateFile");
    // ENOENT is 2 on Linux. One newline belongs to the message, the other is added by the writer.
    EXPECT_EQ(debugOutput(), "CreateFile failed: GetLastError returned 2\n\n");
}

TEST_F(GlobalTraceTest, ReportLastErrorKeepsItsEightyBytes) {
    errno = EACCES;
    ReportLastError(std::string(200, 'n').c_str());
    // 80 bytes hold 79 characters and the zero. The long name uses them up, so the error text is
    // cut away and the one newline left is the writer's.
    EXPECT_EQ(debugOutput(), std::string(79, 'n') + "\n");
}

struct NetEventCase {
    const char* name;
    long events;
    int readErr, writeErr, closeErr, connectErr;
    const char* want;
};

void PrintTo(const NetEventCase& c, std::ostream* os) { *os << c.name; }

class NetworkEventErrors : public GlobalTraceTest, public ::testing::WithParamInterface<NetEventCase> {};

TEST_P(NetworkEventErrors, TracesTheCodesOfSetEvents) {
    const NetEventCase& c = GetParam();
    // The codes are filled in whether or not their event bit is set, so a case can hold a code
    // that must be ignored.
    platform::NetworkEvents ev;
    ev.lNetworkEvents = c.events;
    ev.iErrorCode[platform::FD_READ_BIT] = c.readErr;
    ev.iErrorCode[platform::FD_WRITE_BIT] = c.writeErr;
    ev.iErrorCode[platform::FD_CLOSE_BIT] = c.closeErr;
    ev.iErrorCode[platform::FD_CONNECT_BIT] = c.connectErr;
    TraceNetworkEventErrors(ev);
    EXPECT_EQ(debugOutput(), c.want);
}

// Codes come out on one line in the fixed order CLOSE, READ, WRITE, and just for events that are
// set with a code other than 0. In code_of_unset_event, WRITE alone is set and its code is 0, so
// the codes 10054 and 10053 of READ and CLOSE stay out.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkEventErrors,
    ::testing::Values(
        NetEventCase{"read_without_error", platform::FD_READ, 0, 0, 0, 0, ""},
        NetEventCase{"close_and_write", platform::FD_CLOSE | platform::FD_WRITE, 0, 10054, 10053, 0,
                     "CLOSE err 10053 WRITE err 10054 \n"},
        NetEventCase{"all_three_in_order", platform::FD_READ | platform::FD_WRITE | platform::FD_CLOSE, 10035,
                     10055, 10053, 0, "CLOSE err 10053 READ err 10035 WRITE err 10055 \n"},
        NetEventCase{"code_of_unset_event", platform::FD_WRITE, 10054, 0, 10053, 0, ""},
        NetEventCase{"connect_is_not_looked_at", platform::FD_CONNECT, 0, 0, 0, 10061, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlobalTraceTest, NetworkEventErrorsNeedTheSocketBit) {
    FlowmillTrace().setMask(TraceLevel::General);
    platform::NetworkEvents ev;
    ev.lNetworkEvents = platform::FD_CLOSE;
    ev.iErrorCode[platform::FD_CLOSE_BIT] = 10053;
    TraceNetworkEventErrors(ev);
    EXPECT_EQ(debugOutput(), "");
}

// MyReportEvent reaches the event log under the program's own source.
class EventLogTest : public GlobalTraceTest {
protected:
    EventLogTest() {
        platform::SetEventLogSink([this](const std::string& source, const std::string& text) {
            m_entries.push_back(source + "|" + text);
        });
    }
    // The sink captures this fixture, so it is removed before m_entries goes away.
    ~EventLogTest() override { platform::SetEventLogSink({}); }
    std::vector<std::string> m_entries;
};

// The "%s" must arrive as it is: event text is no format either. Nothing of it appears in the
// trace.
TEST_F(EventLogTest, EntriesCarrySourceAndText) {
    MyReportEvent("Flowmill V2 is already running");
    ReruzozizTrace().reportEvent("Scenario file not found: %s");
    EXPECT_THAT(m_entries, ::testing::ElementsAre("FlowmillV2|Flowmill V2 is already running",
                                                  "Reruzoziz|Scenario file not found: %s"));
    EXPECT_EQ(debugOutput(), "");
}

namespace {

// Without a debugger the debugger output goes nowhere: standard error stays quiet.
TEST(TraceDebugOutput, QuietWithoutADebuggerUntilAskedFor) {
    // The test means nothing under a debugger, so it stops there.
    ASSERT_FALSE(DebuggerAttached());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Keeps the real standard error while the pipe takes its place; it is put back before the
    // later checks, so their messages are visible.
    const int savedErr = ::dup(2);
    ::dup2(fds[1], 2);
    TraceWriter trace("Test", false);
    trace.setMask(1);
    trace.write(1, "quiet line");
    ::dup2(savedErr, 2);
    ::close(savedErr);
    trace.setDebugFd(fds[1]);
    trace.write(1, "asked line");
    ::close(fds[1]);
    // By now no write end is open, so the read returns 0 instead of blocking if nothing was
    // written.
    char buffer[256] = {};
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer - 1);
    ::close(fds[0]);
    ASSERT_GT(n, 0);
    // A leaked "quiet line" would stand in front of this text in the pipe.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "asked line");
}

}  // namespace
