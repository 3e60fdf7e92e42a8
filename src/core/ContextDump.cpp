// Field-by-field listing of a configuration block.
#include "core/ContextDump.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns a whole block into one string by walking its fields in a fixed, hand-written order.
// DumpContext creates one Lines object and passes it by reference through the helpers, which all
// append to its single output string, so call order is line order. Nested structures are flattened
// by growing a name prefix on the way down, giving names such as
// "sender[0].generator.content.mode". A field shows up only if some call here names it, so a field
// added to the block needs its own call.
class Lines {
public:
    // Widening to long long makes a one-byte field print as a number: 65 gives "65", not "A".
    void num(const std::string& name, long long v) { add(name, std::to_string(v)); }
    void real(const std::string& name, double v) {
        char text[40];
        // Seventeen significant digits identify a double exactly, so two different finite values
        // never print alike; 0.1 comes out as 0.10000000000000001. The longest such text is about
        // 24 characters, well within the buffer.
        std::snprintf(text, sizeof text, "%.17g", v);
        add(name, text);
    }
    // Up to the first zero, never past the field; bytes outside printable ASCII as \xHH.
    void text(const std::string& name, const char* field, std::size_t width) {
        std::string v;
        for (std::size_t i = 0; i < width && field[i] != '\0'; ++i) {
            // Without the unsigned cast, a byte such as 0xE9 could be negative where char is
            // signed, and would widen to FFFFFFE9 when formatted as hex.
            const auto c = static_cast<unsigned char>(field[i]);
            // The backslash is doubled so that escapes stay unambiguous: a newline byte prints as
            // \x0A, while the four typed characters \x0A print as \\x0A.
            if (c == '\\') {
                v += "\\\\";
            } else if (c >= 0x20 && c < 0x7F) {
                v += static_cast<char>(c);
            } else {
                // Exactly a backslash, an x, two hex digits and the closing zero.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                v += hex;
            }
        }
        add(name, v);
    }
    // Decimal values joined by commas, so 1, 0, 255 gives "1,0,255"; a count of zero leaves the
    // value empty.
    void bytes(const std::string& name, const std::uint8_t* p, std::size_t n) {
        std::string v;
        for (std::size_t i = 0; i < n; ++i) v += (i ? "," : "") + std::to_string(p[i]);
        add(name, v);
    }
    std::string out;

private:
    // One field is one line because text values have their newlines escaped before they get here.
    // A value may itself contain "=", but no name does, so a reader should split at the first one.
    void add(const std::string& name, const std::string& v) { out += name + "=" + v + "\n"; }
};

// The caller supplies the whole prefix, which lets generator list its content, size and delay
// through this one function without their names colliding.
void valueGenerator(Lines& l, const std::string& p, const ValueGenerator& v) {
    l.num(p + ".mode", v.mode);
    l.num(p + ".fixed", v.fixed);
    l.num(p + ".randomMin", v.randomMin);
    l.num(p + ".randomMax", v.randomMax);
    l.num(p + ".value1", v.value1);
    l.num(p + ".value2", v.value2);
    l.num(p + ".rampMin", v.rampMin);
    l.num(p + ".rampMax", v.rampMax);
    l.num(p + ".rampStep", v.rampStep);
}

void generator(Lines& l, const std::string& p, const GeneratorParameters& g) {
    l.num(p + ".type", g.type);
    l.num(p + ".volumeLaw", g.volumeLaw);
    l.num(p + ".packetsNumber", g.packetsNumber);
    valueGenerator(l, p + ".content", g.content);
    // sizeof gives the full width only because the member is an array; through a pointer it would
    // give the pointer's size and cut the text short.
    l.text(p + ".fileToSend", g.fileToSend, sizeof g.fileToSend);
    l.num(p + ".loopCount", g.loopCount);
    l.num(p + ".loopIdleSeconds", g.loopIdleSeconds);
    valueGenerator(l, p + ".size", g.size);
    valueGenerator(l, p + ".delay", g.delay);
    l.num(p + ".delayLaw", g.delayLaw);
    l.num(p + ".rttOption", g.rttOption);
    l.num(p + ".dscp", g.dscp);
    l.num(p + ".limitKbpsOn", g.limitKbpsOn);
    l.num(p + ".limitKbps", g.limitKbps);
    l.num(p + ".adjustDelay", g.adjustDelay);
    l.num(p + ".limitPpsOn", g.limitPpsOn);
    l.num(p + ".limitPps", g.limitPps);
    l.num(p + ".ttl", g.ttl);
    l.text(p + ".reservedText", g.reservedText, sizeof g.reservedText);
}

// Sender and receiver rows share this listing, so the same field has the same suffix on both sides
// and only the prefix tells them apart.
void record(Lines& l, const std::string& p, const ConnectionConfig& c) {
    l.text(p + ".address", c.address, sizeof c.address);
    l.text(p + ".interfaceName", c.interfaceName, sizeof c.interfaceName);
    l.num(p + ".ipVersionMode", c.ipVersionMode);
    l.num(p + ".portInvalid", c.portInvalid);
    l.num(p + ".port", c.port);
    l.num(p + ".protocol", c.protocol);
    l.text(p + ".fileName", c.fileName, sizeof c.fileName);
    l.num(p + ".senderOff", c.senderOff);
    l.num(p + ".receiverMode", c.receiverMode);
    generator(l, p + ".generator", c.generator);
    l.num(p + ".multicastDestination", c.multicastDestination);
    l.num(p + ".isReceiverRecord", c.isReceiverRecord);
    l.num(p + ".staticSourcePort", c.staticSourcePort);
    l.num(p + ".sourcePort", c.sourcePort);
    l.num(p + ".isMulticast", c.isMulticast);
    l.num(p + ".isBroadcast", c.isBroadcast);
    l.num(p + ".isIPv6", c.isIPv6);
}

