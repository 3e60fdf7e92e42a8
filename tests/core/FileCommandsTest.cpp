// The File menu on real files with scripted prompts: Save and Save As, the save prompt, New and
// Open refused while a connection runs or the file-transfer receiver serves, the title and the
// default suffix.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ByteImage.h"
#include "TempEnv.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/ContextHost.h"
#include "core/FileCommands.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"

namespace {

class ScriptedPrompts : public FilePrompts {
public:
    // Answer for both dialogs; while it is empty, the user has cancelled. It isn't used up by a
    // call, so a test with several dialogs must set it again when the name should differ.
    std::optional<std::string> nextFile;
    int opens = 0;
    int saves = 0;
    std::optional<std::string> chooseOpenFile(const std::string&) override {
        ++opens;
        return nextFile;
    }
    std::optional<std::string> chooseSaveFile(const std::string&, const std::string&) override {
        ++saves;
        return nextFile;
    }
};

// Counts and records what the commands ask of the window. The refreshes share one list, so a test
// can check their order as well as their number.
class Host : public ContextHost {
public:
    // Read by the commands through anyConnectionRuns(); setting it makes New and Open refuse
    // without a real connection.
    bool running = false;
    std::vector<std::string> recent;
    int titles = 0;
    int restarts = 0;
    std::vector<std::string> refreshes;
    bool anyConnectionRuns() override { return running; }
    void refreshPages() override { refreshes.push_back("pages"); }
    void refreshScenarioSenderView() override { refreshes.push_back("scenario sender view"); }
    void addRecentFile(const std::string& p) override { recent.push_back(p); }
    void updateTitle() override { ++titles; }
    void restartFileReceiver() override { ++restarts; }
};

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Gives each test an untitled, unmodified default context and a stopped file receiver. The
// recording members belong to the fixture, so their contents start empty in every test.
class FileCommands : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        SetContextHost(&m_host);
        SetFilePrompts(&m_prompts);
        // Both sinks capture this and write into members, so they must not stay installed after
        // the fixture is gone; TearDown sets them to nullptr.
        SetMessageBoxSink([this](const std::string& t, MessageIcon icon) {
            m_boxes.push_back(t);
            m_icons.push_back(icon);
        });
        SetMessageQuestionSink([this](const std::string& t, MessageIcon, MessageButtons) {
            m_questions.push_back(t);
            return m_answer;
        });
        theApp.SetDefaultContext();
        // The saved and the current block must be equal here, otherwise the context would count as
        // modified and New would ask its question in tests that expect none.
        CopyContext(g_SavedContext, g_Context);
        g_ContextPath.clear();
        theApp.m_bScenarioRunning = 0;
        theApp.m_bStarted = 1;
        g_FileReceiverState = FileReceiverState::Stopped;
        std::memset(theApp.m_SenderAutomationError, 0, sizeof theApp.m_SenderAutomationError);
        std::memset(theApp.m_ReceiverAutomationError, 0, sizeof theApp.m_ReceiverAutomationError);
    }
    // The host and the prompts are members, destroyed after TearDown, while the global pointers to
    // them live on. Clearing them here keeps a later test in the same process from calling into a
    // dead fixture.
    void TearDown() override {
        SetContextHost(nullptr);
        SetFilePrompts(nullptr);
        SetMessageBoxSink(nullptr);
        SetMessageQuestionSink(nullptr);
        theApp.m_bScenarioRunning = 0;
        theApp.m_bStarted = 0;
        g_FileReceiverState = FileReceiverState::Stopped;
    }
    // Any value other than the default 2 makes the context modified. Tests also use the 7 as a
    // marker: if it is still there after a command, the context was not replaced.
    void modify() { g_Context.statsRefreshSeconds = 7; }

    Host m_host;
    ScriptedPrompts m_prompts;
    std::vector<std::string> m_boxes;
    std::vector<MessageIcon> m_icons;
    std::vector<std::string> m_questions;
    // With No, a modified context is dropped without a save; a test that wants the save path sets
    // Yes.
    MessageAnswer m_answer = MessageAnswer::No;
};

