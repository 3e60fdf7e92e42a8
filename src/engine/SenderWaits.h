// The sender's waits between sends: send permission and the paced wait with its carried
// overrun. Run on the connection's send thread.
#pragma once
#include <cstdint>

// 1 when sender n's socket may send, 0 after a time-out (SendTimeout) or an error; `*events`
// gets the other socket events seen meanwhile.
int WaitForStateSend(int n, std::uint32_t* events);

// Waits `delayMs` less the carried overrun of sender n; echoes that arrive meanwhile are taken
// in (unless the packets generator's echo thread reads them). A Close among the events ends the
// wait at once.
void WaitAndRecv(int n, std::int32_t delayMs, std::uint32_t events);
