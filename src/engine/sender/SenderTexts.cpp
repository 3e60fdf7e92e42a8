/*
 * Supplies the wording for a sender's status and connect errors, by string id or by Winsock error.
 * Nothing is stored here; the caller provides the buffer for a composed line.
 */
#include "engine/sender/SenderTexts.h"

#include <cstdio>

#include "engine/base/WinsockErrors.h"

const char* SenderText(int id) {
    switch (id) {
    case 106: return "Connection aborted: Flowmill V2 can't create the Received Data file \"%s%s\".";
    case 107: return "Connection aborted: Flowmill V2 can't open the file to send \"%s%s\".";
    case 108: return "Connection failed: Flowmill V2 can't create this TCP socket.";
    case 109: return "Connection failed: Flowmill V2 can't create this UDP socket.";
    case 111: return "Connection pending: Flowmill V2 is waiting for the Remote response.";
    case 112: return "Connection reset by the Remote.";
    case 113: return "Connection failed: no response from the Remote. Please check your parameters.";
    case 250: return "Connection failed: Flowmill V2 can't create this Ping socket.";
    // An unknown id gives an empty string rather than null, so the result can be printed
    // unchecked.
    default: return "";
    }
}

void ConnectFailureLine(char* out, unsigned size, int error, int n) {
    // The time-out line alone has a space after the colon.
    const bool spelled = (error == Wsa::kNetworkDown || error == Wsa::kNetworkUnreachable || error == Wsa::kTimedOut ||
                          error == Wsa::kConnectionRefused) &&
                         FormatConnectionLine(out, size, error == Wsa::kTimedOut ? "Fmill: " : "Fmill:", error, n + 1);
    // Reached for errors outside the four above and when FormatConnectionLine returns false. The
    // connection is shown counted from 1: n = 4 gives "#05".
    if (!spelled) std::snprintf(out, size, "Fmill:connect TCP failed cause %d (Cnx #%2.2d)", error, n + 1);
}
