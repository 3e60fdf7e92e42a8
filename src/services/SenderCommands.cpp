// ExecuteSenderCommand: one line of the sender part of a scenario.
#include "services/AutomationCommands.h"

#include "common/Trace.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::int32_t kDefaultDataSize = 1460;  // taken for a record whose data size is below 1

bool selected(const std::int32_t (&connection)[16], int cnx) { return connection[cnx] == 1; }

// True only while the connection runs. active() is wider and also counts a nonzero status, which
// is why the stop commands wait on active() and not on this.
bool running(const AutomationData& data, int cnx) { return data.senderRecords[static_cast<std::size_t>(cnx)].running != 0; }

bool active(const AutomationData& data, int cnx) {
    const SenderRuntimeRecord& r = data.senderRecords[static_cast<std::size_t>(cnx)];
    return r.running != 0 || r.status != 0;
}

// Decides whether the sender side is completely idle, which changing to unitary mode, registering
// statistics and stopping the export all depend on.
bool anyActive(const AutomationData& data) {
    for (int n = 0; n < kConnectionCount; ++n)
        if (active(data, n)) return true;
    return false;
}

// The byte multiplier of a volume unit; 0 for a text that counts packets.
std::int64_t unitBytes(std::span<const char> unit, bool binary) {
    if (FieldIs(unit, "B")) return 1;
    if (FieldIs(unit, "KB")) return binary ? 1024 : 1000;
    if (FieldIs(unit, "MB")) return binary ? 1048576 : 1000000;
    if (FieldIs(unit, "GB")) return binary ? 1073741824LL : 1000000000LL;
    return 0;
}

// Turns a volume into a packet count. With 10 MB, binary units and 1460 bytes per packet, 10485760
// / 1460 gives 7182 packets, and the remaining 40 bytes are dropped. When the unit is not a byte
// unit, the volume is the packet count itself.
void setVolume(GeneratorParameters& g, std::int32_t volume, std::span<const char> unit, bool binary, int cnx) {
    const std::int32_t size = g.size.fixed >= 1 ? g.size.fixed : kDefaultDataSize;
    g.size.mode = static_cast<std::int32_t>(ValueMode::Fixed);
    g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
    g.adjustDelay = 1;
    const std::int64_t multiplier = unitBytes(unit, binary);
    std::int64_t packets = volume;
    if (multiplier != 0) {
        // 64 bits: 3 GB does not wrap.
        const std::int64_t bytes = static_cast<std::int64_t>(volume) * multiplier;
        packets = bytes / size;
        // A small volume would come out as no packet at all. It becomes one packet of exactly that
        // size instead: 1 KB in binary units with 1460 byte packets gives one packet of 1024
        // bytes. The cast below cannot overflow, as bytes is smaller than size here.
        if (packets == 0 && multiplier <= 1024) {
            packets = 1;
            g.size.fixed = static_cast<std::int32_t>(bytes);
        }
    }
    // The record holds 32 bits. For example, 4000 GB in binary units at 1460 bytes per packet is
    // about 2.9 billion packets, above the limit of 2147483647, and is capped.
    if (packets > INT32_MAX) {
        WriteTrace(TraceLevel::General, "Scenario mode : connection %d, %lld packets limited to %d", cnx + 1,
                   static_cast<long long>(packets), INT32_MAX);
        packets = INT32_MAX;
    }
    g.packetsNumber = static_cast<std::int32_t>(packets);
}