// With no path yet, Save has to go through the save dialog. The chosen "lab" becomes "lab.Ctx",
// and that completed name must be the one on disk, in g_ContextPath and in the recent list.
TEST_F(FileCommands, UntitledSaveRunsSaveAsWithTheDefaultSuffix) {
    modify();
    m_prompts.nextFile = m_env.file("lab");
    theApp.OnFileSave();
    EXPECT_EQ(m_prompts.saves, 1);
    EXPECT_EQ(g_ContextPath, m_env.file("lab.Ctx"));
    EXPECT_TRUE(fileExists(m_env.file("lab.Ctx")));
    EXPECT_FALSE(IsContextModified());
    EXPECT_EQ(m_host.recent, std::vector<std::string>{m_env.file("lab.Ctx")});
    EXPECT_TRUE(m_boxes.empty());
}

// nextFile is left empty, so the dialog is opened once and cancelled. The edit must still count as
// modified, or a later New would drop it without asking.
TEST_F(FileCommands, CancelledSaveAsWritesNothingAndStaysUntitled) {
    modify();
    theApp.OnFileSave();
    EXPECT_EQ(m_prompts.saves, 1);
    EXPECT_EQ(g_ContextPath, "");
    EXPECT_TRUE(IsContextModified());
    EXPECT_TRUE(m_host.recent.empty());
}

TEST_F(FileCommands, FailedSaveShows159OnceAndStaysModified) {
    // Two ways for a write to fail: the folder doesn't exist, or it exists without write
    // permission (0555).
    std::vector<std::string> targets = {m_env.file("missing-folder/a.Ctx")};
    if (::geteuid() != 0) {  // root writes into a read-only folder anyway
        const std::string ro = m_env.file("ro");
        ::mkdir(ro.c_str(), 0555);
        targets.push_back(ro + "/a.Ctx");
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        m_boxes.clear();
        modify();
        // The failed save of the previous round leaves its target in g_ContextPath. Without this
        // line the second round would have a title already and Save would not ask for the new
        // target.
        g_ContextPath.clear();
        m_prompts.nextFile = target;
        theApp.OnFileSave();
        EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(159)});
        EXPECT_TRUE(IsContextModified());
        EXPECT_EQ(g_ContextPath, target);  // Save As keeps the chosen name
        EXPECT_FALSE(fileExists(target));
        EXPECT_TRUE(m_host.recent.empty());
    }
}

// Follows the whole chain: New finds the change, asks text 160, gets Yes, saves through the dialog
// because the context is untitled, and only then resets to the defaults.
TEST_F(FileCommands, ModifiedContextAsksBeforeNewAndYesSavesAs) {
    modify();
    m_answer = MessageAnswer::Yes;
    m_prompts.nextFile = m_env.file("kept.Ctx");
    theApp.OnFileNew();
    EXPECT_EQ(m_questions, std::vector<std::string>{MessageText(160)});
    EXPECT_TRUE(fileExists(m_env.file("kept.Ctx")));
    // New then gives the defaults, untitled and unmodified.
    EXPECT_EQ(g_Context.statsRefreshSeconds, 2);
    EXPECT_EQ(g_ContextPath, "");
    EXPECT_FALSE(IsContextModified());
    // A lower bound, because the save and the reset may both update the title; the receiver
    // restart below is counted exactly.
    EXPECT_GE(m_host.titles, 1);
    EXPECT_EQ(m_host.restarts, 1);
}

TEST_F(FileCommands, NewRefillsThePagesAndTheScenarioSenderView) {
    theApp.OnFileNew();
    // The order counts too: the comparison fails if the sender view is refreshed before the pages.
    EXPECT_EQ(m_host.refreshes, (std::vector<std::string>{"pages", "scenario sender view"}));
    m_host.refreshes.clear();
    // The same two refreshes are expected while a scenario runs on the sender side, so the list is
    // cleared and New is run again.
    theApp.m_bScenarioRunning = 1;
    theApp.m_bAutomationSenderSide = 1;
    theApp.OnFileNew();
    EXPECT_EQ(m_host.refreshes, (std::vector<std::string>{"pages", "scenario sender view"}));
}

TEST_F(FileCommands, UnmodifiedContextAsksNothing) {
    theApp.OnFileNew();
    EXPECT_TRUE(m_questions.empty());
    m_prompts.nextFile.reset();
    theApp.OnFileOpen();
    EXPECT_TRUE(m_questions.empty());
    // Shows that Open got as far as its dialog; without this check, an early refusal would also
    // leave the question list empty.
    EXPECT_EQ(m_prompts.opens, 1);
}

