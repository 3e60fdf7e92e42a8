// Ports for tests that need a fixed number before the socket exists (a row's settings).
#pragma once
#include <cstdint>

namespace fmtest {

// A port that nobody holds right now for TCP and UDP, IPv4 and IPv6. It is drawn below the
// kernel's ephemeral range, so the outgoing connections of tests running beside this one never
// take it between this call and the bind. 0 when none was found.
std::uint16_t freePort();

}  // namespace fmtest
