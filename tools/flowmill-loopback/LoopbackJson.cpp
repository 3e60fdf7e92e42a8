/*
 * Builds the JSON text by appending strings, sender rows first, then receiver rows. The helpers
 * expect values already in JSON form, so text passes through quoted() and fractions through
 * number(). It only reads the driver's outcomes, which hold their final figures once run() has
 * returned.
 */
#include "LoopbackJson.h"

#include <cstdio>

#include "LoopbackDriver.h"

namespace {

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void field(std::string& out, const char* name, const std::string& value) {
    // The leading comma means that a member must already stand in the object, which is why "row"
    // is written by hand.
    out += ",\"";
    out += name;
    out += "\":";
    out += value;
}

std::string kbpsList(const LoopbackDriver& d, const SeriesTally& t) {
    std::string out = "[";
    // The text is longer than the opening bracket once a value is in it, so the first value gets
    // no comma.
    for (const double v : d.throughputKbps(t)) out += (out.size() > 1 ? "," : "") + number(v);
    return out + "]";
}

// Mean of `sum` over `count` samples, null without samples.
std::string mean(std::uint64_t sum, std::uint64_t count) {
    // A sum of 10 over 4 samples gives 2.500.
    return count == 0 ? "null" : number(static_cast<double>(sum) / static_cast<double>(count));
}

}  // namespace

std::string LoopbackJson(const LoopbackDriver& d) {
    std::string out = "{\"senders\":[";
    bool first = true;
    for (const SenderOutcome& s : d.senders()) {
        const SeriesTally& t = s.tally;
        out += first ? "{" : ",{";
        first = false;
        // Rows count from 0 inside and from 1 in the output, as on the command line.
        out += "\"row\":" + std::to_string(s.row + 1);
        field(out, "status", std::to_string(s.status));
        field(out, "statusText", quoted(s.statusText));
        field(out, "clean", s.clean ? "true" : "false");
        field(out, "bytesSent", std::to_string(s.bytesSent));
        field(out, "packetsSent", std::to_string(s.packetsSent));
        field(out, "bytesReceived", std::to_string(s.bytesReceived));
        field(out, "packetsReceived", std::to_string(s.packetsReceived));
        field(out, "sequenceErrors", std::to_string(t.sequenceErrors));
        field(out, "rttSamples", std::to_string(t.rttCount));
        // Null keeps a row without samples apart from one that measured 0 ms.
        field(out, "rttMinMs", t.rttCount == 0 ? "null" : number(t.rttMin));
        field(out, "rttMeanMs", mean(t.rttSum, t.rttCount));
        field(out, "rttMaxMs", t.rttCount == 0 ? "null" : number(t.rttMax));
        field(out, "jitterMs", mean(t.jitterSum, t.jitterCount));
        field(out, "throughputKbps", kbpsList(d, t));
        out += "}";
    }
    out += "],\"receivers\":[";
    // Set again so that the second array does not open with a comma.
    first = true;
    for (const ReceiverOutcome& r : d.receivers()) {
        const SeriesTally& t = r.tally;
        out += first ? "{" : ",{";
        first = false;
        out += "\"row\":" + std::to_string(r.row + 1);
        field(out, "status", std::to_string(r.status));
        field(out, "clean", r.clean ? "true" : "false");
        field(out, "bytesReceived", std::to_string(r.bytesReceived));
        field(out, "packetsReceived", std::to_string(r.packetsReceived));
        field(out, "bytesSent", std::to_string(r.bytesSent));
        field(out, "packetsSent", std::to_string(r.packetsSent));
        field(out, "sequenceErrors", std::to_string(t.sequenceErrors));
        field(out, "jitterMs", mean(t.jitterSum, t.jitterCount));
        field(out, "throughputKbps", kbpsList(d, t));
        out += "}";
    }
    return out + "]}";
}
