/*
 * Turns a line of either older format into a current one: renumber the command code, copy the part
 * flag, indent and comment, then carry over the parameters. Both entry points switch on the old
 * code, so their case labels follow the old numbering even though the new code is already stored.
 * Register Statistics and Set Connection(s) are rebuilt field by field, the other handled arms
 * copied as one block. Nothing here clears the destination, so the caller must pass a zeroed line.
 */
#include "automaton/ScenarioConversion.h"

#include "automation/AutomationCodes.h"
#include "common/Trace.h"

#include <cstring>

namespace reruzoziz {

namespace {

// The old lines had 7 statistic flags; the current arm has 13. Receiver old flag 3 ("received
// packets", as on the sender side) feeds receiver statistic 7, so it no longer collides with
// old flag 5 on statistic 12.
constexpr int kSenderFlagMap[7] = {0, 2, 6, 7, 8, 12, 10};
// Differs from the sender map only in its first entry: old flag 0 feeds statistic 4 here,
// statistic 0 there.
constexpr int kReceiverFlagMap[7] = {4, 2, 6, 7, 8, 12, 10};

// Copies a text of at most `width` bytes; the rest of the destination stays zero and its last
// byte is always zero when the width is that of a zero-ended field.
void copyText(char* to, const std::uint8_t* from, std::size_t width, bool endsWithZero) {
    std::size_t len = strnlen(reinterpret_cast<const char*>(from), width);
    // A 256-byte field with no zero in it is cut to 255 bytes, and the zeroed destination supplies
    // the end.
    if (endsWithZero && len == width) len = width - 1;
    std::memcpy(to, from, len);
}

// Must run before convertRegister, which picks its flag map from the part flag stored here.
void copyCommon(const std::uint8_t isSender, std::int32_t indent, const char* comment, ScenarioLine& line) {
    line.isSenderPart = isSender;
    line.indent = indent;
    std::memcpy(line.comment, comment, sizeof line.comment);
}

// Register Statistics: `oldFlags` 7 longs; connection, file and maxSizeMB from their old places.
void convertRegister(const std::uint8_t* oldFlags, const std::uint8_t* connection, const std::uint8_t* file,
                     const std::uint8_t* maxSize, bool sender, RegisterStatisticsParams& to) {
    const int* map = sender ? kSenderFlagMap : kReceiverFlagMap;
    // Flag i sits at byte 4 * i; for a sender, old flag 1 at byte 4 lands in statistic 2.
    for (int i = 0; i < 7; ++i) std::memcpy(&to.statistic[map[i]], oldFlags + 4 * i, 4);
    std::memcpy(to.connection, connection, sizeof to.connection);
    copyText(to.file, file, sizeof to.file, true);
    std::memcpy(&to.maxSizeMB, maxSize, 4);
}

// Set Connection(s): only connection, host, port and protocol existed.
void convertSetConnections(const std::uint8_t* old, SetConnectionsParams& to) {
    // Old layout: connection at 0, host at 64, port at 320, protocol at 324; the protocol may fill
    // its whole width without an ending zero.
    std::memcpy(to.connection, old, sizeof to.connection);
    copyText(to.host, old + 64, sizeof to.host, true);
    std::memcpy(&to.port, old + 320, 4);
    copyText(to.protocol, old + 324, sizeof to.protocol, false);
}

}  // namespace

void ConvertScenarioLineV11(const ScenarioLineV11& oldLine, ScenarioLine& newLine, TraceWriter* trace) {
    if (trace) trace->write(TraceLevel::General, "Conversion of old scenario (from v1.1)");
    const std::int32_t old = oldLine.code;
    std::int32_t code = old;
    // The current numbering has extra codes at 5, 15 and 21, so the shift grows past each: 4 stays
    // 4, 5 becomes 6, 14 becomes 16 and 19 becomes 22. Test the highest bound first, or 19 would
    // stop at a smaller shift.
    if (old >= 19)
        code = old + 3;
    else if (old >= 14)
        code = old + 2;
    else if (old >= 5)
        code = old + 1;
    newLine.command.code = code;
    copyCommon(oldLine.isSenderPart, oldLine.indent, oldLine.comment, newLine);

    const std::uint8_t* p = oldLine.params;
    std::uint8_t* to = newLine.command.params.raw;
    switch (old) {
    case 2:
    case 16: std::memcpy(to, p, sizeof(LoadContextParams)); break;
    case 3:
    case 17:
        // Seven 4-byte flags end at 28, where the connection starts; file and size follow at 92
        // and 348.
        convertRegister(p, p + 28, p + 92, p + 348, newLine.isSenderPart != 0,
                        newLine.command.params.registerStatistics);
        break;
    case 4:
    case 18: std::memcpy(to, p, sizeof(RepeatParams)); break;
    case 5:
    case 19: std::memcpy(to, p, sizeof(SelectInterfaceParams)); break;
    case 6:
    case 21: std::memcpy(to, p, sizeof(SpecificParams)); break;
    case 7: std::memcpy(to, p, sizeof(StartConnectionsParams)); break;
    case 10: std::memcpy(to, p, sizeof(StopConnectionsParams)); break;
    case 13:
    case 27: std::memcpy(to, p, sizeof(WaitParams)); break;
    case 20: convertSetConnections(p, newLine.command.params.setConnections); break;
    // The line keeps its new code, with its parameters left zero.
    default: break;
    }
}

void ConvertScenarioLineV12(const ScenarioLine& oldLine, ScenarioLine& newLine, TraceWriter* trace) {
    if (trace) trace->write(TraceLevel::General, "Conversion of old scenario (from v1.2)");
    const std::int32_t old = oldLine.command.code;
    // Only code 15 is new since this format: 14 stays 14, 15 becomes 16, 29 becomes 30.
    newLine.command.code = old >= 15 ? old + 1 : old;
    copyCommon(oldLine.isSenderPart, oldLine.indent, oldLine.comment, newLine);

    const std::uint8_t* p = oldLine.command.params.raw;
    std::uint8_t* to = newLine.command.params.raw;
    switch (old) {
    case 2:
    case 17: std::memcpy(to, p, sizeof(LoadContextParams)); break;
    case 3:
    case 18:
        // The connection starts at 52 here instead of 28, which moves file and size by the same 24
        // bytes.
        convertRegister(p, p + 52, p + 116, p + 372, newLine.isSenderPart != 0,
                        newLine.command.params.registerStatistics);
        break;
    case 4:
    case 19: std::memcpy(to, p, sizeof(RepeatParams)); break;
    case 5:
    case 20: std::memcpy(to, p, sizeof(SelectColumnsParams)); break;
    case 6:
    case 21: std::memcpy(to, p, sizeof(SelectInterfaceParams)); break;
    case 7:
    case 23: std::memcpy(to, p, sizeof(SpecificParams)); break;
    case 8: std::memcpy(to, p, sizeof(StartConnectionsParams)); break;
    case 11: std::memcpy(to, p, sizeof(StopConnectionsParams)); break;
    case 14:
    case 29: std::memcpy(to, p, sizeof(WaitParams)); break;
    case 22: convertSetConnections(p, newLine.command.params.setConnections); break;
    default: break;
    }
}

}  // namespace reruzoziz
