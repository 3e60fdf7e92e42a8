// What the Windows version tests of the design stood for, answered for Linux. Any thread.
#pragma once

namespace platform {

struct Capabilities {
    bool ipv6InterfaceLists;   // interface lists and the IP-version choice include IPv6
    bool publicFolders;        // the public data folders exist (in the XDG data folder)
    bool dscpTrafficControl;   // DSCP needs a traffic-control layer (off: socket options work)
    bool tcpStackEditing;      // the TCP/IP stack dialog may edit system values
    bool elevationPrompt;      // the launcher can ask for administrator rights
    bool dscpMarksIPv6;        // the DSCP code point is set on IPv6 sockets too (traffic class)
};

// The operating-system class of the design: 8 stands for the newest class.
constexpr int kOsClass = 8;

// The capability table of this platform.
const Capabilities& Caps();

}  // namespace platform
