// The row choice for an incoming TCP call, over a view of the 16 rows.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Context.h"
#include "core/ContextBlock.h"
#include "core/FixedText.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/TCPFilterProc.h"

namespace {

// Port shared by the plain rows; the OtherPort case moves its row to 5002.
constexpr std::int32_t kPort = 5001;

// Builds an IPv4 address with port 0, so the comparisons here are about addresses only. The text
// must be a dotted literal; a bad one would leave 0.0.0.0.
sockaddr_in v4(const char* text) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

// Row i: a free TCP Absorber on kPort with no filter and no interface, unless the case says.
struct RowSetup {
    int row;
    // Each value changes one trait of an otherwise plain row. Some traits live in the CallRowView,
    // some in the ListenerRow of the same index, and the coming-from cases touch both.
    enum { Busy, Accepted, Udp, OtherPort, Disabled, FileWithoutName, ComingFromOther, ComingFromCaller, IPv6,
           OnCallee, OnOtherInterface } what;
};

struct ChoiceCase {
    const char* name;
    std::vector<int> freeRows;      // rows that are plain free TCP rows on the port
    std::vector<RowSetup> setups;   // rows set up otherwise (also free unless the setup says)
    // Applied after freeRows, so a row named in both lists ends up as its setup says.
    int expected;
    // Compared only for setups[0]; a case without setups leaves it unread.
    CallRefusal refusalOfFirstSetup;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class CallRowChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Builds the 16 views and listener rows from the case, calls ChooseCallRow once, then checks both
// the chosen row and the reason recorded for the row under test.
TEST_P(CallRowChoice, PicksTheDesignedRow) {
    const ChoiceCase& c = GetParam();
    CallRowViews views;
    ListenerRows rows;
    for (CallRowView& v : views) v.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);  // not on the port
    const auto plain = [&](int i) {
        // Starts from a fresh view so that nothing of the UDP default remains. The ListenerRow at
        // the same index keeps its initial state: no filter and no named interface.
        views[i] = CallRowView{};
        views[i].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
        views[i].port = kPort;
    };
    plain(0);  // the listener's row
    // Row 0 is on the port like the free rows, so it is marked busy; the rows that the cases
    // expect start at 1.
    views[0].slotBusy = true;
    for (int i : c.freeRows) plain(i);
    const sockaddr_in caller = v4("127.0.0.9");
    const sockaddr_in callee = v4("127.0.0.1");
    for (const RowSetup& s : c.setups) {
        plain(s.row);
        CallRowView& v = views[s.row];
        ListenerRow& r = rows[s.row];
        switch (s.what) {
        case RowSetup::Busy: v.slotBusy = true; break;
        case RowSetup::Accepted: v.callAccepted = true; break;
        case RowSetup::Udp: v.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp); break;
        case RowSetup::OtherPort: v.port = kPort + 1; break;
        case RowSetup::Disabled: v.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable); break;
        case RowSetup::FileWithoutName: v.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::EchoerFile); break;
        case RowSetup::ComingFromOther:
        case RowSetup::ComingFromCaller: {
            v.anyAddress = false;
            r.comingFromSet = true;
            const sockaddr_in want = v4(s.what == RowSetup::ComingFromCaller ? "127.0.0.9" : "127.0.0.8");
            // Copies only the bytes of a sockaddr_in; the reader finds the family at the front and
            // interprets the rest by it.
            std::memcpy(&r.comingFrom, &want, sizeof want);
            break;
        }
        case RowSetup::IPv6: r.v6 = true; break;
        case RowSetup::OnCallee:
        case RowSetup::OnOtherInterface:
            r.itf.named = true;
            r.itf.hasV4 = true;
            ::inet_pton(AF_INET, s.what == RowSetup::OnCallee ? "127.0.0.1" : "10.1.1.1", &r.itf.v4);
            break;
        }
    }
    const CallChoice choice = ChooseCallRow(views, rows, 0, false, reinterpret_cast<const sockaddr*>(&caller),
                                            reinterpret_cast<const sockaddr*>(&callee));
    EXPECT_EQ(choice.row, c.expected);
    if (!c.setups.empty()) {
        // Refusals are indexed by row number, not by the order of the setups. A row that was
        // chosen reads None, as row 6 does in interface_row_first.
        EXPECT_EQ(choice.refusals[c.setups[0].row], c.refusalOfFirstSetup);
    }
}