void laws(Lines& l, const std::string& p, const LawList& list) {
    for (int i = 0; i < kLawCount; ++i) {
        const LawRecord& law = list.law[i];
        // Indices count from 0, so the first entry of a list reads like "volumeLaws[0].name".
        const std::string q = p + "[" + std::to_string(i) + "]";
        l.text(q + ".name", law.name, sizeof law.name);
        l.text(q + ".description", law.description, sizeof law.description);
        l.num(q + ".kind", law.kind);
        l.real(q + ".p1", law.p1);
        l.real(q + ".p2", law.p2);
    }
}

void exportSettings(Lines& l, const std::string& p, const ExportSettings& e) {
    l.num(p + ".defined", e.defined);
    l.num(p + ".anyConnection", e.anyConnection);
    l.num(p + ".anyStatistic", e.anyStatistic);
    l.num(p + ".receiverSide", e.receiverSide);
    l.text(p + ".fileName", e.fileName, sizeof e.fileName);
    // The byte size serves as the element count here, which holds only while the elements are one
    // byte wide.
    l.bytes(p + ".connection", e.connection, sizeof e.connection);
    l.bytes(p + ".statistic", e.statistic, sizeof e.statistic);
    l.num(p + ".maxSizeMB", e.maxSizeMB);
    l.num(p + ".enabled", e.enabled);
}

// N is deduced from the argument, so column sets of different lengths share this code.
template <std::size_t N>
void columns(Lines& l, const std::string& p, const StatisticsColumns<N>& c) {
    std::string v;
    for (std::size_t i = 0; i < N; ++i) v += (i ? "," : "") + std::to_string(c[i]);
    // Goes through text because add is private. The joined numbers contain nothing that needs
    // escaping, so they pass through unchanged.
    l.text(p, v.c_str(), v.size());
}

}  // namespace

std::string DumpContext(const ContextBlock& b) {
    Lines l;
    char version[16];
    // Fixed-width hex, so 0x24 would print as 0x00000024; those ten characters and the closing
    // zero fit the buffer.
    std::snprintf(version, sizeof version, "0x%08X", b.version);
    l.text("version", version, sizeof version);
    l.num("autoCompleteOn", b.autoCompleteOn);
    l.num("statsRefreshSeconds", b.statsRefreshSeconds);
    l.num("averagingWindowSeconds", b.averagingWindowSeconds);
    l.num("socketReceiveBuffer", b.socketReceiveBuffer);
    l.num("socketSendBuffer", b.socketSendBuffer);
    l.num("fileTransferPort", b.fileTransferPort);
    l.text("fileTransferRemoteFile", b.fileTransferRemoteFile, sizeof b.fileTransferRemoteFile);
    l.text("fileTransferLocalFile", b.fileTransferLocalFile, sizeof b.fileTransferLocalFile);
    l.text("fileTransferHost", b.fileTransferHost, sizeof b.fileTransferHost);
    l.num("fileTransferIPv6", b.fileTransferIPv6);
    l.num("graphRefreshSeconds", b.graphRefreshSeconds);
    l.num("graphScale", b.graphScale);
    l.num("graphUserMin", b.graphUserMin);
    l.num("graphUserMax", b.graphUserMax);
    for (int i = 0; i < kConnectionCount; ++i)
        record(l, "sender[" + std::to_string(i) + "]", b.sender[i]);
    laws(l, "startTimeLaws", b.startTimeLaws);
    laws(l, "volumeLaws", b.volumeLaws);
    l.num("automaticVolumeLaw", b.automaticVolumeLaw);
    l.num("automaticStartTimeLaw", b.automaticStartTimeLaw);
    l.num("automaticDataSize", b.automaticDataSize);
    l.num("automaticRunning", b.automaticRunning);
    laws(l, "delayLaws", b.delayLaws);
    l.num("unitaryMode", b.unitaryMode);
    for (int i = 0; i < kConnectionCount; ++i)
        record(l, "receiver[" + std::to_string(i) + "]", b.receiver[i]);
    l.num("tcpEchoWaitMs", b.tcpEchoWaitMs);
    l.num("udpEchoWaitMs", b.udpEchoWaitMs);
    l.num("regulatorWindowSeconds", b.regulatorWindowSeconds);
    l.num("maxPacketSize", b.maxPacketSize);
    // Each row becomes its own line holding one value per connection.
    for (int row = 0; row < 3; ++row)
        l.bytes("graphConnectionChecks[" + std::to_string(row) + "]", b.graphConnectionChecks[row],
                kConnectionCount);
    l.num("graphReserved1", b.graphReserved1);
    l.num("graphDisplayMode", b.graphDisplayMode);
    l.num("graphShowTx", b.graphShowTx);
    l.num("graphShowTotal", b.graphShowTotal);
    for (int row = 0; row < 2; ++row)
        l.bytes("graphReserved2[" + std::to_string(row) + "]", b.graphReserved2[row],
                kConnectionCount);
    l.bytes("graphReserved3", b.graphReserved3, sizeof b.graphReserved3);
    l.num("clearOnStop", b.clearOnStop);
    exportSettings(l, "senderExport", b.senderExport);
    exportSettings(l, "receiverExport", b.receiverExport);
    columns(l, "senderColumns", b.senderColumns);
    columns(l, "receiverColumns", b.receiverColumns);
    // Returning a member of a local copies the string; it is not moved implicitly.
    return l.out;
}
