/*
 * Turns the arguments into a LoopbackOptions value and writes --set entries into a context block.
 * Parsing stops at the first bad argument and leaves a message in `error`. Settings are collected
 * rather than applied, because the option naming the context file may follow them. CheckSetSizes
 * belongs after the last ApplyRowSetting: it compares sizes with the final protocol and RTT
 * option, so a size may be given before the protocol it depends on.
 */
#include "LoopbackOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>

#include "core/Context.h"

namespace {

std::string lower(std::string s) {
    // The unsigned parameter matters, as std::tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    // The whole text must be the number: "12x" stops before its end and is refused, as are a
    // leading space or plus sign and a value too large for the type. A number outside lo to hi is
    // refused too, but `out` then already holds it.
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty() && out >= lo && out <= hi;
}

// "1,2,16" -> rows 0, 1, 15; "" or "none" -> no row. Duplicates are refused.
bool parseRows(const std::string& text, std::vector<int>& rows, std::string& error) {
    rows.clear();
    if (text.empty() || lower(text) == "none") return true;
    std::size_t at = 0;
    // The test includes the end of the text, so "1," yields an empty last item and is refused.
    // After a proper last item `at` is one past the size and the loop ends.
    while (at <= text.size()) {
        // Without a further comma find() gives npos, and min() makes the item end with the text.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        long long row = 0;
        if (!parseInt(text.substr(at, comma - at), 1, kConnectionCount, row)) {
            error = "bad row list '" + text + "' (rows 1 to 16, separated by commas)";
            return false;
        }
        if (std::find(rows.begin(), rows.end(), row - 1) != rows.end()) {
            error = "row " + std::to_string(row) + " given twice in '" + text + "'";
            return false;
        }
        rows.push_back(static_cast<int>(row - 1));
        at = comma + 1;
    }
    return true;
}

// "s3.port=5000" -> sender row 2, key "port", value "5000".
bool parseSetting(const std::string& text, RowSetting& out, std::string& error) {
    const std::size_t dot = text.find('.');
    const std::size_t eq = text.find('=');
    long long row = 0;
    // The first letter is tested before substr runs, so the dot is at least at 1 and `dot - 1`
    // cannot wrap. A dot that lies in the value, as in "s1=a.b", is refused by `eq < dot`.
    if (text.size() < 4 || (text[0] != 's' && text[0] != 'r') || dot == std::string::npos ||
        eq == std::string::npos || eq < dot || !parseInt(text.substr(1, dot - 1), 1, kConnectionCount, row)) {
        error = "bad --set '" + text + "' (sN.KEY=VALUE or rN.KEY=VALUE, N 1 to 16)";
        return false;
    }
    out.receiver = text[0] == 'r';
    out.row = static_cast<int>(row - 1);
    // The key is matched without regard to case; the value keeps its case for host names and
    // messages.
    out.key = lower(text.substr(dot + 1, eq - dot - 1));
    out.value = text.substr(eq + 1);
    return true;
}

void setFixed(ValueGenerator& g, std::int32_t value) {
    // The mode changes with the value, so a row loaded with another mode also takes the fixed
    // number.
    g.mode = static_cast<std::int32_t>(ValueMode::Fixed);
    g.fixed = value;
}

bool copyText(char* to, std::size_t size, const std::string& value) {
    // One byte is kept for the terminating zero, so the longest text is size - 1. A refused value
    // leaves the target untouched.
    if (value.empty() || value.size() >= size) return false;
    std::memcpy(to, value.c_str(), value.size() + 1);
    return true;
}

}  // namespace

