// The network rights the process holds and the notes for those it lacks.
#include "platform/Rights.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(NetworkRights, RawSocketRightMatchesWhatTheKernelAllows) {
    // The kernel is the yardstick: the test tries to open a raw ICMP socket itself, so it holds
    // for a run with the right and for one without it.
    const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const bool opened = fd >= 0;
    if (opened) ::close(fd);
    EXPECT_EQ(platform::HeldNetworkRights().rawSockets, opened);
}

TEST(NetworkRights, NotesNameEachMissingRightAndItsRemedy) {
    struct Case {
        platform::NetworkRights rights;
        std::uint16_t rpcPort;
        std::vector<const char*> names;  // the right each note names, in order
    };
    // The second member of the rights acts as the lowest port the process may bind: with 80, port
    // 79 brings a note and port 80 does not. Port 1003 is below 1024 and brings one, 20000 does
    // not.
    const Case cases[] = {
        {{true, 1}, 1003, {}},
        {{true, 1024}, 20000, {}},
        {{true, 1024}, 0, {}},  // no automation server
        {{false, 1}, 1003, {"CAP_NET_RAW"}},
        {{true, 1024}, 1003, {"CAP_NET_BIND_SERVICE"}},
        {{true, 80}, 79, {"CAP_NET_BIND_SERVICE"}},
        {{true, 80}, 80, {}},
        {{false, 1024}, 1003, {"CAP_NET_RAW", "CAP_NET_BIND_SERVICE"}},
    };
    for (const Case& c : cases) {
        const auto notes = platform::MissingRightNotes(c.rights, c.rpcPort, "/opt/fm/bin/FlowmillV2");
        // The sizes must agree before the loop, which indexes the expected names by the number of
        // notes.
        ASSERT_EQ(notes.size(), c.names.size()) << c.rpcPort;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_NE(notes[i].find(c.names[i]), std::string::npos) << notes[i];
            // Both capabilities stand in the command even when a single right is missing.
            EXPECT_NE(notes[i].find("setcap cap_net_raw,cap_net_bind_service+ep /opt/fm/bin/FlowmillV2"), std::string::npos)
                << notes[i];
        }
    }
    const auto port = platform::MissingRightNotes({true, 1024}, 1003, "x");
    EXPECT_NE(port[0].find("TCP port 1003"), std::string::npos) << port[0];
}

}  // namespace
