// The files the serving side may send: only regular files inside the served folder, opened so
// that no symbolic link or ".." leads out of it. Any thread.
#pragma once
#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>

struct ServedFile {
    platform::UniqueFd fd;   // open for reading when `ok`
    std::uint64_t size = 0;
    bool ok = false;
    std::string reason;      // why it is refused (for the trace)
};

// Opens `requested` for the peer: a relative path resolves against `root`; the resolved path
// must lie inside `root`; a symbolic link, a device, a FIFO or a folder is refused, as are files
// of 4 GiB and more (the answer's size field has 32 bits).
ServedFile OpenServedFile(const std::string& root, const std::string& requested);

// The folder served when the setting "FileTransferRoot" is absent: the public folder
// "Flowmill V2 Files" ($XDG_DATA_HOME, default ~/.local/share, then "Orvane/Flowmill V2").
std::string DefaultFileTransferRoot();

// The served folder: "Settings"/"FileTransferRoot" of FlowmillV2's profile, else the default,
// which is created when missing. GUI thread (reads the settings).
std::string ReadFileTransferRoot();
