// What the file-transfer dialog's Start button, progress bar and Stop button show. Pure; any thread.
#pragma once

struct TransferButtonInputs {
    bool hostInvalid = true;      // empty, over 91 characters, or not resolved
    bool portValid = false;       // the port text is a number from 1 to 65,535
    bool remoteEmpty = true;
    bool localEmpty = true;
    bool nameTooLong = false;     // a file name over 259 bytes (it cannot go on the wire or in the block)
    bool downloadStarted = false;
};

struct TransferButtons {
    bool change = false;          // false: the three keep their state
    bool start = false;
    bool progress = false;
    bool stop = false;            // also painted navy on RGB 248, 252, 252 while enabled
    bool copyPaths = false;       // the file fields go to g_DownloadRemotePath / g_DownloadLocalPath
};

TransferButtons computeTransferButtons(const TransferButtonInputs& in);

// The port text as a port: a whole number 1 to 65,535 with nothing else; 0 otherwise.
int transferPort(const char* text);