// One situation in which New is refused, with the place where the refusal must appear: a message
// box for a user, or the error text of one automation side.
struct RunningCase {
    const char* name;
    bool scenario;
    bool senderSide;
    const char* wantBox;        // nullptr: none
    const char* wantSenderError;
    const char* wantReceiverError;
};

// FileCommands already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class NewWhileRunning : public FileCommands, public ::testing::WithParamInterface<RunningCase> {};

TEST_P(NewWhileRunning, RefusesWithoutChangingTheContext) {
    const RunningCase& c = GetParam();
    modify();
    m_host.running = true;
    theApp.m_bScenarioRunning = c.scenario ? 1 : 0;
    theApp.m_bAutomationSenderSide = c.senderSide ? 1 : 0;
    theApp.OnFileNew();
    // The 7 from modify() is still there, so nothing was reset, and the empty question list shows
    // that the refusal comes before the save prompt.
    EXPECT_EQ(g_Context.statsRefreshSeconds, 7);
    EXPECT_TRUE(m_questions.empty());
    if (c.wantBox) {
        EXPECT_EQ(m_boxes, std::vector<std::string>{c.wantBox});
        EXPECT_EQ(m_icons.front(), MessageIcon::Warning);
    } else {
        EXPECT_TRUE(m_boxes.empty());
    }
    // Both sides are checked in each case, so a text written to the wrong side fails as well as a
    // missing one.
    EXPECT_STREQ(theApp.m_SenderAutomationError, c.wantSenderError);
    EXPECT_STREQ(theApp.m_ReceiverAutomationError, c.wantReceiverError);
}

// Written out in full, so a change of wording fails here. Under a scenario this text takes the
// place of the box; the automation command test below expects it too.
constexpr const char* kRunningText =
    "Load a new context failed! You should stop all incoming and outgoing connections before resetting the "
    "current context.";

// The name of each case becomes part of the test name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, NewWhileRunning,
                         ::testing::Values(RunningCase{"interactive", false, true, MessageText(153), "", ""},
                                           RunningCase{"scenario_sender", true, true, nullptr, kRunningText, ""},
                                           RunningCase{"scenario_receiver", true, false, nullptr, "", kRunningText}),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal has to come before both the save question and the dialog; the user isn't asked for a
// file that can't be loaded.
TEST_F(FileCommands, OpenWhileRunningShows158AndAsksNothing) {
    modify();
    m_host.running = true;
    theApp.OnFileOpen();
    EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(158)});
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(m_prompts.opens, 0);
}

TEST_F(FileCommands, RecentContextLoadsWithoutAskingEvenWhenModified) {
    ContextBlock file = MakeDefaultContext();
    // 4 is neither the default 2 nor the 7 set by modify(), so finding it later proves that the
    // value came from the file.
    file.statsRefreshSeconds = 4;
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("r.Ctx"), file, error)) << error;
    modify();
    EXPECT_TRUE(theApp.OpenDocumentFile(m_env.file("r.Ctx")));
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(g_Context.statsRefreshSeconds, 4);
    EXPECT_EQ(g_ContextPath, m_env.file("r.Ctx"));
    // A missing file is reported, and the entry stays (the result is still true).
    EXPECT_TRUE(theApp.OpenDocumentFile(m_env.file("gone.Ctx")));
    EXPECT_EQ(m_boxes.size(), 1u);
}

// The Serving state alone causes the refusal here, as m_host.running stays false. Text 154 is
// expected from both commands, and StopFileReceiving itself reports false.
TEST_F(FileCommands, ServingFileReceiverRefusesNewAndOpenAtOnce) {
    g_FileReceiverState = FileReceiverState::Serving;
    modify();
    theApp.OnFileNew();
    EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(154)});
    EXPECT_EQ(g_Context.statsRefreshSeconds, 7);
    // Emptied so that the next comparison sees only the box shown by Open.
    m_boxes.clear();
    theApp.OnFileOpen();
    EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(154)});
    EXPECT_EQ(m_prompts.opens, 0);
    EXPECT_FALSE(theApp.StopFileReceiving(true));
}

// The restart doesn't depend on a successful load: a cancelled dialog must lead to exactly one as
// well.
TEST_F(FileCommands, CancelledOpenRestartsTheFileReceiver) {
    theApp.OnFileOpen();
    EXPECT_EQ(m_host.restarts, 1);
    EXPECT_EQ(g_ContextPath, "");
}

