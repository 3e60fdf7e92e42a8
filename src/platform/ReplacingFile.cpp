#include "platform/ReplacingFile.h"

#include "platform/Random.h"
#include "platform/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kRandomLength = 6;
constexpr long kDefaultNameMax = 255;
constexpr int kAttempts = 100;
// The name taken when the folder refuses even a cut one (a limit lower than it reports).
constexpr const char* kShortHead = ".fmv2-";

std::string randomLetters() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomLength];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(ThreadRandom()());
    }
    std::string text;
    for (const unsigned char b : bytes) text += kAlphabet[b % (sizeof kAlphabet - 1)];
    return text;
}

// The start of `name` in at most `room` bytes, never ending inside a UTF-8 sequence.
std::string startOf(const std::string& name, std::size_t room) {
    std::size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep);
}

}  // namespace

int ReplacingFile::create(const std::string& path, const char* prefix) {
    discard();
    if (path.empty()) return ENOENT;
    const std::size_t slash = path.rfind('/');
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    m_targetName = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (m_targetName.empty()) return EISDIR;
    // A target its own open would refuse is refused here, before any byte is written.
    if (path.size() >= PATH_MAX) return ENAMETOOLONG;
    UniqueFd dir(::open(m_folder.empty() ? "." : m_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return errno;
    long nameMax = ::fpathconf(dir.get(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = kDefaultNameMax;
    if (m_targetName.size() > static_cast<std::size_t>(nameMax)) return ENAMETOOLONG;
    const std::size_t fixed = std::strlen(prefix) + 1 + kRandomLength;
    const std::size_t room = static_cast<std::size_t>(nameMax) > fixed ? static_cast<std::size_t>(nameMax) - fixed : 0;
    std::string head = prefix + startOf(m_targetName, room) + ".";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = head + randomLetters();
        // O_EXCL: a link or file planted under the name is never followed nor reused.
        const int fd = ::openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_dir = std::move(dir);
            m_file.reset(fd);
            m_tempName = name;
            return 0;
        }
        if (errno == ENAMETOOLONG && head != kShortHead) {
            head = kShortHead;
            continue;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int ReplacingFile::commit() {
    if (m_tempName.empty()) return EBADF;
    int err = ::close(m_file.release()) == 0 ? 0 : errno;
    if (err == 0 && ::renameat(m_dir.get(), m_tempName.c_str(), m_dir.get(), m_targetName.c_str()) != 0) err = errno;
    if (err == 0) {
        m_tempName.clear();
        m_dir.reset();
    } else {
        discard();
    }
    return err;
}

void ReplacingFile::discard() {
    m_file.reset();
    if (!m_tempName.empty()) ::unlinkat(m_dir.get(), m_tempName.c_str(), 0);
    m_tempName.clear();
    m_dir.reset();
}

int ReplaceFileContents(const std::string& path, const void* data, std::size_t length) {
    ReplacingFile file;
    int err = file.create(path);
    if (err == 0) err = WriteAll(file.fd(), data, length, ENOSPC);
    // Made private at creation; the saved file is for others to read too.
    if (err == 0 && ::fchmod(file.fd(), 0644) != 0) err = errno;
    if (err == 0 && ::fsync(file.fd()) != 0) err = errno;
    if (err == 0) err = file.commit();
    return err;
}

}  // namespace platform
