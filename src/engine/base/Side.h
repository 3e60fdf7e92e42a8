// Which half of the program a connection belongs to.
#pragma once
#include <cstdint>

enum class Side : std::uint8_t { Sender = 0, Receiver = 1 };
