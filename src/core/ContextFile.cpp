// Loading and saving context files.
#include "core/ContextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/Trace.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/Context.h"
#include "core/ContextConversion.h"
#include "core/ContextHost.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "platform/AbsolutePath.h"
#include "platform/ProcessRuns.h"
#include "platform/PublicFolders.h"
#include "platform/UniqueFd.h"
#include "platform/WriteAll.h"

std::string g_ContextPath;

namespace {

constexpr std::size_t kLargestLayout = 81'072;
constexpr const char* kNotARegularFile = "not a regular file";

// A string-table text with its %s placeholders filled, whatever the arguments' length.
std::string formatMessage(int id, const std::string& a, const std::string& b = {}) {
    const char* format = MessageText(id);
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    if (n <= 0) return format;
    std::vector<char> out(static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data(), out.size(), format, a.c_str(), b.c_str());
    return out.data();
}

void report(LoadFailureKind kind, const std::string& text, bool interactive, bool partial,
            bool senderSide) {
    const MessageRoute route =
        routeLoadFailure(kind, interactive, theApp.m_bScenarioRunning.load() != 0, partial);
    DeliverMessage(route, text, MessageIcon::Error, senderSide);
}

bool readAll(int fd, unsigned char* to, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, to + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file shrank under us
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const unsigned char* from, std::size_t n) {
    const int err = platform::WriteAll(fd, from, n, ENOSPC);
    if (err != 0) errno = err;
    return err == 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The start of the hidden temporary names of saves of the context file `name`: ".<name>.",
// followed by "<pid>-<n>.tmp". The name is cut (never inside a UTF-8 sequence) so that the whole
// stays within a file name's 255 bytes.
std::string saveTempPrefix(const std::string& name) {
    constexpr std::size_t kNameMax = 255;
    constexpr std::size_t kTail = 2 + 10 + 1 + 10 + 4;  // the dots, "<pid>-<n>" at their longest, ".tmp"
    std::size_t keep = std::min(name.size(), kNameMax - kTail);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + ".";
}

// The process id of a temporary name that begins with `prefix`, when the rest is exactly
// "<pid>-<n>.tmp"; else 0.
pid_t saveTempOwner(std::string_view entry, std::string_view prefix) {
    constexpr std::string_view kSuffix = ".tmp";
    if (entry.size() <= prefix.size() + kSuffix.size() || !entry.starts_with(prefix) || !entry.ends_with(kSuffix))
        return 0;
    const std::string_view rest = entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
    const std::size_t dash = rest.find('-');
    const auto digits = [](std::string_view t) {
        return !t.empty() && t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
    const unsigned long long pid = std::strtoull(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
    return pid > 0 && pid <= static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()) ? static_cast<pid_t>(pid) : 0;
}

// A save killed between its temporary file and the rename leaves that file behind: the ones of
// `prefix` in `folder` whose process no longer runs are removed. A running process's (it may be
// saving right now) and this process's own are kept; only regular files are removed.
void removeStaleSaveTemps(const std::string& folder, const std::string& prefix) {
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir.get())) {
        const pid_t owner = saveTempOwner(e->d_name, prefix);
        if (owner != 0 && owner != ::getpid() && !platform::processRuns(owner)) stale.emplace_back(e->d_name);
    }
    for (const std::string& name : stale) {
        struct stat st {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
}

void applyImage(const ContextBlock& image, bool partial, bool senderSide) {
    if (!partial) {
        CopyContext(g_Context, image);
        return;
    }
    if (senderSide) {
        std::memcpy(g_Context.sender, image.sender, sizeof g_Context.sender);
        g_Context.senderExport = image.senderExport;
    } else {
        std::memcpy(g_Context.receiver, image.receiver, sizeof g_Context.receiver);
        g_Context.receiverExport = image.receiverExport;
    }
}

}  // namespace

ContextReadResult ReadContextFile(const std::string& path, ContextBlock& out, std::string& error) {
    // O_NONBLOCK so that a FIFO cannot hold the open; only a regular file is read.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return ContextReadResult::CannotRead;
    }
    if (!S_ISREG(st.st_mode)) return ContextReadResult::UnknownSize;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    const auto length = static_cast<std::size_t>(st.st_size);
    // The length decides everything, before any byte is read or any buffer sized by it.
    bool known = false;
    for (const ContextLayout& l : kContextLayouts) known = known || l.length == length;
    if (!known || length > kLargestLayout) return ContextReadResult::UnknownSize;
    auto data = std::make_unique<unsigned char[]>(length);
    if (!readAll(fd.get(), data.get(), length)) {
        error = std::strerror(errno);
        return ContextReadResult::CannotRead;
    }
    switch (BuildContextImage(data.get(), length, out)) {
    case ContextCheck::Ok: return ContextReadResult::Ok;
    case ContextCheck::UnknownSize: return ContextReadResult::UnknownSize;
    case ContextCheck::UnknownVersion: return ContextReadResult::UnknownVersion;
    case ContextCheck::VersionMismatch: return ContextReadResult::VersionMismatch;
    }
    return ContextReadResult::UnknownSize;
}

std::string ContextPathTooLongText(std::size_t length) {
    return "Context file path of " + std::to_string(length) + " bytes is too long";
}

std::string ContextReadFailureText(ContextReadResult result, const std::string& error) {
    switch (result) {
    case ContextReadResult::CannotRead: return error;
    case ContextReadResult::UnknownSize: return MessageText(155);
    case ContextReadResult::UnknownVersion: return "not a Flowmill V2 context";
    case ContextReadResult::VersionMismatch: return "size does not match the version word";
    case ContextReadResult::Ok: break;
    }
    return "";
}

namespace {

// The rows' interface addresses as the loaded interface texts name them, so the interface lists
// find a row's adapter by its address when its text no longer matches a listed one exactly.
void parseRowInterfaces(ConnectionConfig (&records)[kConnectionCount], std::array<AddressRowState, 16>& rows) {
    for (int n = 0; n < kConnectionCount; ++n) {
        const ConnectionConfig& c = records[n];
        if (std::strncmp(c.interfaceName, "Undefined", sizeof c.interfaceName) == 0) continue;
        const InterfaceTextAddresses a = ParseInterfaceAddresses(c.interfaceName);
        AddressRowState& row = rows[static_cast<std::size_t>(n)];
        const AddressParts p = row.parts();
        row.setInterface(p.m_InterfaceIndex, a.hasIPv4 ? StringToIPv4(a.ipv4Text.c_str()) : p.m_InterfaceIPv4,
                         a.hasIPv6 ? a.ipv6 : p.m_InterfaceIPv6, p.m_ZoneIndices);
    }
}

}  // namespace

void CFlowmillApp::LoadContextFile(const std::string& givenPath, bool interactive, bool partial,
                                   bool senderSide) {
    ContextHost& host = GetContextHost();
    // Recorded absolutely, the path names the same file at the next start, wherever it is made.
    const std::string path = platform::absolutePath(givenPath);
    if (path.size() > kContextPathMax) {
        // Refused before anything changes: the current context keeps its path, so the last
        // session is not lost for the length of a path that was never taken.
        report(LoadFailureKind::B, formatMessage(163, path, ContextPathTooLongText(path.size())), interactive,
               partial, senderSide);
        host.restartFileReceiver();
        return;
    }
    auto image = std::make_unique<ContextBlock>();
    std::string error;
    switch (ReadContextFile(path, *image, error)) {
    case ContextReadResult::CannotRead:
        report(LoadFailureKind::B, formatMessage(163, path, error), interactive, partial,
               senderSide);
        g_ContextPath.clear();
        host.updateTitle();
        host.restartFileReceiver();
        return;
    case ContextReadResult::UnknownSize:
    case ContextReadResult::VersionMismatch:  // a length and a version word that disagree
        report(LoadFailureKind::A, MessageText(155), interactive, partial, senderSide);
        g_ContextPath.clear();
        host.updateTitle();  // the title named the file that is no longer current
        host.restartFileReceiver();
        return;
    case ContextReadResult::UnknownVersion:
        report(LoadFailureKind::B, formatMessage(156, path), interactive, partial, senderSide);
        g_ContextPath.clear();
        host.updateTitle();
        host.restartFileReceiver();
        return;
    case ContextReadResult::Ok: break;
    }
    g_ContextPath = path;
    host.closeExportFiles();  // both, even when one side is replaced
    applyImage(*image, partial, senderSide);
    if (partial) host.resetRuntimeRecords(senderSide, !senderSide);
    host.updateTitle();
    if (!partial) host.resetRuntimeRecords(true, true);
    theApp.m_bAutoCompleteActive = 0;
    StoreSharedByte(g_Context.automaticRunning, 0);
    parseRowInterfaces(g_Context.receiver, g_ReceiverAddressRows);
    parseRowInterfaces(g_Context.sender, g_SenderAddressRows);
    host.refreshPages();
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
    host.markExportFilesClosed();
    CopyContext(g_SavedContext, g_Context);
    host.addRecentFile(path);
    host.enableMainButtons();
    host.restartFileReceiver();
}

bool SaveContextFile(const std::string& givenPath, const ContextBlock& block, std::string& error) {
    static std::atomic<unsigned> counter{0};
    struct stat existing {};
    const bool exists = ::stat(givenPath.c_str(), &existing) == 0;
    // A device, FIFO or folder in the way is never replaced by a file.
    if (exists && !S_ISREG(existing.st_mode)) {
        error = kNotARegularFile;
        return false;
    }
    if (exists && ::access(givenPath.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Through a link the file it names is replaced, not the link.
    std::string path = givenPath;
    if (exists) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(givenPath.c_str(), nullptr),
                                                         &std::free);
        if (real) path = real.get();
    }
    const std::string folder = folderOf(path);
    const std::string prefix = saveTempPrefix(path.substr(path.find_last_of('/') + 1));
    removeStaleSaveTemps(folder, prefix);
    const std::string temp =
        folder + "/" + prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd.get(), reinterpret_cast<const unsigned char*>(&block), sizeof block);
    // The replacement keeps the owner, group and mode of the file it replaces; a save that
    // could not keep them fails rather than hand the file to someone else. A second hard link
    // is detached on purpose: the other name keeps the old bytes intact.
    if (ok && exists) {
        struct stat made {};
        ok = ::fstat(fd.get(), &made) == 0;
        if (ok && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid))
            ok = ::fchown(fd.get(), existing.st_uid, existing.st_gid) == 0;
        if (ok) ok = ::fchmod(fd.get(), existing.st_mode & 07777) == 0;
    }
    if (ok) ok = ::fsync(fd.get()) == 0;
    if (ok) ok = ::close(fd.release()) == 0;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // A file an elevated run creates belongs to the user who elevated it.
    if (!exists) platform::giveToInvokingUser(path);
    return true;
}

