/*
 * Holds the logic of four connection panels apart from their widgets: each form checks its input,
 * writes it into a command's params and reads it back for editing. check returns message ids, and
 * an empty list means that the input is accepted. fill does not repeat the range checks, so check
 * has to pass first. Because fill skips inputs that are empty or switched off, it expects a zeroed
 * record; load skips absent values in the same way and expects a form that holds its defaults.
 */
#include "automaton/ConnectionPanelForms.h"

#include "automation/AutomationCodes.h"
#include "common/TextHelpers.h"

#include <cstdio>
#include <cstring>

namespace reruzoziz {

namespace {

// An empty field passes, since it means that the value is not given; a caller that requires a
// value has to test for that itself.
bool outOfRange(const std::string& text, int low, int high) {
    if (text.empty()) return false;
    const int v = fieldValue(text);
    return v < low || v > high;
}

// The protocol keyword with its terminating zero, cut to the 4 bytes of the record: "ICMP"
// fills them all.
void writeProtocol(char (&field)[4], const char* name) {
    // "TCP" and its zero make 4 bytes and fit whole. "ICMP" makes 5, so its zero is cut off, and a
    // reader of the field must stop at its width.
    const std::size_t n = std::strlen(name) + 1;
    std::memcpy(field, name, n < sizeof field ? n : sizeof field);
}

// The position of the record's protocol among `names`; 0 ("None") when absent or unknown.
template <std::size_t N>
int protocolPosition(const char (&field)[4], const char* const (&names)[N]) {
    const std::string text = fieldText(field);
    // The search starts at 1 because position 0 is the "None" entry, which is also the result when
    // nothing matches.
    for (std::size_t i = 1; i < N; ++i)
        if (text == names[i]) return static_cast<int>(i);
    return 0;
}

// The generator group's checks shared by both connection panels, from the throughput on.
int generatorCheck(bool throughputOn, const std::string& throughput, const std::string& dataSize,
                   const std::string& delay) {
    // Gives the first failure only. 0 stands for no failure, so a message id must not be 0.
    if (throughputOn) {
        if (throughput.empty()) return kMsgThroughputMissing;
        if (fieldValue(throughput) < 1) return kMsgThroughputZero;
    }
    if (outOfRange(dataSize, 1, 65535)) return kMsgPacketSize;
    if (!delay.empty() && fieldValue(delay) < 0) return kMsgInterPacketDelay;
    return 0;
}

std::string decimal(std::int32_t v) { return std::to_string(v); }

}  // namespace

// These labels follow the units setting and must keep the same order as kVolumeUnits, because a
// form stores the position and the record gets the text from that table.
std::vector<std::string> volumeUnitEntries(bool binaryUnits) {
    if (binaryUnits) return {"B", "KiB", "MiB", "GiB", "Pkt"};
    return {"B", "KB", "MB", "GB", "Pkt"};
}

// Stops at the first failure, so the user gets one message at a time, in this order.
std::vector<int> StartCnxForm::check() const {
    if (!anyChecked(connections)) return {kMsgSelectConnection};
    if (outOfRange(port, 1, 65535)) return {kMsgPort};
    if (volumeOn) {
        if (volume.empty()) return {kMsgVolumeMissing};
        if (fieldValue(volume) < 1) return {kMsgVolumeZero};
    }
    if (durationOn && durationSeconds == 0) return {kMsgDurationZero};
    if (const int id = generatorCheck(throughputOn, throughput, dataSize, delay)) return {id};
    return {};
}

void StartCnxForm::fill(AutomationCommandParams& params) const {
    StartConnectionsParams& p = params.startConnections;
    // For ICMP the port, volume and throughput are left unwritten even when they are filled in:
    // port "80" stays 0 in a zeroed record. Duration, data size and delay are still written.
    const bool icmp = protocol == kProtocolIcmp;
    writeConnections(connections, p.connection);
    if (!host.empty()) copyField(p.host, host);
    if (!port.empty() && !icmp) p.port = fieldValue(port);
    // Position 0 means no protocol and leaves the field empty; the upper bound keeps the index
    // inside the table.
    if (protocol > 0 && protocol <= kProtocolIcmp) writeProtocol(p.protocol, kStartProtocols[protocol]);
    p.dscp = static_cast<std::int16_t>(ParseHexByte(dscp));
    // Volume and duration exclude each other, so writing one clears the other. If both switches
    // are on, volume wins, except for ICMP, where the duration is taken.
    if (volumeOn && !icmp) {
        p.volume = fieldValue(volume);
        std::memset(p.volumeUnit, 0, sizeof p.volumeUnit);
        // A unit position outside 0 to 4 falls back to the first unit.
        copyField(p.volumeUnit, kVolumeUnits[unit >= 0 && unit < 5 ? unit : 0]);
        p.duration = 0;
    } else if (durationOn) {
        p.duration = durationSeconds;
        p.volume = 0;
    }
    if (throughputOn && !icmp) {
        p.meanThroughput = fieldValue(throughput);
        p.adjustDataSize = adjustDataSize ? 1 : 0;
    }
    if (!dataSize.empty()) p.packetSize = fieldValue(dataSize);
    // 0 is a valid delay, so an empty field has to be stored as -1; left at zero it would read as
    // 0 ms.
    p.interPacketDelay = delay.empty() ? -1 : fieldValue(delay);
}

void StartCnxForm::load(const ScenarioLine& line) {
    // Another command keeps its parameters in a different arm, so its bytes must not be read as
    // connection settings.
    if (line.command.code != S_SET_AND_START_CONNECTIONS) return;
    const StartConnectionsParams& p = line.command.params.startConnections;
    connections = readConnections(p.connection);
    protocol = protocolPosition(p.protocol, kStartProtocols);
    if (p.host[0] != '\0') host = fieldText(p.host);
    if (p.port > 0) port = decimal(p.port);
    if (p.dscp >= 0) {
        // Two digits and the ending zero; the mask ensures that the value needs no more than that.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(p.dscp & 0xFF));
        dscp = hex;
    }
    if (p.volume > 0) {
        volume = decimal(p.volume);
        volumeOn = true;
        durationOn = false;
        const std::string u = fieldText(p.volumeUnit);
        for (int i = 0; i < 5; ++i)
            if (u == kVolumeUnits[i]) unit = i;
        // A second spelling of the packet unit, accepted on reading; fill writes the one from
        // kVolumeUnits.
        if (u == "Pkts") unit = 4;
    }
    // Runs after the volume, so a record with both values above 0 opens with the duration switched
    // on.
    if (p.duration > 0) {
        durationOn = true;
        volumeOn = false;
        // Whole days are dropped, as the form holds less than one day: 90000 seconds become 3600.
        durationSeconds = p.duration % 86400;
    }
    if (p.meanThroughput > 0) {
        throughput = decimal(p.meanThroughput);
        adjustDataSize = p.adjustDataSize != 0;
        throughputOn = true;
    }
    if (p.packetSize > 0) dataSize = decimal(p.packetSize);
    // With a throughput and adjustDataSize set the stored delay is not in use, so the field keeps
    // what the form had.
    if (p.interPacketDelay >= 0 && !(p.meanThroughput > 0 && p.adjustDataSize != 0))
        delay = decimal(p.interPacketDelay);
}

std::vector<int> SetCnxForm::check() const {
    // Unlike StartCnxForm, this collects a message from each failing check; the generator group
    // still adds one at most.
    std::vector<int> ids;
    if (!anyChecked(connections)) ids.push_back(kMsgSelectConnection);
    // The command must set something besides the connections: a host, a port, a protocol or a
    // mode.
    if (host.empty() && port.empty() && protocol == 0 && mode == 0) ids.push_back(kMsgSetConnectionsEmpty);
    if (outOfRange(port, 1, 65535)) ids.push_back(kMsgPort);
    if (const int id = generatorCheck(throughputOn, throughput, dataSize, delay)) ids.push_back(id);
    if ((mode == kModeAbsorberFile || mode == kModeEchoerFile) && file.size() > kNameFieldBytes)
        ids.push_back(kMsgNameTooLong);
    return ids;
}

void SetCnxForm::fill(AutomationCommandParams& params) const {
    SetConnectionsParams& p = params.setConnections;
    writeConnections(connections, p.connection);
    if (!host.empty()) copyField(p.host, host);
    if (!port.empty()) p.port = fieldValue(port);
    if (protocol > 0 && protocol < 3) writeProtocol(p.protocol, kSetProtocols[protocol]);
    // The form's mode 0 means that none is chosen and is stored as -1, which the line text leaves
    // out. The other modes move down by one, so 5 is stored as 4.
    p.workingMode = mode - 1;
    // Outside this mode the generator inputs are dropped, even when they are filled in.
    if (mode == kModeGenerator) {
        if (throughputOn) {
            p.meanThroughput = fieldValue(throughput);
            p.adjustDataSize = adjustDataSize ? 1 : 0;
        }
        if (!dataSize.empty()) p.packetSize = fieldValue(dataSize);
        p.interPacketDelay = delay.empty() ? -1 : fieldValue(delay);
    }
    if ((mode == kModeAbsorberFile || mode == kModeEchoerFile) && !file.empty()) copyName(p.file, file);
}

void SetCnxForm::load(const ScenarioLine& line) {
    // The code is not tested here, so the line must already hold a Set Connections command.
    const SetConnectionsParams& p = line.command.params.setConnections;
    connections = readConnections(p.connection);
    protocol = protocolPosition(p.protocol, kSetProtocols);
    if (p.host[0] != '\0') host = fieldText(p.host);
    if (p.port > 0) port = decimal(p.port);
    // Undoes the shift made by fill: -1 to 5 become 0 to 6, and a number outside that range opens
    // as no mode.
    mode = p.workingMode >= -1 && p.workingMode <= 5 ? p.workingMode + 1 : 0;
    // The name is read back in the two modes for which fill writes it.
    if (mode == kModeAbsorberFile || mode == kModeEchoerFile) file = fieldText(p.file);
    if (mode == kModeGenerator) {
        if (p.meanThroughput > 0) {
            throughput = decimal(p.meanThroughput);
            adjustDataSize = p.adjustDataSize != 0;
            throughputOn = true;
        }
        if (p.packetSize > 0) dataSize = decimal(p.packetSize);
        if (p.interPacketDelay >= 0 && !(p.meanThroughput > 0 && p.adjustDataSize != 0))
            delay = decimal(p.interPacketDelay);
    }
}

// A stop command carries nothing but its connections, so one has to be ticked.
std::vector<int> StopCnxForm::check() const {
    if (!anyChecked(connections)) return {kMsgSelectConnection};
    return {};
}

void StopCnxForm::fill(AutomationCommandParams& params) const {
    writeConnections(connections, params.stopConnections.connection);
}

void StopCnxForm::load(const ScenarioLine& line) {
    connections = readConnections(line.command.params.stopConnections.connection);
}

std::vector<int> SelectInterfaceForm::check() const {
    if (!anyChecked(connections)) return {kMsgSelectConnection};
    return {};
}

void SelectInterfaceForm::fill(AutomationCommandParams& params) const {
    SelectInterfaceParams& p = params.selectInterface;
    writeConnections(connections, p.connection);
    copyField(p.ipVersion, ipv6 ? "IPv6" : "IPv4");
    // An empty address leaves the field empty, and the line text then leaves out LOCAL IPADDRESS.
    if (!localAddress.empty()) copyField(p.localAddress, localAddress);
}

void SelectInterfaceForm::load(const ScenarioLine& line) {
    const SelectInterfaceParams& p = line.command.params.selectInterface;
    connections = readConnections(p.connection);
    // Any text other than "IPv4" selects IPv6, an empty one included.
    ipv6 = fieldText(p.ipVersion) != "IPv4";
    localAddress = fieldText(p.localAddress);
}

}  // namespace reruzoziz
