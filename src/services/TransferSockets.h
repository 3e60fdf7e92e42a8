// Socket steps both file-transfer sides take, with their traces prefixed by the side
// ("Fmill:IN FT" serving, "Fmill:FT" downloading). Any thread, on sockets the caller owns.
#pragma once
#include "platform/UniqueFd.h"

#include <cstdint>

// SO_SNDBUF then SO_RCVBUF from the block's values; a failure is traced and gives false.
bool SetTransferBuffers(int fd, std::int32_t sendBuffer, std::int32_t receiveBuffer, const char* side);

// Shuts the connection down both ways (a failure other than not connected is traced), traces the
// close and closes it. Nothing when `fd` holds no socket.
void CloseTransferSocket(platform::UniqueFd& fd, const char* side);
