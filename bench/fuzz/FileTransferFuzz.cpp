// libFuzzer target for the file-transfer serving side: any request bytes a peer may send, the
// path it names checked and opened inside a served folder that holds a file, a subfolder, a
// FIFO and links out of it; and the requester's own request and answer handling.
#include "services/FileTransferWire.h"
#include "services/ServedFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The served folder, made once: root/a.txt, root/sub/b.txt, root/pipe (a FIFO), root/out (a link
// to the folder above), root/passwd (a link to /etc/passwd), and outside.txt beside root.
std::string servedRoot() {
    static const std::string root = [] {
        char base[] = "/tmp/fuzz-served-XXXXXX";
        if (!::mkdtemp(base)) __builtin_trap();
        const std::string b = base;
        const std::string r = b + "/root";
        ::mkdir(r.c_str(), 0700);
        ::mkdir((r + "/sub").c_str(), 0700);
        for (const std::string& f : {r + "/a.txt", r + "/sub/b.txt", b + "/outside.txt"}) {
            const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, "data", 4);
                ::close(fd);
            }
        }
        ::mkfifo((r + "/pipe").c_str(), 0600);
        [[maybe_unused]] const int a = ::symlink("..", (r + "/out").c_str());
        [[maybe_unused]] const int c = ::symlink("/etc/passwd", (r + "/passwd").c_str());
        return r;
    }();
    return root;
}

// The real path of an open descriptor.
std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    return std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace filetransfer;
    const std::string root = servedRoot();

    // The serving side: a whole request, padded to its size when the input is short, so that
    // most inputs reach the path.
    const ParsedRequest asIs = parseRequest({data, size});
    if (asIs.error == RequestError::None && size != kRequestSize) __builtin_trap();
    Request padded{};
    padded[0] = kRequestCode;
    std::memcpy(padded.data() + 1, data, std::min(size, kPathField - 1));
    const ParsedRequest request = parseRequest(padded);
    if (request.error != RequestError::None) __builtin_trap();
    ServedFile served = OpenServedFile(root, request.path);
    if (served.ok) {
        struct stat st {};
        if (!served.fd || ::fstat(served.fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) __builtin_trap();
        if (static_cast<std::uint64_t>(st.st_size) != served.size) __builtin_trap();
        // Nothing outside the served folder is ever opened.
        if (pathOf(served.fd.get()).rfind(root + "/", 0) != 0) __builtin_trap();
        const Answer answer = buildAnswer(kStatusOpen, static_cast<std::uint32_t>(served.size));
        const ParsedAnswer back = parseAnswer(answer);
        if (back.error != AnswerError::None || back.size != served.size) __builtin_trap();
    }

    // The requesting side: its request for the same text, and any answer bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Request> built = buildRequest(text)) {
        const ParsedRequest round = parseRequest(*built);
        if (round.error != RequestError::None || round.path != text.substr(0, text.find('\0'))) __builtin_trap();
    }
    const ParsedAnswer answer = parseAnswer({data, size});
    if (answer.error == AnswerError::None && size < kAnswerSize) __builtin_trap();
    const int percent = progressPercent(size, answer.size);
    if (percent < 0) __builtin_trap();
    return 0;
}
