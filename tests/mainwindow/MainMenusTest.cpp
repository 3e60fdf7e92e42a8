// The main menu's states from the program's state, the Edit menu's two arrangements and the
// summary groups' texts.
#include "mainwindow/MainMenus.h"

#include "core/Formatting.h"
#include "pages/AddressPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row gives the program's state and the menus that must follow from it; computeMenus() is a
// plain calculation, so no window is needed.
struct MenuCase {
    const char* name;
    MenuInputs in;
    // Top-level File, Edit, Configuration, File Downloading, Automation Tool, Help: 1 enabled.
    const char* top;
    // When false, the Edit menu is to be left as it is, and the value of receiverArrangement is
    // not checked.
    bool arrange;
    bool receiverArrangement;
    bool idle;               // File items, New, Open, General Parameters
    bool gettingStarted;
    bool openTool;
    bool closeTool;          // and Bring to the Top
};

// Builds the usual state, started and with a receiver page, and then switches on the members named
// in the list. Editing is allowed on tabs 0 and 2, and tab 2 is the receiver's side.
MenuInputs inputs(std::initializer_list<bool MenuInputs::*> set, int tab = 0) {
    MenuInputs in;
    in.editAllowed = tab == 0 || tab == 2;
    in.receiverSide = tab == 2;
    in.started = true;
    in.receiverPageExists = true;
    // Members can just be switched on this way, so rows that need started or receiverPageExists to
    // be false clear them in a lambda.
    for (bool MenuInputs::*m : set) in.*m = true;
    return in;
}

// The digits stand in menu order, so "101111" has just Edit disabled. Receiving blocks Edit on the
// receiver tab but not on the sender tab, and active senders do the reverse. A scenario leaves
// just the last two menus, "000011", while the items inside stay idle. The scheduler disables the
// idle-only items but not Getting Started, which receiving and running senders disable as well.
const MenuCase kMenuCases[] = {
    {"idle sender tab", inputs({}), "111111", true, false, true, true, false, false},
    {"idle receiver tab", inputs({}, 2), "111111", true, true, true, true, false, false},
    {"statistics tab", inputs({}, 1), "101111", false, false, true, true, false, false},
    {"graph tab", inputs({}, 3), "101111", false, false, true, true, false, false},
    {"receiving on receiver tab", inputs({&MenuInputs::receiving}, 2), "101111", true, true, false, false,
     false, false},
    {"receiving on sender tab", inputs({&MenuInputs::receiving}, 0), "111111", true, false, false, false,
     false, false},
    {"sender active on sender tab", inputs({&MenuInputs::anySenderActive, &MenuInputs::anySenderRunning}, 0),
     "101111", true, false, false, false, false, false},
    {"sender active on receiver tab", inputs({&MenuInputs::anySenderActive, &MenuInputs::anySenderRunning}, 2),
     "111111", true, true, false, false, false, false},
    {"scheduler on sender tab", inputs({&MenuInputs::schedulerRuns}, 0), "101111", true, false, false, true,
     false, false},
    {"running before the start-up ended",
     [] {
         MenuInputs in = inputs({&MenuInputs::receiving}, 2);
         // The same inputs with started true give "101111". Before the start-up has ended Edit
         // stays enabled, though the idle-only items are already disabled.
         in.started = false;
         return in;
     }(),
     "111111", true, true, false, false, false, false},
    {"no receiver page: idle whatever runs",
     [] {
         MenuInputs in = inputs({&MenuInputs::anySenderRunning}, 1);
         // Without the receiver page a running sender doesn't count, so the items are in their
         // idle state.
         in.receiverPageExists = false;
         return in;
     }(),
     "101111", false, false, true, true, false, false},
    {"scenario", inputs({&MenuInputs::scenarioRunning}, 1), "000011", false, false, true, true, false, false},
    {"scenario on the receiver view", inputs({&MenuInputs::scenarioRunning}, 2), "000011", false, false, true,
     true, false, false},
    {"multiple instances", inputs({&MenuInputs::multipleInstance}), "111001", true, false, true, true, false,
     false},
    {"tool found, not registered", inputs({&MenuInputs::reruzozizPathFound}), "111111", true, false, true,
     true, true, false},
    {"tool found and registered", inputs({&MenuInputs::reruzozizPathFound, &MenuInputs::reruzozizRegistered}),
     "111111", true, false, true, true, false, true},
    {"tool registered, path not found", inputs({&MenuInputs::reruzozizRegistered}), "111111", true, false,
     true, true, false, false},
};

class ComputeMenus : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ComputeMenus, FollowsTheRules) {
    const MenuCase& c = GetParam();
    const MenuStates s = computeMenus(c.in);
    std::string top;
    // Joined into one string so that a failure shows the whole menu row at once.
    for (const bool on : s.topLevel) top += on ? '1' : '0';
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(s.arrangeEdit, c.arrange);
    if (c.arrange) {
        EXPECT_EQ(s.receiverArrangement, c.receiverArrangement);
    }
    EXPECT_EQ(s.fileItems, c.idle);
    // The second argument is the command's present state, which comes back when no rule applies.
    // Passing the opposite of the expected value makes a lost rule fail here and not pass by
    // chance.
    for (const int id : {MenuId::kFileNew, MenuId::kFileOpen, MenuId::kGeneralParameters})
        EXPECT_EQ(s.command(id, !c.idle), c.idle) << id;
    // Passed as disabled and expected enabled, in every row: saving, leaving and the stack
    // parameters don't depend on what runs.
    for (const int id : {MenuId::kFileSave, MenuId::kFileSaveAs, MenuId::kAppExit, MenuId::kStackParameters})
        EXPECT_TRUE(s.command(id, false)) << id;
    EXPECT_EQ(s.command(MenuId::kGettingStarted, !c.gettingStarted), c.gettingStarted);
    EXPECT_EQ(s.command(MenuId::kOpenReruzoziz, !c.openTool), c.openTool);
    EXPECT_EQ(s.command(MenuId::kCloseReruzoziz, !c.closeTool), c.closeTool);
    EXPECT_EQ(s.command(MenuId::kBringReruzozizToTop, !c.closeTool), c.closeTool);
    // Commands without a rule keep their own state.
    EXPECT_FALSE(s.command(MenuId::kReruzozizInfo, false));
    EXPECT_FALSE(s.command(editcmd::kCopyAddressToAll, false));
}

