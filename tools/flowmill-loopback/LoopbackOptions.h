// The command line of flowmill-loopback: which context, which rows, how long, and the row
// changes given with --set. Pure; main thread.
#pragma once
#include <string>
#include <vector>

#include "core/ContextBlock.h"

struct RowSetting {
    bool receiver = false;  // "rN." rather than "sN."
    int row = 0;            // 0..15
    std::string key;        // lower case
    std::string value;
};

struct LoopbackOptions {
    std::string contextFile;    // empty: the built-in loopback block
    std::vector<int> senders;   // rows 0..15, in the order given
    std::vector<int> receivers;
    double seconds = 3.0;
    std::vector<RowSetting> settings;
    int traceMask = 1;          // trace levels written to standard error
    int socketBuffer = 0;       // SO_SNDBUF and SO_RCVBUF of every socket (context); 0: the context's
    int tcpReceiveSize = 0;     // the TCPReceiverPacketSize setting; 0: its default
    bool help = false;
};

// Reads the arguments after the program name. False with `error` set on a bad option or value.
bool ParseLoopbackOptions(const std::vector<std::string>& args, LoopbackOptions& out, std::string& error);

// The default block with sender 1 sending to 127.0.0.1 port 2009 and receiver 1 on port 2009.
ContextBlock MakeLoopbackContext();

// Applies one --set to `block`. False with `error` set for an unknown key or a bad value.
bool ApplyRowSetting(ContextBlock& block, const RowSetting& setting, std::string& error);

// A size given with --set must be one the record holds with the row's final protocol and RTT
// option (at least 15 bytes with RTT; at most 65,535 for TCP and 65,507 otherwise). False with
// `error` set otherwise.
bool CheckSetSizes(const ContextBlock& block, const std::vector<RowSetting>& settings, std::string& error);

// The usage text.
const char* LoopbackUsage();
