/*
 * Checks how a command line turns into start-up flags and context paths on a CFlowmillApp. The
 * table tests hand an argument list to ParseCommandLineOptions on a new object and compare its
 * members with the Flags of the row, after inStartFolder has turned relative paths into absolute
 * ones. The limit tests feed paths around the longest accepted length and collect the system log
 * through a sink, which must be taken away before the vector it fills goes out of scope. The last
 * tests pass a parsed object to commandLineLetsStartGoOn to see whether the program would go on.
 */
#include "core/CommandLine.h"
#include "core/FlowmillApp.h"
#include "platform/EventLog.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Flags a command line leaves; senders as a mask (bit 0 = connection 1).
struct Flags {
    // The table rows fill this struct by position, so adding or moving a field shifts the meaning
    // of the rows that list their values.
    unsigned senders = 0;
    bool receiver = false;
    bool automatic = false;
    bool stop = false;
    bool unload = false;
    bool fromAutomation = false;
    bool contextGiven = false;
    // True by default because receiverWith leaves it alone and its rows contain -R. A line with
    // nothing but a bare path expects false, and such rows say so explicitly.
    bool optionsGiven = true;
    // The two paths are kept apart by how they were given: this one follows -CONTEXT:, the next
    // one is a path without an option. A relative path may be written here, since the test
    // completes it before comparing.
    const char* startupContext = "";
    const char* commandLineContext = "";
};

// One row: the argument list as the shell would deliver it, already split, and the flags it must
// leave. Quote characters inside an argument are therefore ones that the shell did not remove.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    Flags want;
};

// Sixteen ones, one for each element of m_bStartSenderCnx that the test reads.
constexpr unsigned kAllSenders = 0xFFFF;

class ParseLine : public ::testing::TestWithParam<LineCase> {};

// A relative path of the table as the parse keeps it: under the folder the program started in.
std::string inStartFolder(const std::string& path) {
    // An empty path must stay empty, or a row that expects no context would be compared with the
    // start folder and a slash.
    if (path.empty() || path.front() == '/') return path;
    char cwd[4096];
    // The folder is only known at run time, so the table cannot hold the finished path. For a
    // start in /work, "lab/a.Ctx" becomes "/work/lab/a.Ctx".
    return std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + path;
}

TEST_P(ParseLine, SetsFlags) {
    CFlowmillApp app;
    app.ParseCommandLineOptions(GetParam().args);
    const Flags& w = GetParam().want;
    unsigned senders = 0;
    // Folds the sixteen separate flags into one mask, so a wrong connection shows in a single
    // comparison. For -S03 only element 2 is set and the mask is 4.
    for (int i = 0; i < 16; ++i) senders |= app.m_bStartSenderCnx[i] ? 1u << i : 0u;
    EXPECT_EQ(senders, w.senders);
    EXPECT_EQ(app.m_bStartReceiver != 0, w.receiver);
    EXPECT_EQ(app.m_bStartAutomatic != 0, w.automatic);
    EXPECT_EQ(app.m_bStopRequested != 0, w.stop);
    EXPECT_EQ(app.m_bUnload != 0, w.unload);
    EXPECT_EQ(app.m_bFromAutomation != 0, w.fromAutomation);
    EXPECT_EQ(app.m_bContextGiven != 0, w.contextGiven);
    EXPECT_EQ(app.m_bOptionsGiven != 0, w.optionsGiven);
    // The right side is a std::string, so the text is compared and not the address of the member.
    EXPECT_EQ(app.m_StartupContext, inStartFolder(w.startupContext));
    EXPECT_EQ(app.m_CommandLineContext, inStartFolder(w.commandLineContext));
}

// Expected flags for the frequent case of a context path together with -R: receiver and
// contextGiven set, no sender, and the path under startupContext.
Flags receiverWith(const char* path) {
    Flags f;
    f.receiver = true;
    f.contextGiven = true;
    f.startupContext = path;
    return f;
}