INSTANTIATE_TEST_SUITE_P(Rules, ComputeMenus, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // Test names may hold just letters, digits and underscores, so "tool
                             // found, not registered" becomes "tool_found__not_registered". The
                             // cast is needed because isalnum() is undefined for negative char
                             // values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(EditArrangement, BothSidesHoldTheSameCommandsWithTheCopyAndPortPopupsExchanged) {
    const EditArrangement& sender = editArrangement(false);
    const EditArrangement& receiver = editArrangement(true);
    // The sender's order is copy, protocol, ports; the receiver's is ports, protocol, copy. The
    // titles differ on each side even where the commands are the same.
    EXPECT_EQ(sender[0].titleId, 206);
    EXPECT_EQ(sender[1].titleId, 208);
    EXPECT_EQ(sender[2].titleId, 207);
    EXPECT_EQ(receiver[0].titleId, 210);
    EXPECT_EQ(receiver[1].titleId, 209);
    EXPECT_EQ(receiver[2].titleId, 211);
    EXPECT_EQ(sender[0].commands, std::vector<int>{editcmd::kCopyAddressToAll});
    EXPECT_EQ(receiver[2].commands, sender[0].commands);
    EXPECT_EQ(receiver[0].commands, sender[2].commands);
    EXPECT_EQ(receiver[1].commands, sender[1].commands);
    EXPECT_EQ(sender[1].commands, (std::vector<int>{editcmd::kSelectTcpForAll, editcmd::kSelectUdpForAll}));
    // A 0 parts the groups within the popup and is not a command, so the text check below passes
    // over it.
    EXPECT_EQ(sender[2].commands,
              (std::vector<int>{editcmd::kIncreaseTcpPorts, editcmd::kDecreaseTcpPorts, 0, editcmd::kIncreaseUdpPorts,
                                editcmd::kDecreaseUdpPorts, 0, editcmd::kIncreaseAllPorts, editcmd::kDecreaseAllPorts}));
    // Looking at the sender's side is enough, as the receiver's popups were just shown to hold the
    // same commands.
    for (const auto& popup : sender)
        for (const int id : popup.commands)
            if (id != 0) {
                EXPECT_STRNE(editCommandText(id), "") << id;
            }
}

std::string textOf(const SummaryTexts& texts, int id) {
    for (const auto& [i, t] : texts)
        if (i == id) return t;
    // A marker of its own, so that an id without an entry can't be taken for an entry whose text
    // is empty.
    return "<none>";
}

TEST(SummaryTexts, SenderGroupOnAndOff) {
    const SummaryTexts off = senderSummaryTexts({});
    EXPECT_EQ(textOf(off, 1928), "[ TCP (0) UDP (0) ICMP (0) ]");
    // The sender's fields hold one space when off, while the receiver's in the next test are empty
    // strings; the counts stay visible as zeros on both sides.
    for (const int id : {1501, 15073, 15093}) EXPECT_EQ(textOf(off, id), " ") << id;

    SenderSummaryInputs on;
    on.on = true;
    on.tcp = 2;
    on.udp = 3;
    on.icmp = 1;
    on.sendBits = 1'500'000.0;
    const SummaryTexts texts = senderSummaryTexts(on);
    // The total is the sum of the three protocols: 2 + 3 + 1 = 6.
    EXPECT_EQ(textOf(texts, 1501), "6");
    EXPECT_EQ(textOf(texts, 1928), "[ TCP (2) UDP (3) ICMP (1) ]");
    // Compared with the formatter's own result, so a change of units or rounding there doesn't
    // break this test.
    EXPECT_EQ(textOf(texts, 15073), FormatThroughput(1'500'000.0));
    // No value was set for this field, and with the group on that reads "N/A" and not the blank of
    // the off state.
    EXPECT_EQ(textOf(texts, 15093), "N/A");
}

TEST(SummaryTexts, ReceiverGroupOnAndOff) {
    const SummaryTexts off = receiverSummaryTexts({});
    EXPECT_EQ(textOf(off, 1929), "[ TCP (0) UDP (0) ]");
    for (const int id : {15173, 15193, 15113}) EXPECT_EQ(textOf(off, id), "") << id;

    ReceiverSummaryInputs on;
    on.on = true;
    on.tcp = 4;
    on.udp = 1;
    on.receiveBits = 800.0;
    const SummaryTexts texts = receiverSummaryTexts(on);
    // The total is 4 + 1 = 5; the receiver's group has no ICMP count.
    EXPECT_EQ(textOf(texts, 15113), "5");
    EXPECT_EQ(textOf(texts, 1929), "[ TCP (4) UDP (1) ]");
    EXPECT_EQ(textOf(texts, 15173), "N/A");
    EXPECT_EQ(textOf(texts, 15193), FormatThroughput(800.0));
}

}  // namespace