TEST_F(FileCommands, SizeRefusalRefreshesTheTitle) {
    // The first word holds the version that the tool's dump prints for current files, so the
    // 1000-byte length is what gets the file refused.
    fmtest::ByteImage im(1000);
    im.u32(0, 0x20600000);
    const std::string path = m_env.file("short.Ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("ok.Ctx"), g_Context, error));
    // Loads a good file first, so that there is a path for the refusal to clear. An overlong path,
    // tested further down, is refused without clearing it.
    theApp.LoadContextFile(m_env.file("ok.Ctx"), true, false, false);
    // Taken after the good load, so the title updates of that load don't count in the check for
    // exactly one more.
    const int titles = m_host.titles;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(im.bytes().data(), 1, im.bytes().size(), f);
    std::fclose(f);
    theApp.LoadContextFile(path, true, false, false);
    EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(155)});
    EXPECT_EQ(g_ContextPath, "");
    EXPECT_EQ(m_host.titles, titles + 1);
}

// Texts copied whole from an older layout keep nothing of the old bytes after their zero.
TEST_F(FileCommands, OldLayoutTextsEndAtTheirZero) {
    // These offsets are positions in the old file, not in ContextBlock. The generator's file name
    // lies at 656 + 876 + 48 = 1580.
    constexpr std::size_t kV24Length = 60'320;
    constexpr std::size_t kStartTimeLaws = 25'744;
    constexpr std::size_t kFirstSender = 656;
    constexpr std::size_t kGeneratorFile = 876 + 48;  // fileToSend inside the record's generator
    fmtest::ByteImage im(kV24Length);
    im.u32(0, 0x20320000);
    // The filler must be written before the text, which then overwrites its start: the field holds
    // a, b, zero, then z up to byte 39. A plain copy of the field would carry those z bytes into
    // law.name.
    im.fill(kStartTimeLaws, 40, 'z');
    im.text(kStartTimeLaws, 3, "ab");
    im.fill(kFirstSender + kGeneratorFile, 260, 'q');
    im.text(kFirstSender + kGeneratorFile, 2, "f");
    const std::string path = m_env.file("old.Ctx");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(im.bytes().data(), 1, im.bytes().size(), f);
    std::fclose(f);
    theApp.LoadContextFile(path, true, false, false);
    ASSERT_EQ(g_ContextPath, path);
    const LawRecord& law = g_Context.startTimeLaws.law[0];
    EXPECT_STREQ(law.name, "ab");
    // Starts at 2, the index of the zero after "ab", so the terminator and every byte behind it
    // are checked. EXPECT_STREQ alone would stop at that zero.
    for (std::size_t i = 2; i < sizeof law.name; ++i) EXPECT_EQ(law.name[i], '\0') << i;
    const GeneratorParameters& g = g_Context.sender[0].generator;
    EXPECT_STREQ(g.fileToSend, "f");
    // "f" has one character, so its zero is at index 1 and the check starts there.
    for (std::size_t i = 1; i < sizeof g.fileToSend; ++i) EXPECT_EQ(g.fileToSend[i], '\0') << i;
}

