/*
 * Runs the scenario command-line tool as a child process and checks its text and exit code. Each
 * test builds an argument string and passes it to runTool, which goes through the shell, throws
 * standard error away and hands back standard output with the exit code. A code of 0 means
 * success, 1 a refused file and 2 wrong usage. Tests that need settings or output files derive
 * from the temporary environment fixture.
 */
#include "TestPaths.h"
#include "TempEnv.h"
#include "ToolTestSupport.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ScenarioFileHeader.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace reruzoziz;

namespace {

const std::string kTool = fmtest::buildPath("tools/flowmill-scn/flowmill-scn");
const std::string kData = fmtest::sourcePath("tests/automaton/data/");

// An exitCode of -1 means that no exit code exists: either popen failed or the process did not end
// normally.
struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs the tool with `args` (fixed test paths, no outside text) and collects standard output;
// a run that takes over 20 s is ended (exit code 124).
RunResult runTool(const std::string& args) {
    RunResult r;
    FILE* p = ::popen(("timeout 20 " + kTool + " " + args + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The pipe is read to its end first, so the child can write everything before pclose waits for
    // it and returns its status.
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(FlowmillScn, DumpPrintsBothPartsWithIndentAsTabs) {
    const RunResult r = runTool("dump " + kData + "current.scn");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "-- sender part\n"
              "LOAD CONTEXT:/tmp/base.Ctx\n"
              "REPEAT 3 TIME(S)\n"
              "\tSET AND START CONNECTION(S)#01 #03 GOING TO 10.0.0.2 PORT 5001 PROTOCOL UDP MEAN THROUGHPUT 1000 kb/s "
              "PACKET SIZE 1400 bytes DSCP 2E VOLUME 10 MB-- go\n"
              "\tWAIT 00:01:30 \n"
              "END REPEAT\n"
              "STOP ALL CONNECTIONS\n"
              "--- receiver ---\n"
              "SET CONNECTION(S)#02 COMING FROM ANY_ADDRESS PORT 2009 PROTOCOL TCP MODE Echoer\n"
              "START RECEIVER-- start\n"
              "WAIT 10:00:00 (UTC Time)\n"
              "STOP RECEIVER\n");
}

class FlowmillScnFiles : public fmtest::TempEnvTest {};

// Both settings change only the wording: the time and the 1000 keep their digits, while "UTC Time"
// becomes "Local Time" and "kb/s" becomes "Kib/s".
TEST_F(FlowmillScnFiles, DumpTakesTheTimeReferenceAndUnitsFromTheSettings) {
    tooltest::writeSetting("UseLocalTime", 1);
    tooltest::writeSetting("UsedUnit", 1);
    const RunResult r = runTool("dump " + kData + "current.scn");
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("WAIT 10:00:00 (Local Time)\n"), std::string::npos);
    EXPECT_NE(r.out.find("MEAN THROUGHPUT 1000 Kib/s"), std::string::npos);
}

// Zero converted lines on reading back shows that the written file needs no further upgrade, and
// the equal dumps show that the commands kept their meaning.
TEST_F(FlowmillScnFiles, UpgradeWritesTheCurrentFormat) {
    const std::string out = m_env.file("up.scn");
    ASSERT_EQ(runTool("upgrade " + kData + "v11.scn " + out).exitCode, 0);
    const ScenarioReadResult r = ReadScenarioFile(out);
    ASSERT_TRUE(r.accepted);
    EXPECT_EQ(r.convertedLines, 0);
    EXPECT_EQ(r.document.senderLines.size(), 3u);
    EXPECT_EQ(runTool("dump " + out).out, runTool("dump " + kData + "v11.scn").out);
}

TEST_F(FlowmillScnFiles, RefusedFileAndBadUsage) {
    EXPECT_EQ(runTool("dump " + kData + "make_scenarios.py").exitCode, 1);
    EXPECT_EQ(runTool("upgrade " + kData + "make_scenarios.py " + m_env.file("x.scn")).exitCode, 1);
    EXPECT_EQ(runTool("print").exitCode, 2);
}

// Nothing ever opens the write end of this FIFO, so a blocking open in the tool would hang until
// the time limit and give 124 instead of 1.
TEST_F(FlowmillScnFiles, FifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = m_env.file("fifo.scn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(runTool("dump " + fifo).exitCode, 1);
}

}  // namespace
