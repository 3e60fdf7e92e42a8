/*
 * Writes export files into a temporary folder and compares their bytes with what is expected:
 * session header, connection lines, size limit, failed opens, a full disk and many writers at
 * once. The fixture opens an ExportFile with a fixed title, and a recording host collects the stop
 * requests and error texts that the export code reports. Tests call either WriteExportLines, which
 * builds lines from the records, or fExportWrite, which takes finished text. The host has to be
 * installed before a file is opened and stay alive until it is closed.
 */
#include "engine/export/StatisticsExport.h"

#include "TempEnv.h"
#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "engine/stats/RuntimeRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Stands in for the user interface and only remembers what it was told. The mutex is needed
// because the export can report from worker threads.
struct RecordingHost : ExportHost {
    std::mutex lock;
    std::vector<ExportSide> stops;
    std::vector<std::string> errors;
    void stopExport(ExportSide side) override {
        std::lock_guard<std::mutex> g(lock);
        stops.push_back(side);
    }
    void showError(const std::string& text) override {
        std::lock_guard<std::mutex> g(lock);
        errors.push_back(text);
    }
};

// Binary mode keeps the \r\n endings as they are on disk. A file that can't be opened gives an
// empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file, so the size afterwards is exactly n.
void writeBytes(const std::string& path, std::size_t n) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(n, 'x');
}

// A file system that fills up at `bytes` for this process: a write that crosses it is cut short
// and the next one fails with EFBIG (SIGXFSZ ignored meanwhile). Restored when destroyed.
class FileSizeLimit {
public:
    // Sets no limit yet; it saves the old one and ignores SIGXFSZ, whose default action would end
    // the whole test program at the first write over the limit.
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    // The limit goes back first and the handler second, so no write can meet the small limit with
    // the default signal action in place.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges. It applies to every file this process writes.
    bool set(rlim_t bytes) {
        rlimit r = m_old;
        r.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

class StatisticsExportTest : public fmtest::TempEnvTest {
protected:
    // The record arrays, the error-shown state and theApp are global and would carry over from the
    // test before. The zeroed context selects no connection and no statistic, so a test has to
    // switch on what it wants exported.
    void SetUp() override {
        std::memset(&m_context, 0, sizeof m_context);
        for (auto& r : g_SenderRecords) r.clear();
        for (auto& r : g_ReceiverRecords) r.clear();
        ResetExportOpenErrorShown();
        SetExportHost(&m_host);
        theApp.m_bScenarioRunning = 0;
        m_settings.defined = 1;
        std::memset(m_settings.statistic, 0, sizeof m_settings.statistic);
        m_settings.statistic[2] = 1;  // Tx Volume
        m_settings.statistic[3] = 1;  // Tx Packets
    }
    // Closes the file while the host is still installed, then removes the pointer, because m_host
    // dies with the fixture.
    void TearDown() override {
        m_file.close();
        SetExportHost(nullptr);
    }

    // The title is part of the session header, so a successful open already adds bytes; tests that
    // count sizes measure the file after this call.
    int open(const std::string& path, std::int32_t maxMB, bool binary = false) {
        return OpenExportFile(m_file, path.c_str(), ExportSide::Sender, maxMB, m_settings, binary, "TITLE\r\n");
    }

    ContextBlock m_context{};
    ExportSettings m_settings{};
    ExportFile m_file;
    RecordingHost m_host;
    const ExportUnits m_units{false, "kb/s", "kB"};
};

// Prints as 02/03/2027 and 14:05:09.042: single digits are padded to two places and the 42
// milliseconds to three.
const ExportTime kT{2027, 2, 3, 14, 5, 9, 42};

}  // namespace

TEST_F(StatisticsExportTest, TwoConnectionsOneFailing) {
    const std::string path = m_env.file("stats.txt");
    ASSERT_EQ(open(path, 10), kExportOpened);

    m_context.senderExport.connection[0] = 1;
    m_context.senderExport.connection[1] = 1;
    // Three statistics give three columns. Number 12 comes out as N/A in every data line expected
    // below.
    m_context.senderExport.statistic[2] = 1;
    m_context.senderExport.statistic[3] = 1;
    m_context.senderExport.statistic[12] = 1;
    m_context.sender[0].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    m_context.sender[1].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);