// A load gives the rows the addresses their interface texts name; an "Undefined" row keeps its own.
TEST_F(FileCommands, LoadTakesTheRowsInterfaceAddressesFromTheirTexts) {
    ContextBlock file = MakeDefaultContext();
    std::strcpy(file.sender[2].interfaceName, "eth9 (IPv4 Address: 10.1.2.3 - IPv6 Address: fe80::7)");
    std::strcpy(file.receiver[5].interfaceName, "wlan1 (IPv4 Address: 192.0.2.44)");
    std::strcpy(file.receiver[6].interfaceName, "Undefined");
    const std::array<std::uint8_t, 16> kept{1, 2, 3};
    // Row 5 starts with IPv4 address 0 and a recognizable IPv6 address. After the load the first
    // must come from the text and the second must be untouched, as the text names only an IPv4
    // address.
    g_ReceiverAddressRows[5].setInterface(0, 0, kept, {});
    g_ReceiverAddressRows[6].setInterface(0, StringToIPv4("198.51.100.1"), kept, {});
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("nics.Ctx"), file, error)) << error;
    theApp.LoadContextFile(m_env.file("nics.Ctx"), true, false, false);
    ASSERT_EQ(g_ContextPath, m_env.file("nics.Ctx"));

    const AddressParts sender = g_SenderAddressRows[2].parts();
    EXPECT_EQ(sender.m_InterfaceIPv4, StringToIPv4("10.1.2.3"));
    // fe80::7 expands to the bytes FE 80, thirteen zeros and 07, so the first and last of the 16
    // bytes are compared.
    EXPECT_EQ(sender.m_InterfaceIPv6[0], 0xFE);
    EXPECT_EQ(sender.m_InterfaceIPv6[15], 7);
    const AddressParts v4only = g_ReceiverAddressRows[5].parts();
    EXPECT_EQ(v4only.m_InterfaceIPv4, StringToIPv4("192.0.2.44"));
    EXPECT_EQ(v4only.m_InterfaceIPv6, kept) << "no IPv6 part: the row keeps its own";
    const AddressParts undefined = g_ReceiverAddressRows[6].parts();
    EXPECT_EQ(undefined.m_InterfaceIPv4, StringToIPv4("198.51.100.1"));
    // The address rows are globals that neither SetUp nor TearDown touches; without the resets,
    // their addresses would reach later tests.
    for (AddressRowState& r : g_SenderAddressRows) r.reset();
    for (AddressRowState& r : g_ReceiverAddressRows) r.reset();
}

// An interface text that fills its field without a zero is read up to the field's end only.
TEST(InterfaceTextField, ReadNoFurtherThanTheField) {
    // The two char arrays lie next to each other without padding, so a read past field would run
    // straight into the nines of after and lengthen the address text.
    struct {
        char field[32];
        char after[8];
    } row;
    std::memset(row.after, '9', sizeof row.after);
    const std::string text = "nic (IPv4 Address: 10.1.2.3.....";  // 32 characters
    std::memcpy(row.field, text.data(), sizeof row.field);  // no zero inside the field
    const InterfaceTextAddresses a = ParseInterfaceAddresses(row.field, sizeof row.field);
    ASSERT_TRUE(a.hasIPv4);
    EXPECT_EQ(a.ipv4Text, std::string(row.field + 19, sizeof row.field - 19));
}

// In RunAutomationContextCommand the second argument chooses New over a load and the third chooses
// the sender side. The result is the error text, empty on success.
TEST_F(FileCommands, AutomationCommandsReturnAndEmptyTheSideText) {
    theApp.m_bScenarioRunning = 1;
    ContextBlock file = MakeDefaultContext();
    std::strcpy(file.sender[1].address, "192.0.2.1");
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("side.Ctx"), file, error)) << error;
    EXPECT_EQ(RunAutomationContextCommand(m_env.file("side.Ctx"), false, true), "");
    EXPECT_STREQ(g_Context.sender[1].address, "192.0.2.1");
    // A refused file: the text comes back once and the side's field is empty afterwards.
    EXPECT_EQ(RunAutomationContextCommand(m_env.file("gone.Ctx"), false, false).rfind("Flowmill V2 can't read", 0), 0u);
    // The third argument was false, so the receiver's field carried the text. It must be emptied,
    // or the next command on that side could hand back an old error.
    EXPECT_STREQ(theApp.m_ReceiverAutomationError, "");
    m_host.running = true;
    EXPECT_EQ(RunAutomationContextCommand("", true, true), kRunningText);
    EXPECT_STREQ(theApp.m_SenderAutomationError, "");
    // Under a scenario no command may show a box, not even the two that failed; the texts go to
    // the caller instead.
    EXPECT_TRUE(m_boxes.empty());
}

