/*
 * Keeps two equally long title tables, one per side, whose positions serve as statistic numbers,
 * and flattens titles for display on one line.
 */
#include "automaton/StatisticNames.h"

#include <algorithm>

namespace reruzoziz {

const char* const SenderStatisticNames[kStatisticCount] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",       "Tx\nPackets",    "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume", "Rx\nPackets",         "Remaining Volume", "Volume To Send",
    "\nRTT",          "\nJitter",        "Seq. Num. Errors",
};

// The tables differ from index 8 to 10: index 8 is "Remaining Volume" for the sender and "Data Not
// Echoed" here, so an index needs its side to be read.
const char* const ReceiverStatisticNames[kStatisticCount] = {
    "Tx Throughput", "Tx Pkts\nThroughput", "Tx\nVolume",     "Tx\nPackets",      "Rx Throughput",
    "Rx Pkts\nThroughput", "Rx\nVolume", "Rx\nPackets",       "Data Not Echoed",  "Remaining Volume",
    "Volume To Send", "\nJitter",        "Seq. Num. Errors",
};

std::string GetSingleLineTitle(const char* title) {
    std::string text = title ? title : "";
    const std::size_t first = text.find('\n');
    if (first == std::string::npos) return text;
    if (first == 0) return text.substr(1);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace reruzoziz