    auto run = [&](int n, std::uint64_t bytes, std::uint64_t packets) {
        g_SenderRecords[n].running = 1;
        g_SenderRecords[n].status = 1;
        g_SenderRecords[n].bytesSent = bytes;
        g_SenderRecords[n].packetsSent = packets;
    };
    run(0, 1000, 10);
    run(1, 2000, 0);
    // The lines are asked for with ExportRecords::Shown, so these records must be filled before
    // the first line is written.
    g_SenderRecordsShown = g_SenderRecords;
    // With one set, the call concerns the single connection cnx and may give a START, ERROR or END
    // line; with one false and cnx -1 it asks for the periodic lines.
    auto lines = [&](bool one, int cnx, bool marker, const char* text) {
        WriteExportLines(m_context, m_units, ExportRecords::Shown, &kT, ExportSide::Sender, m_file, one, cnx, 10,
                         marker, text);
    };
    lines(true, 0, false, nullptr);  // START of #01
    lines(true, 1, false, nullptr);  // START of #02
    lines(false, -1, false, nullptr);
    g_SenderRecords[1].status = 3;
    lines(true, 1, true, "Connection reset by peer ('%s')");  // outside text stays text
    lines(true, 1, true, "second error");                     // once per run: no line
    // Connection #02 stops without a call of its own, so no END line is expected for it and its
    // last line is the ERROR.
    g_SenderRecords[1].running = 0;
    g_SenderRecords[0].status = 0;
    g_SenderRecords[0].running = 0;
    lines(true, 0, false, nullptr);  // END of #01
    lines(false, -1, false, nullptr);  // nothing runs: no periodic line

    const std::string date = "\t02/03/2027\t14:05:09.042";
    const std::string want = "TITLE\r\n"
                             "Connection #01 (UDP) START" + date + "\t1000\t10\tN/A\r\n"
                             "Connection #02 (TCP) START" + date + "\t2000\tN/A\tN/A\r\n"
                             "Connection #01 (UDP)" + date + "\t1000\t10\tN/A\r\n"
                             "Connection #02 (TCP)" + date + "\t2000\tN/A\tN/A\r\n"
                             "Connection #02 (TCP) ERROR" + date + "\tConnection reset by peer ('%s')\r\n"
                             "Connection #01 (UDP) END" + date + "\t1000\t10\tN/A\r\n";
    const std::string got = readFile(path);
    // The session time differs on each run, so the header is cut in two: the time is matched by
    // pattern and everything after the product line must be equal byte for byte.
    const std::string header = "\r\nStarting session ";
    ASSERT_EQ(got.rfind(header, 0), 0u);
    const std::size_t firstBreak = got.find("\r\nFlowmillV2 Sender\r\n");
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_TRUE(std::regex_match(got.substr(header.size(), firstBreak - header.size()),
                                 std::regex(R"(\d\d/\d\d/\d{4} at \d\d:\d\d:\d\d\.\d{3} \(UTC Time\))")));
    EXPECT_EQ(got.substr(firstBreak + std::strlen("\r\nFlowmillV2 Sender\r\n")), want);
    EXPECT_TRUE(m_host.errors.empty());
}

TEST_F(StatisticsExportTest, ReceiverFlagClearCopiesStateWithoutWriting) {
    const std::string path = m_env.file("rx.txt");
    ASSERT_EQ(OpenExportFile(m_file, path.c_str(), ExportSide::Receiver, 10, m_settings, false, ""), kExportOpened);
    const std::size_t before = readFile(path).size();
    // No receiver connection is selected for export, so the call must write nothing. The accepted
    // state is still copied to exportedAccepted, which keeps the two in step for later calls.
    g_ReceiverRecords[4].callAccepted = 1;
    WriteExportLines(m_context, m_units, ExportRecords::Shown, &kT, ExportSide::Receiver, m_file, true, 4, 10, false,
                     nullptr);
    EXPECT_EQ(g_ReceiverRecords[4].exportedAccepted.load(), 1);
    EXPECT_EQ(readFile(path).size(), before);
}