// The rows fix these rules: a quoted path may run over several arguments, which are joined with
// one blank; option-like text inside quotes or inside a path is not an option; typographic dashes
// and quotes work like the plain ones; -SAUTOMATIC overrides -SALL in either order and leaves no
// sender set. Senders add up, so -S16 with -S01 gives 0x8001. The final lambda makes the row name
// part of the test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParseLine, ::testing::Values(
    LineCase{"quoted_path_split_at_blank_then_receiver",
             {"-CONTEXT:\"/tmp/my tests/a.ctx\"", "-R"}, receiverWith("/tmp/my tests/a.ctx")},
    LineCase{"quoted_path_over_two_arguments",
             {"-CONTEXT:\"/tmp/my", "tests/a.ctx\"", "-R"}, receiverWith("/tmp/my tests/a.ctx")},
    LineCase{"shell_unquoted_path_with_blank",
             {"-CONTEXT:/tmp/my tests/a.ctx", "-R"}, receiverWith("/tmp/my tests/a.ctx")},
    LineCase{"receiver_context_all",
             {"-R", "-CONTEXT:\"/tmp/my tests/a.ctx\"", "-SALL"},
             Flags{kAllSenders, true, false, false, false, false, true, true, "/tmp/my tests/a.ctx", ""}},
    LineCase{"unquoted_path_then_sender_3",
             {"-CONTEXT:/lab/a.ctx", "-S03"},
             Flags{1u << 2, false, false, false, false, false, true, true, "/lab/a.ctx", ""}},
    LineCase{"bare_path_kept_as_given",
             {"/Lab/Tests/a.ctx"},
             Flags{0, false, false, false, false, false, true, false, "", "/Lab/Tests/a.ctx"}},
    LineCase{"bare_quoted_path",
             {"\"/lab/a b.ctx\""},
             Flags{0, false, false, false, false, false, true, false, "", "/lab/a b.ctx"}},
    LineCase{"bare_path_split_at_blank",
             {"/lab/a", "b.ctx"},
             Flags{0, false, false, false, false, false, true, false, "", "/lab/a b.ctx"}},
    LineCase{"all_then_automatic",
             {"-SALL", "-SAUTOMATIC"},
             Flags{0, false, true, false, false, false, true, true, "", ""}},
    LineCase{"automatic_then_all_acts_in_table_order",
             {"-SAUTOMATIC", "-SALL"},
             Flags{0, false, true, false, false, false, true, true, "", ""}},
    LineCase{"en_dash_utf8",
             {"\xE2\x80\x93SAUTOMATIC"},
             Flags{0, false, true, false, false, false, true, true, "", ""}},
    LineCase{"en_dash_cp1252",
             {"\x96SAUTOMATIC"},
             Flags{0, false, true, false, false, false, true, true, "", ""}},
    LineCase{"em_dash_context_and_typographic_quotes",
             {"\xE2\x80\x94" "CONTEXT:\xE2\x80\x9C/lab/a b.ctx\xE2\x80\x9D", "\xE2\x80\x94R"},
             receiverWith("/lab/a b.ctx")},
    LineCase{"path_with_option_like_parts",
             {"-CONTEXT:/home/u/Lab-Results/-S05/a-R.ctx", "-STOPPED"},
             Flags{0, false, false, false, false, false, true, true, "/home/u/Lab-Results/-S05/a-R.ctx", ""}},
    LineCase{"bare_path_with_option_like_parts",
             {"/home/u/Lab-Results/-S05-R.ctx"},
             Flags{0, false, false, false, false, false, true, false, "", "/home/u/Lab-Results/-S05-R.ctx"}},
    LineCase{"quoted_span_holds_no_options",
             {"-CONTEXT:\"/lab/x", "-R", "y.ctx\""},
             Flags{0, false, false, false, false, false, true, true, "/lab/x -R y.ctx", ""}},
    LineCase{"unclosed_quote_takes_its_argument",
             {"-CONTEXT:\"/lab/a.ctx", "-R"}, receiverWith("/lab/a.ctx")},
    LineCase{"utf8_path_with_cp1252_lookalike_byte",
             {"-CONTEXT:/lab/\xC3\x93\xE2\x80\x94.ctx"},
             Flags{0, false, false, false, false, false, true, true, "/lab/\xC3\x93\xE2\x80\x94.ctx", ""}},
    LineCase{"relative_context_path_made_absolute",
             {"-CONTEXT:lab/a.Ctx", "-R"}, receiverWith("lab/a.Ctx")},
    LineCase{"relative_bare_path_made_absolute",
             {"./a b.Ctx"},
             Flags{0, false, false, false, false, false, true, false, "", "a b.Ctx"}},
    LineCase{"lower_case_is_no_option",
             {"-stop"},
             Flags{0, false, false, false, false, false, true, false, "", "-stop"}},
    LineCase{"stop", {"-STOP"}, Flags{0, false, false, true, false, false, false, true, "", ""}},
    LineCase{"unload", {"-UNLOAD"}, Flags{0, false, false, false, true, false, false, true, "", ""}},
    LineCase{"from_automation_ignores_other_text",
             {"-FROMAUTOMATION", "junk"},
             Flags{0, false, false, false, false, true, false, true, "", ""}},
    LineCase{"senders_1_and_16",
             {"-S16", "-S01"},
             Flags{1u | (1u << 15), false, false, false, false, false, false, true, "", ""}},
    LineCase{"empty_context",
             {"-CONTEXT:", "-R"}, receiverWith("")}),
    [](const auto& info) { return std::string(info.param.name); });

