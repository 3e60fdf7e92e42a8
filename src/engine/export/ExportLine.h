// Text of the statistics export file: session header, title line, periodic and event lines.
// Pure; any thread.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/ContextBlock.h"

// Which side an export belongs to.
enum class ExportSide : std::uint8_t { Sender = 0, Receiver = 1 };

// Marker of an event line; None for a periodic line.
enum class ExportMarker { None, Start, End, Error };

// A UTC time stamp as the file writes it.
struct ExportTime {
    int year, month, day, hour, minute, second, millisecond;
};

// The display units: the divisor of throughputs and volumes and the unit texts of the titles.
struct ExportUnits {
    bool binary = false;            // 1,024 instead of 1,000
    std::string rateUnit = "kb/s";  // first rate unit text
    std::string sizeUnit = "kB";    // first size unit text
    double divisor() const { return binary ? 1024.0 : 1000.0; }
};

using StatisticFlags = std::array<std::uint8_t, kStatisticCount>;

// What one sender line shows, read from a runtime record and the connection's settings.
struct SenderExportView {
    TrafficProtocol protocol = TrafficProtocol::Tcp;
    std::int32_t generatorType = 0;
    bool rttOption = false;
    bool started = false;  // TCP: status not 0; other protocols: running flag set
    double txBitRate = -1.0, txPacketRate = -1.0, rxBitRate = -1.0, rxPacketRate = -1.0;
    std::uint64_t bytesSent = 0, packetsSent = 0, bytesReceived = 0, packetsReceived = 0;
    double remainingVolume = -1.0, volumeToSend = -1.0;
    double rttMean = -1.0, jitterMean = -1.0, sequenceErrors = -1.0;
    bool rttValid = false;
    bool headerSeen = false;
};

// What one receiver line shows.
struct ReceiverExportView {
    TrafficProtocol protocol = TrafficProtocol::Tcp;
    ReceiverWorkingMode mode = ReceiverWorkingMode::Absorber;
    std::int32_t generatorType = 0;
    bool rttOption = false;
    bool accepted = false;  // the displayed record serves a call or socket
    double txBitRate = -1.0, txPacketRate = -1.0, rxBitRate = -1.0, rxPacketRate = -1.0;
    std::uint64_t bytesSent = 0, packetsSent = 0, bytesReceived = 0, packetsReceived = 0;
    std::int32_t notEchoed = 0;
    double remainingVolume = -1.0, volumeToSend = -1.0;
    double jitterMean = -1.0, sequenceErrors = -1.0;
    bool firstHeaderSeen = false;
};

// "\r\nStarting session mm/dd/yyyy at hh:mm:ss.mmm (UTC Time)\r\nFlowmillV2 Sender\r\n".
std::string exportSessionHeader(ExportSide side, const ExportTime& t);

// "Connection #i (Protocol)\tDate\tTime" and the selected statistics' titles, then "\r\n".
std::string exportTitleLine(ExportSide side, const StatisticFlags& statistics, const ExportUnits& units);

// "Connection #nn (TCP)[ MARKER]\tmm/dd/yyyy\thh:mm:ss.mmm" for connection 0..15.
std::string exportLineStart(int cnx, TrafficProtocol protocol, ExportMarker marker, const ExportTime& t);

// Appends the selected statistics' columns ("\tvalue" each). `eventLine` selects the formats
// of START/END lines. Returns true when a throughput column is exactly 0 while its byte
// counter is above 0 (the caller traces it).
bool appendSenderColumns(std::string& out, const SenderExportView& v, const StatisticFlags& statistics,
                         const ExportUnits& units, bool eventLine);
bool appendReceiverColumns(std::string& out, const ReceiverExportView& v, const StatisticFlags& statistics,
                           const ExportUnits& units, bool eventLine);

// The statistic's title made single-line, as the title line and the column chooser show it.
std::string exportStatisticTitle(ExportSide side, int index);
