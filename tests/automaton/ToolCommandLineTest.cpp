/*
 * Feeds single command lines to the tool's parser and checks the flags and the scenario path it
 * leaves in the app object. The bulk is one table run through one parameterized test, with a fresh
 * app for each row so that nothing carries over between cases. Two plain tests cover the ends of
 * that path: how argv becomes the one string the parser takes, and where a rejected parameter is
 * reported.
 */
#include "automaton/ReruzozizApp.h"
#include "platform/EventLog.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace reruzoziz;

namespace {

// One row: `text` is the input, the other fields are the expected result. `path` is written
// without the start folder when it is relative, and is empty when no scenario may be stored.
struct CommandLineCase {
    const char* name;
    std::string text;
    bool start;
    bool scenario;
    bool stop;
    bool silent;
    std::string path;
};

// GoogleTest finds this by argument type and prints the name in failure messages, instead of a
// dump of the struct's bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class ToolCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ToolCommandLine, SetsTheForms) {
    const CommandLineCase& c = GetParam();
    CReruzozizApp app;
    app.ParseReruzozizCommandLine(c.text);
    EXPECT_EQ(app.m_startOnLaunch, c.start);
    EXPECT_EQ(app.m_scenarioOnCommandLine, c.scenario);
    EXPECT_EQ(app.m_stopOption, c.stop);
    EXPECT_EQ(app.m_silent.load(), c.silent);
    // A relative path of the table is kept under the folder the tool started in.
    std::string want = c.path;
    // An empty path has to stay empty: with the folder put in front, the stop and invalid rows
    // would expect a folder as their scenario. With the folder /w, "r.scn" becomes "/w/r.scn".
    if (!want.empty() && want.front() != '/') {
        char cwd[4096];
        want = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + want;
    }
    EXPECT_EQ(app.m_commandLineScenario, want);
}

// Five bytes is the lower limit: "abcd" is rejected, "-STOP" is taken. A literal such as "\x93"
// "b.scn" is split because b is a hex digit and would otherwise be read as part of the escape. Row
// names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ToolCommandLine,
    ::testing::Values(
        // The path keeps its case: Linux file names are case-sensitive.
        CommandLineCase{"start_lower_case_path_kept", "-start:/tests/a.scn", true, true, false, true, "/tests/a.scn"},
        CommandLineCase{"start_quoted_with_blank", "-START:\"/tmp/My File.scn\"", true, true, false, true,
                        "/tmp/My File.scn"},
        // The path is the text after the option as given: an option, a dash or a quote inside
        // it is part of the file's name.
        CommandLineCase{"start_inside_the_name_kept", "-START:/x/-start:b.scn", true, true, false, true,
                        "/x/-start:b.scn"},
        CommandLineCase{"en_dash_in_the_name_kept", "/d/a\xE2\x80\x93" "b.scn", false, true, false, false,
                        "/d/a\xE2\x80\x93" "b.scn"},
        CommandLineCase{"utf8_quotes_around_a_bare_path", "\xE2\x80\x9C/d/q \xE2\x80\x9D.scn\xE2\x80\x9D", false, true,
                        false, false, "/d/q \xE2\x80\x9D.scn"},
        CommandLineCase{"en_dash_start_and_dash_in_the_name", "\xE2\x80\x93START:/d/x\xE2\x80\x94y.scn", true, true,
                        false, true, "/d/x\xE2\x80\x94y.scn"},
        CommandLineCase{"name_not_utf8_kept", "/d/lat\xE9\x96.scn", false, true, false, false, "/d/lat\xE9\x96.scn"},
        CommandLineCase{"relative_start_path", "-START:./sub/r.scn", true, true, false, true, "sub/r.scn"},
        CommandLineCase{"relative_bare_path", "r.scn", false, true, false, false, "r.scn"},
        CommandLineCase{"start_utf8_quotes", "-START:\xE2\x80\x9C/tmp/q.scn\xE2\x80\x9D", true, true, false, true,
                        "/tmp/q.scn"},
        CommandLineCase{"start_utf8_en_dash", "\xE2\x80\x93START:/tmp/d.scn", true, true, false, true, "/tmp/d.scn"},
        CommandLineCase{"start_cp1252_quotes_and_dash", "\x97START:\x93/tmp/c.scn\x94", true, true, false, true,
                        "/tmp/c.scn"},
        CommandLineCase{"stop", "-STOP", false, false, true, true, ""},
        CommandLineCase{"stop_lower_case", "-stop", false, false, true, true, ""},
        CommandLineCase{"stop_only_five_count", "-STOPALL", false, false, true, true, ""},
        CommandLineCase{"stop_utf8_em_dash", "\xE2\x80\x94STOP", false, false, true, true, ""},
        CommandLineCase{"scenario_path", "/home/u/Case.scn", false, true, false, false, "/home/u/Case.scn"},
        CommandLineCase{"scenario_quotes_removed", "\"/tmp/a b.scn\"", false, true, false, false, "/tmp/a b.scn"},
        CommandLineCase{"start_without_colon_is_a_path", "-START", false, true, false, false, "-START"},
        CommandLineCase{"four_characters_invalid", "abcd", false, false, false, true, ""},
        CommandLineCase{"three_characters_invalid", "a.s", false, false, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolCommandLineText, InvalidParameterGoesToTheEventLog) {
    std::vector<std::string> entries;
    platform::SetEventLogSink([&](const std::string& source, const std::string& text) {
        entries.push_back(source + ":" + text);
    });
    CReruzozizApp app;
    app.ParseReruzozizCommandLine("ab");
    // The sink refers to the local `entries`, so it is removed before the assertion below, which
    // can leave the function early.
    platform::SetEventLogSink({});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Reruzoziz:Parameter [ab] is invalid (size < 5 bytes)");
}

TEST(ToolCommandLineText, ArgumentsJoinedByBlanks) {
    char prog[] = "Reruzoziz", a[] = "/tmp/My", b[] = "File.scn";
    char* argv[] = {prog, a, b};
    // The program name is skipped and one blank goes between the rest, so an unquoted path that
    // the shell split at its blank is whole again. This argv has no closing null pointer, so the
    // count alone must bound the loop.
    EXPECT_EQ(joinArguments(3, argv), "/tmp/My File.scn");
    EXPECT_EQ(joinArguments(1, argv), "");
}

}  // namespace
