/*
 * Sets a transfer socket's buffer sizes and later ends its connection, tracing under the caller's
 * prefix.
 */
#include "services/TransferSockets.h"

#include "common/Trace.h"
#include "engine/base/WinsockErrors.h"

#include <cerrno>
#include <sys/socket.h>

bool SetTransferBuffers(int fd, std::int32_t sendBuffer, std::int32_t receiveBuffer, const char* side) {
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0) {
        WriteTrace(TraceLevel::General, "%s setsockopt SO_SNDBUF for value %d failed (%d)", side, sendBuffer,
                   LastWinsockError());
        return false;
    }
    // Reached only once the send size is set; a failure here leaves that size in place.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0) {
        WriteTrace(TraceLevel::General, "%s setsockopt SO_RCVBUF for value %d failed (%d)", side, receiveBuffer,
                   LastWinsockError());
        return false;
    }
    return true;
}

void CloseTransferSocket(platform::UniqueFd& fd, const char* side) {
    if (!fd) return;
    // ENOTCONN just means there is no connection left to end, so it is not traced.
    if (::shutdown(fd.get(), SHUT_RDWR) != 0 && errno != ENOTCONN)
        WriteTrace(TraceLevel::General, "%s shutdown error %d on sock %d", side, LastWinsockError(), fd.get());
    WriteTrace(TraceLevel::Detail, "%s socket %d has been closed", side, fd.get());
    // Comes last because the traces above still need the descriptor's number.
    fd.reset();
}
