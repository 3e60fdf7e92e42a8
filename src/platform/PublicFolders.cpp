/*
 * Works out where the shared data folders lie, creates them, and lets a root run act for the user
 * who elevated it. invokingUid reads the environment afresh on each call, and without a uid from
 * it neither the environment nor a file's owner is changed. adoptInvokingUserFolders has to run
 * before publicFoldersUnder is called without a folder, since that call reads the XDG_DATA_HOME
 * set here and would otherwise fall back to HOME.
 */
#include "platform/PublicFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::optional<uid_t> parseUid(const std::string& text) {
    // INT_MAX has ten digits, and the cap keeps the sum below from wrapping in a 64-bit unsigned
    // long.
    if (text.empty() || text.size() > 10) return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    // Root counts as no invoker, so PKEXEC_UID=0 makes invokingUid go on to SUDO_UID.
    if (value == 0 || value > static_cast<unsigned long>(INT_MAX)) return std::nullopt;
    return static_cast<uid_t>(value);
}

std::string homeOf(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_dir != nullptr ? found->pw_dir : "";
}

// Makes `path` and its missing parents; gives each one made to the invoking user.
bool makeFolder(const std::string& path) {
    if (path.empty()) return false;
    // Makes each prefix that ends before a slash or at the end: "/a/b" gives "/a" at 2, then
    // "/a/b" at 4. Starting at 1 skips a leading slash.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) == 0) giveToInvokingUser(part);
        else if (errno != EEXIST) return false;
    }
    // mkdir reports EEXIST for a plain file too, so the finished path is checked to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PublicFolders publicFoldersUnder(const std::string& dataHome) {
    std::string base = dataHome;
    if (base.empty()) base = env("XDG_DATA_HOME");
    if (base.empty()) base = env("HOME") + "/.local/share";
    PublicFolders f;
    f.productDir = base + "/Orvane/Flowmill V2";
    f.automationDir = f.productDir + "/Automation Tool Files";
    f.contextFilesDir = f.productDir + "/Flowmill V2 Files";
    return f;
}

bool makePublicFolders(const PublicFolders& folders) {
    const bool product = makeFolder(folders.productDir);
    const bool automation = makeFolder(folders.automationDir);
    const bool contexts = makeFolder(folders.contextFilesDir);
    return product && automation && contexts;
}

std::optional<uid_t> invokingUid() {
    if (::geteuid() != 0) return std::nullopt;
    if (auto uid = parseUid(env("PKEXEC_UID"))) return uid;
    return parseUid(env("SUDO_UID"));
}

void adoptInvokingUserFolders() {
    const std::optional<uid_t> uid = invokingUid();
    if (!uid) return;
    const std::string home = homeOf(*uid);
    if (home.empty()) return;
    if (env("XDG_CONFIG_HOME").empty()) ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    if (env("XDG_DATA_HOME").empty()) ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
}

void giveToInvokingUser(const std::string& path) {
    const std::optional<uid_t> uid = invokingUid();
    if (!uid) return;
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A gid of -1 leaves the group as it is when the account cannot be looked up.
    const gid_t gid = ::getpwuid_r(*uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr
                          ? found->pw_gid
                          : static_cast<gid_t>(-1);
    // Not through a link: a link planted there must not hand some other file to the user.
    (void)::lchown(path.c_str(), *uid, gid);
}

}  // namespace platform