// A path too long for the start-up's member is refused in either form, once in the system log
// and never cut; the longest that fits is kept whole. A parse that only looks for the stop
// options reports nothing.
TEST(ParseLineLimits, OverlongContextPathIsNotCut) {
    // One slash and 299 letters make 300 bytes, the number the log entry must report.
    const std::string overlong = "/" + std::string(299, 'a');
    // One slash and 258 letters make 259 bytes, the longest accepted path; 260 is already refused
    // in the next test.
    const std::string longest = "/" + std::string(258, 'b');
    // Lets one loop body test both ways of giving a path. The lambdas capture nothing, so they
    // convert to the plain function pointer.
    struct Form {
        const char* name;
        std::vector<std::string> (*arguments)(const std::string& path);
    };
    const Form forms[] = {{"-CONTEXT:", [](const std::string& p) { return std::vector<std::string>{"-CONTEXT:" + p}; }},
                          {"bare", [](const std::string& p) { return std::vector<std::string>{p}; }}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<std::string> entries;
        // The sink holds a reference to this round's vector, so it has to be removed before the
        // round ends.
        platform::SetEventLogSink([&](const std::string&, const std::string& text) { entries.push_back(text); });
        CFlowmillApp app;
        app.ParseCommandLineOptions(form.arguments(overlong));
        CFlowmillApp quiet;
        // The false argument makes this the parse that reports nothing. If it did report, the list
        // below would hold two entries instead of one.
        quiet.ParseCommandLineOptions(form.arguments(overlong), false);
        CFlowmillApp fits;
        fits.ParseCommandLineOptions(form.arguments(longest));
        platform::SetEventLogSink({});
        EXPECT_STREQ(app.m_StartupContext, "");
        EXPECT_EQ(app.m_CommandLineContext, "");
        // A refused path still counts as a given context, although both path members stay empty.
        EXPECT_TRUE(app.m_bContextGiven);
        EXPECT_EQ(entries, std::vector<std::string>{"Context file path of 300 bytes is too long"});
        // Only one of the two members is filled, depending on the form, so joining them gives the
        // path in both rounds.
        EXPECT_EQ(std::string(fits.m_StartupContext) + fits.m_CommandLineContext, longest);
    }
    // A refused path must not swallow the options after it: -R still takes effect.
    CFlowmillApp receiver;
    receiver.ParseCommandLineOptions({"-CONTEXT:" + overlong, "-R"});
    EXPECT_TRUE(receiver.m_bStartReceiver);
}

// The limit holds for the absolute form: a relative path that fits alone is refused when the
// start folder makes it 260 bytes.
TEST(ParseLineLimits, RelativePathIsMeasuredFromTheStartFolder) {
    const std::string folder = inStartFolder("x");
    // Keeps the subtraction below from wrapping around, as both operands are unsigned, and leaves
    // enough letters for a path that can lose one.
    ASSERT_LT(folder.size(), 200u);
    // With a 20-byte start folder, folder is 22 bytes long (slash and x included) and relative
    // gets 239 letters, so the absolute path has 20 + 1 + 239 = 260 bytes.
    const std::string relative((260 - folder.size()) + 1, 'r');
    std::vector<std::string> entries;
    platform::SetEventLogSink([&](const std::string&, const std::string& text) { entries.push_back(text); });
    CFlowmillApp app;
    app.ParseCommandLineOptions({"-CONTEXT:" + relative});
    CFlowmillApp fits;
    // One letter fewer gives 259 bytes in absolute form, which must be kept whole.
    fits.ParseCommandLineOptions({"-CONTEXT:" + relative.substr(1)});
    platform::SetEventLogSink({});
    EXPECT_STREQ(app.m_StartupContext, "");
    EXPECT_EQ(entries, std::vector<std::string>{"Context file path of 260 bytes is too long"});
    EXPECT_EQ(fits.m_StartupContext, inStartFolder(relative.substr(1)));
}

// With no arguments neither an option nor a path was given, and the start is expected not to go on
// from the command line.
TEST(ParseLineLimits, EmptyArgumentListSetsNothing) {
    CFlowmillApp app;
    app.ParseCommandLineOptions({});
    EXPECT_FALSE(app.m_bOptionsGiven);
    EXPECT_FALSE(commandLineLetsStartGoOn(app));
}

// A sender option needs no context path for the start to go on, so the decision cannot rest on
// m_bContextGiven alone.
TEST(StartGoesOn, SenderConnectionOptionAloneStartsTheProgram) {
    CFlowmillApp app;
    app.ParseCommandLineOptions({"-S05"});
    EXPECT_FALSE(app.m_bContextGiven);
    EXPECT_TRUE(commandLineLetsStartGoOn(app));
}

}  // namespace