SaveOutcome SaveCurrentContext() {
    if (g_ContextPath.empty()) return SaveOutcome::NeedsPath;
    ContextHost& host = GetContextHost();
    std::string error;
    if (!SaveContextFile(g_ContextPath, g_Context, error)) {
        DeliverMessage(MessageRoute::Box, MessageText(159), MessageIcon::Error, true);
        host.updateTitle();
        return SaveOutcome::Failed;
    }
    CopyContext(g_SavedContext, g_Context);
    host.updateTitle();
    return SaveOutcome::Saved;
}

InterfaceTextAddresses ParseInterfaceAddresses(const char* interfaceText, std::size_t maxLength) {
    InterfaceTextAddresses out;
    // A field read from a file need not end with a zero: never read past its width.
    const std::string text(interfaceText, ::strnlen(interfaceText, maxLength));
    constexpr std::size_t kSkip = 14;  // "IPv4 Address:" and the blank after it
    const auto v4 = text.find("IPv4 Address:");
    if (v4 != std::string::npos && v4 + kSkip <= text.size()) {
        // The IPv4-only form ends with ")" and has no " -" after the address.
        const auto end = std::min(text.find(" -", v4 + kSkip), text.find(')', v4 + kSkip));
        out.ipv4Text = text.substr(v4 + kSkip, end == std::string::npos ? std::string::npos
                                                                         : end - v4 - kSkip);
        out.hasIPv4 = true;
    }
    const auto v6 = text.find("IPv6 Address:");
    if (v6 != std::string::npos && v6 + kSkip <= text.size()) {
        const auto end = text.find(')', v6 + kSkip);
        const std::string host = text.substr(
            v6 + kSkip, end == std::string::npos ? std::string::npos : end - v6 - kSkip);
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST;
        hints.ai_family = AF_INET6;
        addrinfo* result = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
        if (rc == 0 && result && result->ai_addrlen >= sizeof(sockaddr_in6)) {
            const auto* sa = reinterpret_cast<const sockaddr_in6*>(result->ai_addr);
            std::memcpy(out.ipv6.data(), &sa->sin6_addr, 16);
            out.hasIPv6 = true;
        } else {
            WriteTrace(TraceLevel::General,
                       "Open context : Problem with IPv6 name resolution. Return code %d", rc);
        }
        if (result) ::freeaddrinfo(result);
    }
    return out;
}
