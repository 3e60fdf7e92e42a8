// The network events of one socket as the design reads them: Winsock's event bits and the
// error code of each event. Plain data; any thread.
#pragma once

namespace platform {

// Event bits of `NetworkEvents::lNetworkEvents`.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;

// Index of each event's error code in `NetworkEvents::iErrorCode`.
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_OOB_BIT = 2;
constexpr int FD_ACCEPT_BIT = 3;
constexpr int FD_CONNECT_BIT = 4;
constexpr int FD_CLOSE_BIT = 5;
constexpr int FD_MAX_EVENTS = 10;

// The events that occurred and, per event, its error code (0, or a Winsock error number).
struct NetworkEvents {
    long lNetworkEvents = 0;
    int iErrorCode[FD_MAX_EVENTS] = {};
};

}  // namespace platform
