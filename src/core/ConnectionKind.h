// The protocol and working-mode tests of a connection record, in one place.
#pragma once
#include "core/ContextBlock.h"

inline bool IsProtocol(const ConnectionConfig& c, TrafficProtocol p) { return c.protocol == static_cast<std::int32_t>(p); }
inline bool IsTcp(const ConnectionConfig& c) { return IsProtocol(c, TrafficProtocol::Tcp); }
inline bool IsUdp(const ConnectionConfig& c) { return IsProtocol(c, TrafficProtocol::Udp); }
inline bool IsIcmp(const ConnectionConfig& c) { return IsProtocol(c, TrafficProtocol::Icmp); }
inline bool IsSctp(const ConnectionConfig& c) { return IsProtocol(c, TrafficProtocol::Sctp); }

// Receiver working modes, from a record's `receiverMode` or a context's `workingMode`.
inline bool IsMode(std::int32_t mode, ReceiverWorkingMode m) { return mode == static_cast<std::int32_t>(m); }
// Absorber File and Echoer File: the data go to the destination file.
inline bool IsFileMode(std::int32_t mode) {
    return IsMode(mode, ReceiverWorkingMode::AbsorberFile) || IsMode(mode, ReceiverWorkingMode::EchoerFile);
}
// Echoer and Echoer File: the data go back to their sender.
inline bool IsEchoMode(std::int32_t mode) {
    return IsMode(mode, ReceiverWorkingMode::Echoer) || IsMode(mode, ReceiverWorkingMode::EchoerFile);
}
inline bool IsGeneratorMode(std::int32_t mode) { return IsMode(mode, ReceiverWorkingMode::Generator); }
