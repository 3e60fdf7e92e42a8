/*
 * Turns plain snapshots of the program's state into menu states, Edit popup layouts and summary
 * texts, which the caller then applies to the real controls. Nothing is remembered between calls
 * apart from the constant layout tables, so the same inputs give the same result. The order of
 * rows in the results matters, because later ones are meant to be applied over earlier ones.
 */
#include "mainwindow/MainMenus.h"

#include "core/Formatting.h"
#include "pages/AddressPage.h"

#include <cstdio>

// Linear search; computeMenus writes each id once, so the first match is the only one.
bool MenuStates::command(int id, bool fallback) const {
    for (const auto& [c, on] : commands)
        if (c == id) return on;
    return fallback;
}

MenuStates computeMenus(const MenuInputs& in) {
    MenuStates s;
    // Without a receiver page this is true whatever the three running flags say; with it, one flag
    // is enough to make it false.
    const bool idle =
        !(in.receiverPageExists && (in.anySenderRunning || in.receiving || in.schedulerRuns));
    s.topLevel.fill(true);
    if (in.scenarioRunning) {
        // Positions 0 to 3 go off, the later ones keep the true from the fill, and `arrangeEdit`
        // stays false.
        for (int p = kMenuFile; p <= kMenuFileDownloading; ++p) s.topLevel[p] = false;
    } else {
        bool edit = in.editAllowed;
        // Before the start the tab alone decides. After it, tab 2 loses Edit while receiving, and
        // the sender side while a connection is active or the scheduler runs.
        if (edit && in.started) {
            edit = in.receiverSide ? !in.receiving : !(in.anySenderActive || in.schedulerRuns);
        }
        s.topLevel[kMenuEdit] = edit;
        // Takes `editAllowed`, not `edit`, so the popups are arranged even while the menu is
        // disabled.
        s.arrangeEdit = in.editAllowed;
        s.receiverArrangement = in.receiverSide;
    }
    // Comes after the scenario branch so that both positions end up off in either case.
    if (in.multipleInstance) {
        s.topLevel[kMenuFileDownloading] = false;
        s.topLevel[kMenuAutomationTool] = false;
    }
    s.fileItems = idle;
    const bool tool = in.reruzozizPathFound;
    // Save, Save As and Exit stay on even when `fileItems` is false, as these rows override it.
    // Getting Started has its own test, which ignores the scheduler.
    s.commands = {
        {MenuId::kFileNew, idle},
        {MenuId::kFileOpen, idle},
        {MenuId::kGeneralParameters, idle},
        {MenuId::kFileSave, true},
        {MenuId::kFileSaveAs, true},
        {MenuId::kAppExit, true},
        {MenuId::kStackParameters, in.stackEditable},
        {MenuId::kGettingStarted, !in.anySenderActive && !in.receiving},
        {MenuId::kOpenReruzoziz, tool && !in.reruzozizRegistered},
        {MenuId::kCloseReruzoziz, tool && in.reruzozizRegistered},
        {MenuId::kBringReruzozizToTop, tool && in.reruzozizRegistered},
    };
    return s;
}

// The tables are built at the first call and live until the program ends, so the returned
// reference stays valid.
const EditArrangement& editArrangement(bool receiverSide) {
    using namespace editcmd;
    static const std::vector<int> kPorts = {kIncreaseTcpPorts, kDecreaseTcpPorts, 0, kIncreaseUdpPorts,
                                            kDecreaseUdpPorts, 0, kIncreaseAllPorts, kDecreaseAllPorts};
    static const std::vector<int> kProtocols = {kSelectTcpForAll, kSelectUdpForAll};
    static const std::vector<int> kCopy = {kCopyAddressToAll};
    static const EditArrangement kSender = {{{206, kCopy}, {208, kProtocols}, {207, kPorts}}};
    static const EditArrangement kReceiver = {{{210, kPorts}, {209, kProtocols}, {211, kCopy}}};
    return receiverSide ? kReceiver : kSender;
}

const char* editCommandText(int id) {
    switch (id) {
    case editcmd::kCopyAddressToAll: return "Copy the IP Address from Connection #01 to all Connections";
    case editcmd::kSelectTcpForAll: return "Select TCP for all Connections";
    case editcmd::kSelectUdpForAll: return "Select UDP for all Connections";
    case editcmd::kIncreaseTcpPorts: return "Increase TCP Ports only (from first TCP Connection)";
    case editcmd::kDecreaseTcpPorts: return "Decrease TCP Ports only (from first TCP Connection)";
    case editcmd::kIncreaseUdpPorts: return "Increase UDP Ports only (from first UDP Connection)";
    case editcmd::kDecreaseUdpPorts: return "Decrease UDP Ports only (from first UDP Connection)";
    case editcmd::kIncreaseAllPorts: return "Increase all Ports (from Connection #01)";
    case editcmd::kDecreaseAllPorts: return "Decrease all Ports (from Connection #01)";
    default: return "";
    }
}

namespace {

std::string countText(int n) { return std::to_string(n); }

// -1.0 is an exact marker for "no figure", hence the plain comparison; a throughput of 0 is still
// formatted.
std::string throughputText(double bits) { return bits == -1.0 ? std::string("N/A") : FormatThroughput(bits); }

// A pattern with two numbers leaves `c` unread, which printf allows. Three ints of 11 characters
// bring the longest pattern to 58, within the 96.
std::string format(const char* pattern, int a, int b, int c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

}  // namespace

SummaryTexts senderSummaryTexts(const SenderSummaryInputs& in) {
    // The same four controls get a row as when on, so no old figure remains.
    if (!in.on)
        return {{1928, "[ TCP (0) UDP (0) ICMP (0) ]"}, {1501, " "}, {15073, " "}, {15093, " "}};
    // With tcp 2, udp 1 and icmp 0 the total reads "3" and the line "[ TCP (2) UDP (1) ICMP (0)
    // ]".
    return {{1501, countText(in.tcp + in.udp + in.icmp)},
            {1928, format("[ TCP (%d) UDP (%d) ICMP (%d) ]", in.tcp, in.udp, in.icmp)},
            {15073, throughputText(in.sendBits)},
            {15093, throughputText(in.receiveBits)}};
}

SummaryTexts receiverSummaryTexts(const ReceiverSummaryInputs& in) {
    if (!in.on) return {{1929, "[ TCP (0) UDP (0) ]"}, {15173, ""}, {15193, ""}, {15113, ""}};
    return {{15173, throughputText(in.sendBits)},
            {15193, throughputText(in.receiveBits)},
            {15113, countText(in.tcp + in.udp)},
            {1929, format("[ TCP (%d) UDP (%d) ]", in.tcp, in.udp)}};
}