// Most cases put the unusual row at 2 and a plain one at 4. A result of 4 then proves that row 2
// was refused, because the lower of two free rows would win, as 3 does over 5 in first_free_row.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallRowChoice,
    ::testing::Values(
        ChoiceCase{"first_free_row", {3, 5}, {}, 3, CallRefusal::None},
        ChoiceCase{"no_row_on_the_port", {}, {{2, RowSetup::OtherPort}}, -1, CallRefusal::OtherListener},
        ChoiceCase{"busy_slot", {4}, {{2, RowSetup::Busy}}, 4, CallRefusal::Busy},
        ChoiceCase{"serving_a_call", {4}, {{2, RowSetup::Accepted}}, 4, CallRefusal::Busy},
        ChoiceCase{"udp_row", {4}, {{2, RowSetup::Udp}}, 4, CallRefusal::OtherListener},
        ChoiceCase{"disabled_row", {4}, {{2, RowSetup::Disabled}}, 4, CallRefusal::OtherListener},
        ChoiceCase{"file_mode_without_name", {4}, {{2, RowSetup::FileWithoutName}}, 4, CallRefusal::MissingFileName},
        ChoiceCase{"other_coming_from", {4}, {{2, RowSetup::ComingFromOther}}, 4, CallRefusal::OtherCaller},
        ChoiceCase{"coming_from_the_caller", {4}, {{2, RowSetup::ComingFromCaller}}, 2, CallRefusal::None},
        ChoiceCase{"other_family", {4}, {{2, RowSetup::IPv6}}, 4, CallRefusal::OtherFamily},
        // A row that names the callee's interface wins over an earlier row without one.
        ChoiceCase{"interface_row_first", {1}, {{6, RowSetup::OnCallee}}, 6, CallRefusal::None},
        ChoiceCase{"other_interface", {1}, {{6, RowSetup::OnOtherInterface}}, 1, CallRefusal::OtherInterface}),
    [](const auto& info) { return std::string(info.param.name); });

// Null caller and callee addresses must give -1, the same answer as when no row fits, and must not
// be dereferenced.
TEST(CallRowChoice, MissingAddressesChooseNothing) {
    CallRowViews views;
    ListenerRows rows;
    EXPECT_EQ(ChooseCallRow(views, rows, 0, false, nullptr, nullptr).row, -1);
}

// The page rewrites a row's address under g_RxSlotLock; the listener's rows wait for it and
// never see the row half written or as it was before.
TEST(ListenerRowsPrepared, WaitForTheRowLock) {
    // g_Context is global, so the test starts from the defaults and restores them at its end.
    g_Context = MakeDefaultContext();
    ConnectionConfig& row = g_Context.receiver[3];
    row.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    row.port = kPort;
    SetFixedText(row.address, "ANY_ADDRESS");
    ListenerRows rows;
    // Declared outside the locked block because the join has to come after the unlock: joining
    // while holding g_RxSlotLock would deadlock with a listener that waits for it.
    std::thread listener;
    {
        std::lock_guard lock(g_RxSlotLock);
        listener = std::thread([&rows] { PrepareListenerRows(rows, kPort); });
        // A read that ignored the lock would most likely happen in this pause, see ANY_ADDRESS and
        // leave comingFromSet false. A slow thread start can hide such a read but cannot fail
        // correct code.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a read without the lock
        SetFixedText(row.address, "127.0.0.9");
    }
    listener.join();
    // Fatal on failure, since comingFrom has no meaning to compare unless the flag is set.
    ASSERT_TRUE(rows[3].comingFromSet);
    const sockaddr_in want = v4("127.0.0.9");
    const auto& got = reinterpret_cast<const sockaddr_in&>(rows[3].comingFrom);
    EXPECT_EQ(got.sin_family, AF_INET);
    EXPECT_EQ(got.sin_addr.s_addr, want.sin_addr.s_addr);
    g_Context = MakeDefaultContext();
}

}  // namespace
