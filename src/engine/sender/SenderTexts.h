// The string-table texts a sender connection shows in its status column. Pure; any thread.
#pragma once

// Text of string id 106, 107, 108, 109, 111, 112, 113 or 250 (a format where it takes
// arguments); "" for any other id.
const char* SenderText(int id);

// The line reported when a TCP connect fails with Winsock error `error` (connection n, 0-based).
void ConnectFailureLine(char* out, unsigned size, int error, int n);