// Returns 0, or 1 when the host does not fit the record (an invalid address).
int SetSenderConnection(SenderPageOps& ops, AutomationData& data, int cnx, const StartConnectionsParams& p) {
    ConnectionConfig& c = data.context.sender[static_cast<std::size_t>(cnx)];
    const std::string host = FieldText(p.host);
    int outcome = 0;
    if (!host.empty()) {
        // The field needs room for a closing zero, so a host that fills it completely is refused
        // and the old address stays. The rest of the command is still applied.
        if (host.size() >= sizeof c.address) {
            outcome = 1;
        } else {
            std::memset(c.address, 0, sizeof c.address);
            std::memcpy(c.address, host.data(), host.size());
            ops.showAddress(cnx, host);
        }
    }
    if (p.port > 0) {
        c.port = p.port;
        ops.showPort(cnx, p.port);
    }
    static constexpr const char* kProtocols[] = {"TCP", "UDP", "ICMP"};
    for (int entry = 0; entry < 3; ++entry) {
        // The index is at once the record's protocol value and the entry in the page's list, so
        // the order of kProtocols must match both. A text that matches none leaves the protocol
        // unchanged.
        if (!FieldIs(p.protocol, kProtocols[entry])) continue;
        c.protocol = entry;
        ops.selectProtocol(cnx, entry);
        // Called for every recognised protocol, so choosing TCP or UDP also switches off a ping
        // mode left from an earlier ICMP setting.
        ops.setPingMode(cnx, entry == 2);
    }
    GeneratorParameters& g = c.generator;
    if (p.volume > 0) setVolume(g, p.volume, p.volumeUnit, data.binaryUnits, cnx);
    if (p.duration > 0) {
        // A duration replaces a packet count as the limit: when a command gives both, the count
        // that setVolume just stored is reset to 0. This must therefore stay after the volume.
        g.packetsNumber = 0;
        ops.setRunDuration(cnx, p.duration);
    }
    // -1 means "not given"; 0 is a real value and is stored.
    if (p.dscp != -1) g.dscp = p.dscp;
    ApplyGeneratorValues(g, p.packetSize, p.interPacketDelay, p.adjustDataSize != 0, p.meanThroughput);
    return outcome;
}

std::int32_t setAndStart(SenderPageOps& ops, AutomationData& data, const StartConnectionsParams& p) {
    // The mode is switched only while no connection is active, so a start beside connections
    // already in use leaves the page's mode alone.
    if (!anyActive(data)) ops.unitaryMode();
    auto& state = data.senderState;
    state.fill(0);
    std::int32_t result = 0;
    // Marks every running connection with state 3, selected or not, before anything is started.
    // The marks keep the second loop from touching them, so startStopConnection can only start
    // there and never stop one.
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!running(data, n)) continue;
        state[static_cast<std::size_t>(n)] = 3;
        result = 30;
    }
    bool invalid = false;
    std::int32_t firstFailure = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        auto& s = state[static_cast<std::size_t>(n)];
        if (s == 3 || !selected(p.connection, n)) continue;
        const int hostOutcome = SetSenderConnection(ops, data, n, p);
        // Drops the 30 from the first loop or the code of the previous connection. So 30 remains
        // the answer only when no selected connection was free to be handled.
        result = 0;
        // The address is judged before the start is tried. State 1 marks an invalid address, state
        // 2 a connection that could not be started.
        if (hostOutcome != 0 || data.senderRows[static_cast<std::size_t>(n)].m_bAddressUnusable != 0) {
            s = 1;
            invalid = true;
        } else if (ops.isStartable(n)) {
            result = ops.startStopConnection(n);
            if (result != 0) s = 2;
        } else {
            s = 2;
            result = 27;
        }
        if (result != 0 && firstFailure == 0) firstFailure = result;
        ops.refreshConnection(n);
    }
    // An invalid address outranks all other outcomes, although the valid connections have been
    // started by now.
    if (invalid) return 20;
    // A connection that did not start is reported even when a later one started.
    if (firstFailure != 0 && result == 0) return firstFailure;
    return result;
}

std::int32_t selectInterface(SenderPageOps& ops, AutomationData& data, const SelectInterfaceParams& p) {
    auto& state = data.senderState;
    state.fill(0);
    std::int32_t result = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!selected(p.connection, n)) continue;
        if (running(data, n)) {
            state[static_cast<std::size_t>(n)] = 3;
            // A running connection is skipped and marked, but does not end the loop, so the idle
            // ones still get the interface.
            continue;
        }
        result = SetInterface(ops, data, true, n, p.ipVersion, p.localAddress);
        // The first failure ends the loop, unlike on the receiver side, and later connections stay
        // untouched and unmarked.
        if (result != 0) break;
        ops.refreshConnection(n);
    }
    // A running connection among those visited outranks a failure code from SetInterface, so the
    // answer is 30 even if another connection failed as well.
    if (std::find(state.begin(), state.end(), 3) != state.end()) result = 30;
    return result;
}

