// The context of the loopback demo and of the program's process tests: receiver #1 listening
// on TCP `port`, the sender connection `senderRow` (0..15) sending TCP to 127.0.0.1:`port`, and,
// when `exportFolder` is given, both statistics exports on (every statistic of those two
// connections) into "sender-export.txt" and "receiver-export.txt" there. Pure.
#pragma once
#include "core/ContextBlock.h"

#include <cstdint>
#include <string>

ContextBlock MakeLoopbackContext(std::uint16_t port, const std::string& exportFolder = {}, int senderRow = 0);
