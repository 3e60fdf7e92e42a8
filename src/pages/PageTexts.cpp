/*
 * Composes the multi-line tooltips of the address pages from a connection's configuration and its
 * runtime counters. The small helpers turn row indexes, counters and fixed char fields into
 * strings, and the two tip functions join them line by line. rowButtonTip only reads its records,
 * while receiverInterfaceTip can also change the one it describes.
 */
#include "pages/PageTexts.h"

#include <cstdio>
#include <cstring>

#include "core/ContextBlock.h"
#include "core/Formatting.h"
#include "core/Messages.h"
#include "engine/stats/ReceiverRuntimeRecord.h"
#include "platform/Caps.h"

namespace {

// Rows count from 0 and are shown from 1 with two digits: 0 gives "01", 15 gives "16".
std::string rowNumber(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d", n + 1);
    return text;
}

std::string thousands(std::uint64_t value) { return FormatThousands(static_cast<std::int64_t>(value)); }

// strnlen stops at the field's size, so a field filled to its last byte without a terminating zero
// is not read past its end.
std::string fieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

std::string rowButtonTip(int n, const ConnectionConfig& record, const ReceiverRuntimeRecord& runtime) {
    std::string mode;
    switch (static_cast<ReceiverWorkingMode>(record.receiverMode)) {
    case ReceiverWorkingMode::Absorber: mode = "Absorber"; break;
    case ReceiverWorkingMode::Echoer: mode = "Echoer"; break;
    case ReceiverWorkingMode::Generator: mode = MessageText(201); break;
    // A mode other than the three above is shown as file mode, with or without a file name.
    default: {
        const std::string file = fieldText(record.fileName, sizeof record.fileName);
        if (file.empty()) {
            mode = MessageText(199);
        } else {
            mode = MessageText(200);
            // Text 200 must contain "%s": without it find gives npos and replace throws
            // out_of_range. The name is inserted as plain text, so percent signs in it do no harm.
            mode.replace(mode.find("%s"), 2, file);
        }
    }
    }
    const bool udp = record.protocol == static_cast<std::int32_t>(TrafficProtocol::Udp);
    const auto packets = [udp](std::uint64_t count) { return udp ? thousands(count) : std::string("N/A"); };
    return "Connection #" + rowNumber(n) + "\n" + mode + "\nTx Pkts=" + packets(runtime.packetsSent) +
           " Bytes=" + thousands(runtime.bytesSent) + "\nRx Pkts=" + packets(runtime.packetsReceived) +
           " Bytes=" + thousands(runtime.bytesReceived);
}

std::string receiverSystemInterfaceText() {
    return platform::Caps().ipv6InterfaceLists ? "Interface chosen by the system (IPv4 and IPv6 available)"
                                               : "Interface chosen by the system ";
}

// For ANY_ADDRESS in IPv6-only mode this also sets the record's isIPv6 to 1, which is why the
// record is not const. The other cases leave the flag as it was and do not reset it.
std::string receiverInterfaceTip(int n, ConnectionConfig& record) {
    const std::string address = fieldText(record.address, sizeof record.address);
    std::string text = "Connection #" + rowNumber(n) + "\nIP Address or Host Name: " + address + "\n";
    if (address != "ANY_ADDRESS") {
        text += "IP Address after resolution: Unspecified";
    } else if (record.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv6Only)) {
        text += "IP Address after resolution: ::0";
        record.isIPv6 = 1;
    } else {
        text += "IP Address after resolution: 255.255.255.255";
    }
    // Any other mode adds no IP version line.
    if (record.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv4Only)) text += "\nIP Version: IPv4";
    else if (record.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv6Only)) text += " \nIP Version: IPv6";
    const std::string interfaceName = fieldText(record.interfaceName, sizeof record.interfaceName);
    // The stored name "Undefined" stands for an interface left to the system.
    text += "\nSelected Interface: " + (interfaceName == "Undefined" ? receiverSystemInterfaceText() : interfaceName);
    return text;
}
