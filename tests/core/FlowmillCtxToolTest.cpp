// The flowmill-ctx developer tool, run as a real process.
#include "TestPaths.h"
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ByteImage.h"
#include "TempEnv.h"
#include "core/Context.h"
#include "core/ContextConversion.h"

namespace {

// Starts the built flowmill-ctx program for each command and judges it by its exit code, its
// standard output and the files it leaves. runTool gathers the first two in a ToolRun, and
// readToolOutput fetches a written file for a byte comparison with a block built inside the test.
// Exit code 0 means success, 1 a refused file and 2 an unknown command; -1 is the test's own mark
// for a run that never finished.
struct ToolRun {
    int exitCode = -1;
    std::string out;
};

ToolRun runTool(const QStringList& args) {
    QProcess p;
    p.start(QString::fromStdString(fmtest::buildPath("tools/flowmill-ctx/flowmill-ctx")), args);
    ToolRun r;
    // False if the program didn't start or is still running after 20 seconds. The exit code then
    // stays -1, so a hanging tool fails its test; the QProcess destructor kills it.
    if (!p.waitForFinished(20'000)) return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput().toStdString();
    return r;
}

// A file that can't be opened gives an empty vector.
std::vector<unsigned char> readToolOutput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class FlowmillCtxTool : public fmtest::TempEnvTest {};

TEST_F(FlowmillCtxTool, DefaultWritesTheDefaultBlock) {
    const std::string out = m_env.file("d.Ctx");
    ASSERT_EQ(runTool({"default", QString::fromStdString(out)}).exitCode, 0);
    const ContextBlock want = MakeDefaultContext();
    // firstDifference gives -1 when the bytes match, so the file must equal the block in full.
    EXPECT_EQ(fmtest::firstDifference(readToolOutput(out), &want, sizeof want), -1);
    const ToolRun dump = runTool({"dump", QString::fromStdString(out)});
    EXPECT_EQ(dump.exitCode, 0);
    // The newlines on both sides pin a complete line, so neither a longer key nor a longer value
    // can match.
    EXPECT_NE(dump.out.find("\nsender[15].address=NO_ADDRESS\n"), std::string::npos);
    EXPECT_NE(dump.out.find("\nvolumeLaws[3].p2=950000000000\n"), std::string::npos);
    EXPECT_NE(dump.out.find("\nreceiverColumns=4,6,0,2,11,0,0,0,0,0,0,0,0,0\n"),
              std::string::npos);
}

// Each input is blank except for its version word and its length. The expected block comes from
// BuildContextImage, so the test checks that the tool writes exactly that conversion.
TEST_F(FlowmillCtxTool, ConvertsAndDumpsEveryLayout) {
    for (const ContextLayout& layout : kContextLayouts) {
        SCOPED_TRACE(layout.length);
        fmtest::ByteImage file(layout.length);
        file.u32(0, static_cast<std::uint32_t>(layout.version));
        const std::string in = m_env.file("in.Ctx"), out = m_env.file("out.Ctx");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.bytes().data()),
                   static_cast<std::streamsize>(file.size()));
        ContextBlock want;
        ASSERT_EQ(BuildContextImage(file.bytes().data(), file.size(), want), ContextCheck::Ok);

        ASSERT_EQ(runTool({"convert", QString::fromStdString(in), QString::fromStdString(out)})
                      .exitCode, 0);
        EXPECT_EQ(fmtest::firstDifference(readToolOutput(out), &want, sizeof want), -1);
        const ToolRun dump = runTool({"dump", QString::fromStdString(in)});
        EXPECT_EQ(dump.exitCode, 0);
        // Even for an older input the dump starts with the current version: it shows the converted
        // block, not the raw file.
        EXPECT_EQ(dump.out.rfind("version=0x20600000\n", 0), 0u);
    }
}

TEST_F(FlowmillCtxTool, RefusesBadFilesAndBadCommands) {
    const std::string bad = m_env.file("bad.Ctx");
    std::ofstream(bad) << "not a context";
    EXPECT_EQ(runTool({"dump", QString::fromStdString(bad)}).exitCode, 1);
    EXPECT_EQ(runTool({"convert", QString::fromStdString(bad), "x.Ctx"}).exitCode, 1);
    EXPECT_EQ(runTool({"frobnicate", "x"}).exitCode, 2);
}

// Opening a FIFO normally blocks until the other end is opened. A tool that waited would run into
// the time limit and give -1, not the expected 1.
TEST_F(FlowmillCtxTool, NeitherWaitsOnNorReplacesAFifo) {
    const std::string fifo = m_env.file("fifo.Ctx"), good = m_env.file("good.Ctx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The convert below needs a valid input, so that only its FIFO output can be the reason for
    // the refusal.
    ASSERT_EQ(runTool({"default", QString::fromStdString(good)}).exitCode, 0);
    EXPECT_EQ(runTool({"dump", QString::fromStdString(fifo)}).exitCode, 1);
    EXPECT_EQ(runTool({"default", QString::fromStdString(fifo)}).exitCode, 1);
    EXPECT_EQ(runTool({"convert", QString::fromStdString(good), QString::fromStdString(fifo)}).exitCode, 1);
    struct stat st {};
    // Writing a new file and renaming it over the target would have left a regular file here.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