const char* LoopbackUsage() {
    return "usage: flowmill-loopback [--context FILE] [--senders LIST] [--receivers LIST] [--seconds N]\n"
           "                         [--set sN.KEY=VALUE | --set rN.KEY=VALUE]... [--trace MASK]\n"
           "                         [--socket-buffer BYTES] [--tcp-receive-size BYTES]\n"
           "Runs sender and receiver rows of a context on this machine and prints one JSON object.\n"
           "LIST: rows 1..16 separated by commas, or none. Default context: sender 1 to 127.0.0.1\n"
           "port 2009, receiver 1 on port 2009; default rows: 1 and 1; default 3 seconds.\n"
           "KEY: protocol (TCP, UDP, ICMP), host, port, ipversion (4, 6, auto), size (bytes),\n"
           "     delay (ms), count (packets, 0 = no end), rtt (0/1), dscp, mode (absorber,\n"
           "     echoer, generator), kbps (rate limit, 0 = none).\n"
           "--socket-buffer: the context's socket send and receive buffer sizes (default 65,535);\n"
           "--tcp-receive-size: bytes per TCP receive call (the TCPReceiverPacketSize setting, 8,192).\n"
           "Exit status 0 when every row started and stopped cleanly, 1 otherwise, 2 on bad options.\n";
}

ContextBlock MakeLoopbackContext() {
    // Other rows, and the fields not set below, keep the default context's values.
    ContextBlock b = MakeDefaultContext();
    std::strcpy(b.sender[0].address, "127.0.0.1");
    b.sender[0].port = 2009;
    b.receiver[0].port = 2009;
    return b;
}

bool ParseLoopbackOptions(const std::vector<std::string>& args, LoopbackOptions& out, std::string& error) {
    // Results of an earlier call are dropped first. After a false return `out` may be partly
    // filled.
    out = LoopbackOptions{};
    out.senders = {0};
    out.receivers = {0};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            // Parsing goes on, so a bad option after --help still gives an error.
            out.help = true;
            continue;
        }
        static const char* const kWithValue[] = {"--context", "--senders",     "--receivers",        "--seconds",
                                                 "--set",     "--trace",       "--socket-buffer", "--tcp-receive-size"};
        // Names are checked before the value is looked for, so a misspelt last option is reported
        // as unknown rather than as lacking a value. A new option with a value needs an entry in
        // this list and a branch below.
        if (std::find(std::begin(kWithValue), std::end(kWithValue), a) == std::end(kWithValue)) {
            error = "unknown option '" + a + "'";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "option " + a + " needs a value";
            return false;
        }
        // The next argument is taken as the value whatever it looks like, even with leading
        // dashes.
        const std::string& v = args[++i];
        if (a == "--context") {
            out.contextFile = v;
        } else if (a == "--senders") {
            // The list replaces the default row and any earlier list; it does not add to them.
            if (!parseRows(v, out.senders, error)) return false;
        } else if (a == "--receivers") {
            if (!parseRows(v, out.receivers, error)) return false;
        } else if (a == "--seconds") {
            char* end = nullptr;
            out.seconds = std::strtod(v.c_str(), &end);
            // Text left after the number is refused. The negated comparison also catches NaN,
            // which would pass a plain `<= 0.0` test, and infinity fails the upper limit of one
            // day.
            if (v.empty() || *end != '\0' || !(out.seconds > 0.0) || out.seconds > 86'400.0) {
                error = "bad --seconds '" + v + "' (a number of seconds above 0)";
                return false;
            }
        } else if (a == "--set") {
            RowSetting s;
            if (!parseSetting(v, s, error)) return false;
            // Repeated options are kept in the order given.
            out.settings.push_back(s);
        } else if (a == "--socket-buffer" || a == "--tcp-receive-size") {
            long long bytes = 0;
            const bool buffer = a == "--socket-buffer";
            if (!parseInt(v, 1, buffer ? 0x7FFFFFFF : 65536, bytes)) {
                error = "bad " + a + " '" + v + "' (bytes)";
                return false;
            }
            (buffer ? out.socketBuffer : out.tcpReceiveSize) = static_cast<int>(bytes);
        } else {
            // The list of names above leaves just --trace for this branch.
            long long mask = 0;
            if (!parseInt(v, 0, 0x7FFFFFFF, mask)) {
                error = "bad --trace '" + v + "' (a trace mask)";
                return false;
            }
            out.traceMask = static_cast<int>(mask);
        }
    }
    return true;
}