std::int32_t stopAll(SenderPageOps& ops, AutomationData& data) {
    bool anyRunning = false;
    for (int n = 0; n < kConnectionCount; ++n) anyRunning = anyRunning || running(data, n);
    if (!anyRunning) return 26;
    ops.stopAll();
    // Running may end before the status is back to 0, so this waits for both, in steps of about
    // half a second. Closing the program ends the wait, and the answer is still 0.
    while (anyActive(data) && ops.pause()) {}
    return 0;
}

std::int32_t stopConnections(SenderPageOps& ops, AutomationData& data, const StopConnectionsParams& p) {
    auto& state = data.senderState;
    state.fill(0);
    bool anyStopped = false;
    for (int n = 0; n < kConnectionCount; ++n) {
        if (!selected(p.connection, n)) continue;
        // The call toggles, so it is made only for a running connection; for an idle one it would
        // be a start.
        if (running(data, n)) ops.startStopConnection(n);
        else {
            // Here 1 means the connection was not running. The codes in senderState belong to the
            // command that wrote them: setAndStart uses 1 for an invalid address.
            state[static_cast<std::size_t>(n)] = 1;
            anyStopped = true;
        }
        // Waits for each connection before going to the next, so they stop one after another. One
        // that was not running but still has a nonzero status is waited for as well.
        while (active(data, n) && ops.pause()) {}
    }
    return anyStopped ? 32 : 0;
}

}  // namespace

std::int32_t ExecuteSenderCommand(SenderPageOps& ops, AutomationData& data, const AutomationCommand& command,
                                  AutomationResult& result) {
    std::memset(&result, 0, sizeof result);
    result.status[0] = '0';
    WriteTrace(TraceLevel::Detail, "ExecuteSenderCommand");
    if (!ops.waitPagesReady()) return 0;
    std::int32_t code = 0;
    std::string errorText;
    const AutomationCommandParams& p = command.params;
    switch (command.code) {
    case 2:
        WriteTrace(TraceLevel::Detail, "S_LOAD_CONTEXT deb");
        // Loading replaces the configuration, so one running connection is enough to refuse with
        // 29. Only running counts here; a nonzero status alone does not block.
        if (std::any_of(data.senderRecords.begin(), data.senderRecords.end(),
                        [](const SenderRuntimeRecord& r) { return r.running != 0; })) {
            code = 29;
            break;
        }
        WriteTrace(TraceLevel::Detail, "S_LOAD_CONTEXT after for");
        code = LoadContext(ops, FieldText(p.loadContext.path).c_str(), p.loadContext.mode, true, errorText);
        if (code == 0) WriteTrace(TraceLevel::Detail, "S_LOAD_CONTEXT end");
        break;
    case 3:
        // Refused with 6 while a connection is active or automatic running is set; the
        // registration is not even tried then.
        code = anyActive(data) || LoadSharedByte(data.context.automaticRunning) != 0
                   ? 6
                   : RegisterStatistics(ops, data, true, p.registerStatistics);
        break;
    case 5: code = SelectStatisticsColumns(ops, data, true, p.selectColumns.column); break;
    case 6: code = selectInterface(ops, data, p.selectInterface); break;
    case 7: code = SetSpecificParameters(data, p.specific.refreshTime, p.specific.samplingPeriod); break;
    case 8: code = setAndStart(ops, data, p.startConnections); break;
    case 9:
        code = StartExport(ops, data.context.senderExport);
        break;
    case 10: code = stopAll(ops, data); break;
    case 11: code = stopConnections(ops, data, p.stopConnections); break;
    case 12:
        // No running export gives 10. A running one is kept, with 38, as long as a connection is
        // active or automatic running is set.
        if (!ops.exportRunning()) code = 10;
        else if (anyActive(data) || LoadSharedByte(data.context.automaticRunning) != 0) code = 38;
        else {
            StoreSharedByte(data.context.senderExport.enabled, 0);
            ops.exportStop();
            ops.setExportState(0);
        }
        break;
    default: break;
    }
    WriteTrace(TraceLevel::Detail, "FillDialog");
    // Done after every command, failed or unknown ones too, because a failed command may have
    // changed some connections before it stopped.
    ops.fillView();
    if (code != 0) FillCommandResult(result, code, data, errorText);
    WriteTrace(TraceLevel::Detail, "ExecuteSenderCommand end");
    return code;
}
