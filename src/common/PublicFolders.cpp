/*
 * Builds four nested folder paths from the environment as plain strings, then creates them on
 * request. An all-empty result carries a missing environment over to the second step, which
 * refuses it.
 */
#include "common/PublicFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

namespace {
std::string absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    // A relative value counts as unset, so no path depends on the current directory.
    return v && v[0] == '/' ? std::string(v) : std::string();
}

bool makeDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }
}  // namespace

PublicFolders publicFolders() {
    std::string data = absoluteEnv("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = absoluteEnv("HOME");
        if (home.empty()) return {};
        data = home + "/.local/share";
    }
    PublicFolders f;
    f.orvane = data + "/Orvane";
    f.productDir = f.orvane + "/Flowmill V2";
    f.contextFiles = f.productDir + "/Flowmill V2 Files";
    f.scenarioFiles = f.productDir + "/Automation Tool Files";
    return f;
}

bool createPublicFolders(const PublicFolders& folders) {
    if (folders.orvane.empty()) return false;
    // The data folder itself may not exist yet on a fresh account.
    const std::string data = folders.orvane.substr(0, folders.orvane.rfind('/'));
    // The search starts at 1 to skip the root slash: /home/u/.local/share makes /home, /home/u and
    // /home/u/.local here.
    for (std::size_t slash = data.find('/', 1); slash != std::string::npos; slash = data.find('/', slash + 1))
        makeDir(data.substr(0, slash));
    makeDir(data);
    bool ok = true;
    // makeDir stands before `ok`, so later folders are still tried after a failure.
    for (const std::string* dir : {&folders.orvane, &folders.productDir, &folders.contextFiles, &folders.scenarioFiles})
        ok = makeDir(*dir) && ok;
    return ok;
}