bool ApplyRowSetting(ContextBlock& block, const RowSetting& s, std::string& error) {
    ConnectionConfig& c = s.receiver ? block.receiver[s.row] : block.sender[s.row];
    GeneratorParameters& g = c.generator;
    const std::string v = lower(s.value);
    // Several branches store `n` even when the check fails, so after a false return the block may
    // hold a refused number, or 0 if none could be read, and must not be run.
    long long n = 0;
    bool ok = true;
    if (s.key == "protocol") {
        if (v == "tcp") c.protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
        else if (v == "udp") c.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        else if (v == "icmp" && !s.receiver) c.protocol = static_cast<std::int32_t>(TrafficProtocol::Icmp);
        else ok = false;
    } else if (s.key == "host") {
        // The value as typed is copied here, not the lower-case copy the other keys use.
        ok = copyText(c.address, sizeof c.address, s.value);
    } else if (s.key == "port") {
        ok = parseInt(v, 1, 65535, n);
        c.port = static_cast<std::int32_t>(n);
    } else if (s.key == "ipversion") {
        if (v == "4") c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv4Only);
        else if (v == "6") c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv6Only);
        else if (v == "auto") c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::Automatic);
        else ok = false;
    } else if (s.key == "size") {
        // The wider TCP limit applies for now, because a later setting may still change the
        // protocol; CheckSetSizes narrows it.
        ok = parseInt(v, GeneratorLimits::kMinSize, GeneratorLimits::kMaxSizeTcp, n);
        setFixed(g.size, static_cast<std::int32_t>(n));
    } else if (s.key == "delay") {
        ok = parseInt(v, 0, GeneratorLimits::kMaxDelayMs, n);
        setFixed(g.delay, static_cast<std::int32_t>(n));
    } else if (s.key == "count") {
        ok = parseInt(v, 0, GeneratorLimits::kMaxPacketsNumber, n);
        // The generator type is switched along with the count, whatever type the row had before.
        g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
        g.packetsNumber = static_cast<std::int32_t>(n);
    } else if (s.key == "rtt") {
        ok = parseInt(v, 0, 1, n);
        g.rttOption = static_cast<std::uint8_t>(n);
    } else if (s.key == "dscp") {
        ok = parseInt(v, 0, GeneratorLimits::kMaxDscp, n);
        g.dscp = static_cast<std::int32_t>(n);
    } else if (s.key == "mode" && s.receiver) {
        // For a sender row this key is not matched and ends in the unknown key message.
        if (v == "absorber") c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
        else if (v == "echoer") c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Echoer);
        else if (v == "generator") c.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Generator);
        else ok = false;
    } else if (s.key == "kbps") {
        // Beyond the dialog's 999,999 so that a gigabit can be asked for.
        ok = parseInt(v, 0, 100'000'000, n);
        // Zero switches the limit off instead of asking for a rate of 0. The largest value
        // accepted still fits the 32-bit field.
        g.limitKbpsOn = n != 0 ? 1 : 0;
        g.limitKbps = static_cast<std::int32_t>(n);
    } else {
        error = "unknown key '" + s.key + "' for " + (s.receiver ? "a receiver" : "a sender") + " row";
        return false;
    }
    if (!ok) error = "bad value '" + s.value + "' for " + s.key;
    return ok;
}

bool CheckSetSizes(const ContextBlock& block, const std::vector<RowSetting>& settings, std::string& error) {
    for (const RowSetting& s : settings) {
        // Sizes that came with the context and were not set by an option are left unchecked.
        if (s.key != "size") continue;
        const ConnectionConfig& c = s.receiver ? block.receiver[s.row] : block.sender[s.row];
        const std::int32_t size = c.generator.size.fixed;
        // The RTT option raises the lower bound, so a size accepted by ApplyRowSetting can still
        // fail here once rtt=1 is set for the same row.
        const std::int32_t least = c.generator.rttOption != 0 ? GeneratorLimits::kMinSizeWithRtt : GeneratorLimits::kMinSize;
        const std::int32_t most = c.protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp) ? GeneratorLimits::kMaxSizeTcp
                                                                                                : GeneratorLimits::kMaxSizeOther;
        if (size < least || size > most) {
            error = "bad value '" + s.value + "' for size of " + (s.receiver ? "r" : "s") + std::to_string(s.row + 1) +
                    " (" + std::to_string(least) + " to " + std::to_string(most) + " bytes with its protocol and RTT option)";
            return false;
        }
    }
    return true;
}