// A context path longer than the start-up takes is refused by every way in, each through its
// own failure (the load's 163 box, the automation side's text, the save's 159), before anything
// changes: the current context keeps its path, so the last session is not lost.
TEST_F(FileCommands, EveryWayInRefusesAPathTheStartUpCannotTake) {
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("ok.Ctx"), g_Context, error)) << error;
    theApp.LoadContextFile(m_env.file("ok.Ctx"), true, false, false);
    ASSERT_EQ(g_ContextPath, m_env.file("ok.Ctx"));
    // 1 + 295 + 4 = 300 bytes, the number that the expected reason names.
    const std::string overlong = "/" + std::string(295, 'x') + ".Ctx";
    const std::string reason = "Context file path of 300 bytes is too long";
    // Drops the entry of the good load, so the check at the end sees only what the refused paths
    // added.
    m_host.recent.clear();

    m_prompts.nextFile = overlong;
    theApp.OnFileOpen();
    theApp.OpenDocumentFile(overlong);
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const std::string& box : m_boxes) EXPECT_NE(box.find(reason), std::string::npos) << box;
    EXPECT_EQ(m_host.restarts, 3);  // the first load's, then each refusal's

    m_boxes.clear();
    theApp.OnFileSaveAs();
    EXPECT_EQ(m_boxes, std::vector<std::string>{MessageText(159)});
    EXPECT_FALSE(fileExists(overlong));

    theApp.m_bScenarioRunning = 1;
    // The side's text is cut to its 254 characters: the path fills it.
    EXPECT_EQ(RunAutomationContextCommand(overlong, false, true).rfind("Flowmill V2 can't read the file [/xxx", 0), 0u);
    // Checked after all four refusals, open, recent file, save as and automation load: the path is
    // still that of the good file.
    EXPECT_EQ(g_ContextPath, m_env.file("ok.Ctx"));
    EXPECT_TRUE(m_host.recent.empty());
}

// A relative path, from any way in, is loaded from the program's folder and kept absolutely.
TEST_F(FileCommands, RelativePathIsRecordedAbsolutely) {
    std::string error;
    ASSERT_TRUE(SaveContextFile(m_env.file("rel.Ctx"), g_Context, error)) << error;
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(m_env.path().c_str()), 0);
    char folder[4096];
    // The folder is read back after chdir, because getcwd gives the resolved path, which differs
    // from m_env.path() if a symbolic link is involved.
    ASSERT_NE(::getcwd(folder, sizeof folder), nullptr);
    const std::string here = folder;
    // Two changes are expected: "./" disappears and the suffix is added, so "./rel" is recorded as
    // the folder plus "/rel.Ctx".
    m_prompts.nextFile = "./rel";  // the open dialog's default suffix
    theApp.OnFileOpen();
    // Copied now, since Save As replaces g_ContextPath.
    const std::string opened = g_ContextPath;
    m_prompts.nextFile = "copy.Ctx";
    theApp.OnFileSaveAs();
    // The working directory belongs to the whole process, so it is restored before the checks and
    // later tests don't start in the temporary folder.
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(opened, here + "/rel.Ctx");
    EXPECT_EQ(g_ContextPath, here + "/copy.Ctx");
    EXPECT_EQ(m_host.recent, (std::vector<std::string>{here + "/rel.Ctx", here + "/copy.Ctx"}));
    EXPECT_TRUE(m_boxes.empty());
}

struct TitleCase {
    const char* name;
    bool scenario;
    const char* path;
    const char* want;
};

class Titles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Titles, FollowPathAndScenario) {
    EXPECT_EQ(MainWindowTitle(GetParam().scenario, GetParam().path), GetParam().want);
}

// The third case has a path as well, yet the title shows only the scenario text: a running
// scenario takes precedence over the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, Titles,
    ::testing::Values(TitleCase{"untitled", false, "", "Flowmill V2"},
                      TitleCase{"titled", false, "/tmp/a.Ctx", "Flowmill V2 - /tmp/a.Ctx"},
                      TitleCase{"scenario", true, "/tmp/a.Ctx", "Flowmill V2 - The Automation Tool is executing a scenario"}),
    [](const auto& info) { return std::string(info.param.name); });

struct SuffixCase {
    const char* name;
    const char* in;
    const char* want;
};

class Suffixes : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(Suffixes, CtxOnlyWhenTheNameHasNone) { EXPECT_EQ(WithContextSuffix(GetParam().in), GetParam().want); }

// An existing suffix is kept in its own case, ".ctx" staying as it is. Only a dot in the last path
// part counts: "/d.x/lab" still gets ".Ctx".
INSTANTIATE_TEST_SUITE_P(Cases, Suffixes,
                         ::testing::Values(SuffixCase{"bare", "/d/lab", "/d/lab.Ctx"},
                                           SuffixCase{"has_suffix", "/d/lab.ctx", "/d/lab.ctx"},
                                           SuffixCase{"dot_in_folder_only", "/d.x/lab", "/d.x/lab.Ctx"},
                                           SuffixCase{"relative", "lab", "lab.Ctx"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
