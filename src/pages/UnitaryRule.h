// When the unitary generator parameters dialog may store its block. Pure.
#pragma once
#include "core/ContextBlock.h"
#include "core/GeneratorParameters.h"

// Largest data size of a record: 65,535 for TCP, 65,507 (the largest UDP payload) otherwise.
int unitaryMaxSize(TrafficProtocol protocol);

// True when `p` may be stored for a record of `protocol`. `digitsOnly` is false while the
// packet count or a delay field holds a character other than a digit: the value it shows is
// then stale and must not be stored. An empty DSCP or TTL (-1) and a law delay without a law
// are refused too.
bool unitaryOk(const GeneratorParameters& p, TrafficProtocol protocol, bool isSender, bool digitsOnly = true);
