#include "engine/sender/SenderTexts.h"

#include <cstdio>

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
    default: return "";
    }
}

void ConnectFailureLine(char* out, unsigned size, int error, int n) {
    switch (error) {
    case 10050: std::snprintf(out, size, "Fmill:A socket operation encountered a dead network (Cnx #%2.2d)", n + 1); break;
    case 10051:
        std::snprintf(out, size, "Fmill:A socket operation was attempted to an unreachable network (Cnx #%2.2d)", n + 1);
        break;
    case 10060:
        std::snprintf(out, size,
                      "Fmill: A connection attempt failed because the connected party did not properly respond after "
                      "a period of time, or established connection failed because connected host has failed to "
                      "respond (Cnx #%2.2d)",
                      n + 1);
        break;
    case 10061:
        std::snprintf(out, size,
                      "Fmill:No connection could be made because the target machine actively refused it (Cnx #%2.2d)",
                      n + 1);
        break;
    default: std::snprintf(out, size, "Fmill:connect TCP failed cause %d (Cnx #%2.2d)", error, n + 1); break;
    }
}
