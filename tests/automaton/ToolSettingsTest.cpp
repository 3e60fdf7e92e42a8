/*
 * Stores values in the user's settings and checks what the tool's readers make of them: defaults,
 * names in other letter case, unusable data, and what is written back. Most tests write with
 * tooltest::writeSetting, run the reader, and open a further store to see the stored result. The
 * trace tests follow the file name and level from the settings into a TraceWriter and its file.
 * Resolving a trace file name is also tested alone, with a table and no settings at all.
 */
#include "TempEnv.h"
#include "ToolTestSupport.h"
#include "automaton/ToolSettings.h"
#include "common/Trace.h"

#include <QFile>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace reruzoziz;

namespace {

// The store member is built before a test body runs, while writeSetting goes through a store of
// its own, so a test may write values after `m_user` already exists.
class ToolSettingsFile : public fmtest::TempEnvTest {
protected:
    platform::SettingsStore m_user{QStringLiteral("FlowmillV2")};
};

TEST_F(ToolSettingsFile, AbsentSectionKeepsDefaultsAndWritesNothing) {
    TraceWriter trace("ReruzozizTest", false);
    trace.setDebugFd(-1);
    // With no section the reader still returns a usable port, the same 1003 that `rpcPort` keeps
    // when the stored port is out of range.
    EXPECT_EQ(ReadReruzozizSettings(m_user, trace), 1003);
    EXPECT_FALSE(g_UseLocalTime);
    EXPECT_FALSE(g_BinaryUnits);
    EXPECT_FALSE(trace.fileActive());
    EXPECT_FALSE(writeReruzozizPath(m_user, "/opt/flowmill/Reruzoziz"));
    // Checked after both calls: neither reading nor the refused path write may create the settings
    // file.
    EXPECT_FALSE(QFile::exists(m_user.fileName()));
}

TEST_F(ToolSettingsFile, NamesWithoutRegardToCase) {
    tooltest::writeSetting("rpcport", 2001);
    tooltest::writeSetting("USELOCALTIME", 1);
    tooltest::writeSetting("usedunit", 1);
    // The mask is stored as text with a hex prefix and must come back as the number 0x10001, which
    // is 65537.
    tooltest::writeSetting("reruzozizdebuglevel", "0x10001");
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    const ToolSettings s = readToolSettings(user);
    EXPECT_TRUE(s.sectionFound);
    EXPECT_EQ(s.rpcPort, 2001);
    EXPECT_TRUE(s.useLocalTime);
    EXPECT_TRUE(s.binaryUnits);
    EXPECT_EQ(s.traceMask, 0x10001);
    const LineTextOptions o = lineTextOptions(s);
    EXPECT_TRUE(o.useLocalTime);
    EXPECT_TRUE(o.binaryUnits);
}

TEST_F(ToolSettingsFile, EmptyDataAndBadPortKeepDefaults) {
    // The largest port number is 65535. 70000 must be refused as a whole and not cut to 16 bits,
    // which would give 4464.
    tooltest::writeSetting("RPCPort", 70000);
    tooltest::writeSetting("UseLocalTime", "");
    platform::SettingsStore user(QStringLiteral("FlowmillV2"));
    const ToolSettings s = readToolSettings(user);
    EXPECT_EQ(s.rpcPort, 1003);
    EXPECT_FALSE(s.useLocalTime);
}

TEST_F(ToolSettingsFile, DebugLevelWrittenBackOnlyWhenAbsent) {
    // The port is written only to make the section exist, since nothing is written back into an
    // absent one.
    tooltest::writeSetting("RPCPort", 1003);
    TraceWriter trace("ReruzozizTest", false);
    trace.setDebugFd(-1);
    ReadReruzozizSettings(m_user, trace);
    platform::SettingsStore after(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(after.integer(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugLevel")), 0);

    tooltest::writeSetting("ReruzozizDebugLevel", 5);
    // A fresh store is opened after the write, and the level 5 must both reach the trace mask and
    // survive the read unchanged.
    platform::SettingsStore again(QStringLiteral("FlowmillV2"));
    ReadReruzozizSettings(again, trace);
    EXPECT_EQ(trace.mask(), 5);
    platform::SettingsStore last(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(last.integer(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugLevel")), 5);
}

TEST_F(ToolSettingsFile, ReruzozizPathWrittenWhenTheSectionExistsAndTheNameFits) {
    tooltest::writeSetting("RPCPort", 1003);
    EXPECT_TRUE(writeReruzozizPath(m_user, "/opt/flowmill/Reruzoziz"));
    // This name is 301 characters long and is refused for its length.
    EXPECT_FALSE(writeReruzozizPath(m_user, "/" + std::string(300, 'a')));
    // A name the file would hold as another one is not written: it would start another program.
    EXPECT_FALSE(writeReruzozizPath(m_user, "/opt/fl\xF6wmill/Reruzoziz"));
    platform::SettingsStore after(QStringLiteral("FlowmillV2"));
    // Read after the two refused calls, so it also shows that they left the first path in place.
    // The upper-case name finds the value too.
    EXPECT_EQ(after.string(QStringLiteral("Settings"), QStringLiteral("RERUZOZIZPATH")),
              QStringLiteral("/opt/flowmill/Reruzoziz"));
}

TEST_F(ToolSettingsFile, RelativeTraceFileGoesToThePublicFolder) {
    tooltest::writeSetting("ReruzozizDebugFileName", "tool.log");
    tooltest::writeSetting("ReruzozizDebugLevel", 0x10001);
    // Must be set before the settings are read, because a relative trace file name is resolved
    // against these folders.
    g_PublicFolders = platform::publicFoldersUnder();
    TraceWriter trace("ReruzozizTest", false);
    trace.setDebugFd(-1);
    ReadReruzozizSettings(m_user, trace);
    trace.write(TraceLevel::General, "line one");
    // Closing the file first makes sure that the text is on disk when the stream below reads it.
    trace.closeFile();
    std::ifstream in(g_PublicFolders.contextFilesDir + "/tool.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("--- Starting session "), std::string::npos);
    EXPECT_NE(text.str().find("line one\r\n"), std::string::npos);
    EXPECT_EQ(g_PublicFolders.contextFilesDir, m_env.path() + "/data/Orvane/Flowmill V2/Flowmill V2 Files");
}

struct TracePathCase {
    const char* name;
    std::string stored;
    std::string want;
};

class TraceFilePath : public ::testing::TestWithParam<TracePathCase> {};

// The folders are passed in as an argument, so no temporary environment is needed. An empty name
// has to stay empty and must not turn into the bare folder with a slash.
TEST_P(TraceFilePath, Places) {
    platform::PublicFolders f;
    f.contextFilesDir = "/d/Orvane/Flowmill V2/Flowmill V2 Files";
    EXPECT_EQ(traceFilePath(GetParam().stored, f), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Names, TraceFilePath,
                         ::testing::Values(TracePathCase{"relative", "t.log", "/d/Orvane/Flowmill V2/Flowmill V2 Files/t.log"},
                                           TracePathCase{"absolute_kept", "/var/tmp/t.log", "/var/tmp/t.log"},
                                           TracePathCase{"none", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
