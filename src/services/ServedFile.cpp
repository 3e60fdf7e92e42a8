/*
 * Opens a requested file for reading only if it lies below the served folder, and finds out which
 * folder that is. Root and request are first resolved to real paths and compared; the file is then
 * opened relative to a descriptor of the root, and type and size are read from the opened
 * descriptor. Every failure returns a ServedFile with a reason, and ok is set only at the very
 * end.
 */
#include "services/ServedFile.h"

#include "platform/PublicFolders.h"
#include "platform/SettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The largest size that fits in 32 bits, one byte below 4 GiB; a file of exactly this size is
// still accepted.
constexpr std::uint64_t kMaxServedSize = 0xFFFFFFFFull;

ServedFile refused(std::string reason) {
    ServedFile f;
    f.reason = std::move(reason);
    return f;
}

// Resolves links and ".." so that paths can be compared as text. It fails for a path that does not
// exist; err is written only then.
std::string realPath(const std::string& path, int* err) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        *err = errno;
        return {};
    }
    return buffer;
}

// Opens `relative` below the folder `dirFd` without leaving it, even when a component is
// swapped for a link meanwhile; older kernels without openat2 fall back to O_NOFOLLOW alone
// (the resolved path was already checked).
int openBeneath(int dirFd, const std::string& relative) {
    open_how how{};
    how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
    // Only a missing call (ENOSYS) or a forbidden one (EPERM, as a seccomp filter may answer)
    // leads to the fallback. Other errors are final and leave errno for the caller.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    return ::openat(dirFd, relative.c_str(), static_cast<int>(how.flags));
}

}  // namespace

ServedFile OpenServedFile(const std::string& root, const std::string& requested) {
    if (requested.empty()) return refused("empty path");
    int err = 0;
    const std::string rootReal = realPath(root, &err);
    if (rootReal.empty()) return refused("served folder: " + std::string(std::strerror(err)));
    const std::string candidate = requested.front() == '/' ? requested : rootReal + "/" + requested;
    const std::string real = realPath(candidate, &err);
    if (real.empty()) return refused(std::strerror(err));
    // The closing slash matters: with the root /srv/files, the path /srv/files2/a must not match.
    // For the root "/" a second slash would match nothing.
    const std::string prefix = rootReal == "/" ? rootReal : rootReal + "/";
    // The size test also refuses the root folder itself, which has no name left after the prefix.
    if (real.size() <= prefix.size() || real.compare(0, prefix.size(), prefix) != 0)
        return refused("outside the served folder");

    platform::UniqueFd dir(::open(rootReal.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return refused(std::strerror(errno));
    ServedFile f;
    // The path must be relative, as RESOLVE_BENEATH rejects absolute ones: /srv/files/a/b.txt is
    // opened as a/b.txt.
    f.fd.reset(openBeneath(dir.get(), real.substr(prefix.size())));
    if (!f.fd) return refused(std::strerror(errno));
    struct stat st {};
    // Asks the descriptor and not the path, so the checks hold for the very file that will be
    // read.
    if (::fstat(f.fd.get(), &st) != 0) return refused(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return refused("not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxServedSize) return refused("4 GiB or larger");
    // Reads of a regular file never block; the flag only kept a FIFO from hanging the open.
    ::fcntl(f.fd.get(), F_SETFL, ::fcntl(f.fd.get(), F_GETFL) & ~O_NONBLOCK);
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.ok = true;
    return f;
}

std::string DefaultFileTransferRoot() { return platform::publicFoldersUnder().contextFilesDir; }

std::string ReadFileTransferRoot() {
    const platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    if (auto root = store.string(QStringLiteral("Settings"), QStringLiteral("FileTransferRoot"));
        root && !root->isEmpty()) {
        return root->toStdString();
    }
    const std::string root = DefaultFileTransferRoot();
    std::error_code ec;
    // Only the default folder is created, not a configured one. An error is ignored here and shows
    // up when OpenServedFile cannot resolve the root.
    std::filesystem::create_directories(root, ec);
    return root;
}
