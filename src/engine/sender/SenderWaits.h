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
void WaitAndRecv(int n, std::int64_t delayUs, std::uint32_t events);

// The closing echo wait of sender n: takes the echoes in for `waitMs`; then a TCP sender
// half-closes its side and goes on reading until the peer closes (at most `waitMs` more), so the
// socket never closes on unread echoes (the stream would be reset and the peer lose what it still
// holds). A stop shortens neither wait unless the peer never echoed. The echo thread must have
// ended.
void TakeClosingEchoes(int n, std::int32_t waitMs);
