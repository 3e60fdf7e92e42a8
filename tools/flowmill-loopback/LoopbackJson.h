// The JSON object flowmill-loopback prints: one entry per sender and receiver row with the
// counts of its runtime record and the figures of its series. Pure; driver thread.
#pragma once
#include <string>

class LoopbackDriver;

std::string LoopbackJson(const LoopbackDriver& driver);
