// The public data folders of both programs ($XDG_DATA_HOME/Orvane/Flowmill V2 with its two
// sub-folders) and the owner of what an elevated run creates for its user. Any thread; the
// environment is adopted at start-up, before any other thread exists.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

struct PublicFolders {
    std::string productDir;      // .../Orvane/Flowmill V2
    std::string automationDir;   // productDir + "/Automation Tool Files"
    std::string contextFilesDir; // productDir + "/Flowmill V2 Files"
};

// The folders under `dataHome` (empty: $XDG_DATA_HOME, else $HOME/.local/share). Pure apart
// from reading the environment.
PublicFolders publicFoldersUnder(const std::string& dataHome = {});

// Makes every folder, parents first; folders that exist are no error. Each folder made is given
// to the invoking user of an elevated run. False when one could not be made.
bool makePublicFolders(const PublicFolders& folders);

// The user who elevated this process: set only when it runs as root and PKEXEC_UID or SUDO_UID
// names another, valid uid.
std::optional<uid_t> invokingUid();

// An elevated run keeps the invoking user's settings and data: XDG_CONFIG_HOME and
// XDG_DATA_HOME point into that user's home unless already set. Call before any setting is read.
void adoptInvokingUserFolders();

// Gives `path` back to the invoking user of an elevated run (nothing otherwise).
void giveToInvokingUser(const std::string& path);

}  // namespace platform