// The unit decides what 1 MB means: 1,000,000 bytes in decimal, 1,048,576 in binary. The existing
// size leaves 1000 or 576 bytes, from which the session header is taken.
struct LimitCase {
    const char* name;
    bool binary;
    std::size_t existing;  // bytes already in the file
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ExportSizeLimit : public StatisticsExportTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ExportSizeLimit, LineThatWouldCrossIsNotWritten) {
    const LimitCase& c = GetParam();
    const std::string path = m_env.file("limit.txt");
    writeBytes(path, c.existing);
    ASSERT_EQ(open(path, 1, c.binary), kExportOpened);
    const double limit = c.binary ? 1048576.0 : 1000000.0;
    // Measured after the open, since the header has used part of the space. Filling exactly this
    // room reaches the limit and is allowed; one byte more is not.
    const std::size_t room = static_cast<std::size_t>(limit) - readFile(path).size();
    EXPECT_TRUE(fExportWrite(std::string(room, 'a'), m_file, 1, ExportSide::Sender, c.binary));  // reaches it
    EXPECT_FALSE(fExportWrite("b", m_file, 1, ExportSide::Sender, c.binary));                    // would cross
    EXPECT_TRUE(fExportWrite("c", m_file, 1, ExportSide::Sender, c.binary));  // export stopped: nothing open
    EXPECT_EQ(readFile(path).size(), static_cast<std::size_t>(limit));
    ASSERT_EQ(m_host.errors.size(), 1u);
    EXPECT_EQ(m_host.errors[0], "The export stats file " + path + " has reached the maximum size defined.");
    // The refused write stops the export, so the third call finds nothing open and must not report
    // again.
    EXPECT_EQ(m_host.stops.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Units, ExportSizeLimit,
                         ::testing::Values(LimitCase{"decimal", false, 999'000}, LimitCase{"binary", true, 1'048'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatisticsExportTest, OpenRefusedAtMaximumSize) {
    const std::string path = m_env.file("full.txt");
    // One byte above 10 decimal megabytes. The open has to refuse before it adds a header, hence
    // the unchanged size below.
    writeBytes(path, 10'000'001);
    EXPECT_EQ(open(path, 10), kExportMaxSize);
    EXPECT_FALSE(m_file.isOpen());
    EXPECT_EQ(readFile(path).size(), 10'000'001u);
    EXPECT_EQ(m_host.stops.size(), 1u);
    ASSERT_EQ(m_host.errors.size(), 1u);
    theApp.m_bScenarioRunning = 1;  // during a scenario: stopped, no box
    EXPECT_EQ(open(path, 10), kExportMaxSize);
    EXPECT_EQ(m_host.errors.size(), 1u);
    EXPECT_EQ(m_host.stops.size(), 2u);
}

TEST_F(StatisticsExportTest, OpenFailuresShowTheMessageOncePerDefinition) {
    const std::string fifo = m_env.file("pipe");
    // Opening a FIFO for writing normally waits until somebody reads from it, and nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(open(fifo, 10), kExportCannotOpen);  // never blocks on a FIFO
    // The failure clears defined, and while it is 0 further failures stay silent. The stop request
    // is still made each time, which is why the test ends with two messages but three stops.
    EXPECT_EQ(m_settings.defined, 0);
    ASSERT_EQ(m_host.errors.size(), 1u);
    EXPECT_EQ(m_host.errors[0], "Flowmill V2 can't open the export statistics file '" + fifo +
                                    "'. Export of Statistics has been aborted.");
    EXPECT_EQ(open(m_env.path(), 10), kExportCannotOpen);  // a folder; settings not defined again
    EXPECT_EQ(m_host.errors.size(), 1u);
    m_settings.defined = 1;  // the user confirmed the settings again
    EXPECT_EQ(open(m_env.file("no/such/folder/x.txt"), 10), kExportCannotOpen);
    EXPECT_EQ(m_host.errors.size(), 2u);
    EXPECT_EQ(m_host.stops.size(), 3u);
}

TEST_F(StatisticsExportTest, AFullDiskLosesWholeLinesOnlyAndSaysSoOncePerRun) {
    const std::string path = m_env.file("filling.txt");
    ASSERT_EQ(open(path, 100), kExportOpened);
    const std::string opened = readFile(path);
    const std::string line = "Connection #01 (TCP)\t" + std::string(90, '7') + "\r\n";  // 112 bytes
    FileSizeLimit limit;
    // Leaves space for two whole lines and 56 bytes of a third, so the third write is cut in the
    // middle and its first half has to be taken out again.
    ASSERT_TRUE(limit.set(opened.size() + 2 * line.size() + line.size() / 2));
    EXPECT_TRUE(fExportWrite(line, m_file, 100, ExportSide::Sender, false));
    EXPECT_TRUE(fExportWrite(line, m_file, 100, ExportSide::Sender, false));
    EXPECT_FALSE(fExportWrite(line, m_file, 100, ExportSide::Sender, false));  // half of it fits
    // The first three bytes would fit, but a text is written whole or not at all. This second
    // failure in a row adds no message.
    EXPECT_FALSE(fExportWrite("x\r\n" + line, m_file, 100, ExportSide::Sender, false));
    EXPECT_EQ(readFile(path), opened + line + line);
    ASSERT_EQ(m_host.errors.size(), 1u);
    EXPECT_EQ(m_host.errors[0], "Flowmill V2 can't write to the export statistics file '" + path +
                                    "' (File too large). Statistics lines are lost until the file can be "
                                    "written again.");
    EXPECT_TRUE(m_host.stops.empty());  // the export goes on
    // Space again: the next line starts clean; a later run of failures is told again.
    limit.lift();
    EXPECT_TRUE(fExportWrite("next\r\n", m_file, 100, ExportSide::Sender, false));
    EXPECT_EQ(readFile(path), opened + line + line + "next\r\n");
    // The limit equals the current size, so not one byte fits. The successful write before it
    // ended the first run of failures, which is why a second message is due.
    ASSERT_TRUE(limit.set(readFile(path).size()));
    EXPECT_FALSE(fExportWrite(line, m_file, 100, ExportSide::Sender, false));
    EXPECT_EQ(m_host.errors.size(), 2u);
    // A new session that does not fit keeps the previous one whole, title line included.
    m_file.close();
    const std::string before = readFile(path);
    // Ten bytes can't hold the session header. The open still reports success, but the partial
    // header must be gone and the loss told as a third message.
    ASSERT_TRUE(limit.set(before.size() + 10));
    EXPECT_EQ(open(path, 100), kExportOpened);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(m_host.errors.size(), 3u);
}

TEST_F(StatisticsExportTest, ConcurrentWritersAndCloseNeverMixLines) {
    const std::string path = m_env.file("busy.txt");
    ASSERT_EQ(open(path, 100), kExportOpened);
    // Holds the workers back until all 16 exist, so that they really write at the same time.
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    constexpr int kLinesPerWorker = 200;
    for (int w = 0; w < 16; ++w) {
        workers.emplace_back([&, w] {
            while (!go.load()) std::this_thread::yield();
            // Lines of different kinds have different lengths and letters, so a piece of one
            // inside another can't match the pattern below.
            const std::string line = "worker " + std::to_string(w) + std::string(100, 'e') + "\r\n";
            for (int i = 0; i < kLinesPerWorker; ++i) fExportWrite(line, m_file, 100, ExportSide::Sender, false);
        });
    }
    go = true;
    const std::string periodic = "periodic" + std::string(300, 'p') + "\r\n";
    for (int i = 0; i < 200; ++i) {
        fExportWrite(periodic, m_file, 100, ExportSide::Sender, false);
        if (i == 100) m_file.close();  // the page stops the export while workers write
    }
    // All writers must be done before the file is read back.
    for (auto& t : workers) t.join();
    std::istringstream in(readFile(path));
    std::string line;
    std::getline(in, line);  // blank line of the session header
    // getline removes the \n but leaves the \r, so the pattern asks for it; a line cut short would
    // lack it and fail.
    const std::regex ok(R"((Starting session .*|FlowmillV2 Sender|TITLE|worker \d+e{100}|periodicp{300})\r)");
    int count = 0;
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, ok)) << line.substr(0, 60);
        ++count;
    }
    // Three header lines and 101 periodic ones are certain. How many worker lines got in before
    // the close depends on timing, so only a lower bound can be checked.
    EXPECT_GE(count, 3 + 101);
}
