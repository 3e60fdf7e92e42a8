/*
 * Formats each trace line in a stack buffer and sends it to up to two descriptors: a debug one,
 * switched off at construction unless a debugger is attached, and a file that openFile sets up.
 * Lines pass a level check and end in output, which picks the targets. The file's state is an
 * atomic descriptor and an atomic flag, so writing threads need no lock. Free functions without a
 * writer argument use one process-wide writer.
 */
#include "common/Trace.h"

#include "platform/EventLog.h"
#include "platform/RegularFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// "--- Starting session dd-mm-yyyy at hh:mm:ss---\r\n" in local time.
std::size_t sessionHeader(char* buf, std::size_t size) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    const int n = std::snprintf(buf, size, "--- Starting session %2.2d-%2.2d-%4.4d at %2.2d:%2.2d:%2.2d---\r\n",
                                tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                                tm.tm_sec);
    // snprintf returns the length it wanted, so a cut text must be limited to what the buffer
    // holds.
    return n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), size - 1);
}

// "hh:mm:ss-mmm:" in local time; returns its length.
std::size_t timePrefix(char* buf, std::size_t size) {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm tm{};
    const std::time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &tm);
    const int n = std::snprintf(buf, size, "%2.2d:%2.2d:%2.2d-%3.3d:", tm.tm_hour, tm.tm_min, tm.tm_sec,
                                static_cast<int>(tv.tv_usec / 1000));
    return n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), size - 1);
}

// Continues after a short write or an interrupted call; any other error drops the rest silently.
void writeAll(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

}  // namespace

TraceWriter::TraceWriter(const char* eventSource, bool newlineAfterDebugLine)
    : m_eventSource(eventSource), m_newlineAfterDebugLine(newlineAfterDebugLine) {
    // The design's debugger output is seen only under a debugger; without one it stays quiet.
    if (!DebuggerAttached()) m_debugFd.store(-1, std::memory_order_relaxed);
}

bool DebuggerAttached() {
    platform::UniqueFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    char buffer[4096];
    // One byte is left free for the zero that strstr needs.
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer - 1);
    if (n <= 0) return false;
    buffer[n] = '\0';
    const char* tracer = std::strstr(buffer, "TracerPid:");
    if (tracer == nullptr) return false;
    // Ten is the length of "TracerPid:"; blanks before the number are skipped next.
    tracer += 10;
    while (*tracer == ' ' || *tracer == '\t') ++tracer;
    // The kernel writes 0 when nothing traces the process, so a first digit of 1 to 9 means a
    // tracer.
    return *tracer != '0' && *tracer >= '1' && *tracer <= '9';
}

TraceWriter::~TraceWriter() { closeFile(); }

// The old file is closed first, so a failed open leaves the writer with no file at all.
bool TraceWriter::openFile(const std::string& path) {
    closeFile();
    // A FIFO or a device named in the settings must neither hold the start-up in open() nor take
    // the lines: only a regular file is kept.
    const int fd = platform::openRegularFile(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644).release();
    if (fd < 0) return false;
    char header[128];
    const std::size_t len = sessionHeader(header, sizeof header);
    // A header that cannot be written is not checked: the first line's write reports the file.
    [[maybe_unused]] const ssize_t n = ::write(fd, header, len);
    // The descriptor is stored before the flag is released; a thread that acquires the flag as
    // true therefore sees this descriptor too.
    m_fileFd.store(fd, std::memory_order_relaxed);
    m_fileOk.store(true, std::memory_order_release);
    return true;
}

void TraceWriter::closeFile() {
    // The flag falls first so that new lines skip the file. The exchange hands the descriptor to
    // one caller only, so repeated calls do not close it twice.
    m_fileOk.store(false, std::memory_order_release);
    const int fd = m_fileFd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void TraceWriter::write(std::int32_t level, const char* format, ...) {
    if (!enabled(level)) return;
    va_list args;
    va_start(args, format);
    vwrite(level, format, args);
    va_end(args);
}

void TraceWriter::vwrite(std::int32_t level, const char* format, va_list args) {
    if (!enabled(level)) return;
    char line[kLineBytes];
    std::size_t len = 0;
    // A negative level gets the time even when the mask does not ask for it.
    if ((mask() & TraceLevel::TimePrefix) || level < 0) len = timePrefix(line, sizeof line);
    // Room is kept for "\r\n" and the terminating zero.
    const std::size_t room = kLineBytes - 2 - len;
    const int n = std::vsnprintf(line + len, room, format, args);
    // The terminating zero takes the last byte of `room`, so len ends at kLineBytes - 3 at most
    // and output can still store two bytes behind the text. A formatting error leaves just the
    // prefix, if there is one.
    if (n > 0) len += std::min<std::size_t>(static_cast<std::size_t>(n), room - 1);
    output(line, len);
}

void TraceWriter::writeText(std::int32_t level, const char* text) {
    if (!enabled(level)) return;
    // The text goes through "%s" so that percent signs in it are not read as conversions; null
    // gives an empty line.
    write(level, "%s", text ? text : "");
}

void TraceWriter::output(char* line, std::size_t len) {
    const int debugFd = m_debugFd.load(std::memory_order_relaxed);
    // This byte serves the debug branch with a newline and is overwritten by "\r\n" for the file.
    // The buffer has no terminating zero from here on, so the length must be passed along.
    line[len] = '\n';
    if (debugFd < 0) {
        // No debugger output.
    } else if (m_newlineAfterDebugLine) {
        // The line, then a separate "\n" (kept as one write so lines of threads do not mix).
        writeAll(debugFd, line, len + 1);
    } else {
        writeAll(debugFd, line, len);
    }
    if (!(mask() & TraceLevel::ToFile) || !m_fileOk.load(std::memory_order_acquire)) return;
    line[len] = '\r';
    line[len + 1] = '\n';
    const int fd = m_fileFd.load(std::memory_order_relaxed);
    // One call on a descriptor opened for appending keeps the text and its line end together. A
    // short write is not resumed but counts as a failure, which stops further file output until
    // openFile succeeds again.
    const ssize_t n = ::write(fd, line, len + 2);
    if (n != static_cast<ssize_t>(len + 2)) {
        // The descriptor stays open: another thread may be writing to it right now, and a
        // closed number would be reused at once by the next open of the process.
        if (m_fileOk.exchange(false) && debugFd >= 0) writeAll(debugFd, "Fmill:Write trace failed\n", 25);
    }
}

void TraceWriter::reportEvent(const char* text) {
    // ReportLastError reads errno, so it must follow the failed call directly.
    if (!platform::WriteEventLog(m_eventSource, text)) ReportLastError(*this, "MyReportEvent");
}

TraceWriter& FlowmillTrace() {
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static TraceWriter trace("FlowmillV2", true);
    return trace;
}

TraceWriter& ReruzozizTrace() {
    static TraceWriter trace("Reruzoziz", false);
    return trace;
}

void WriteTrace(int level, const char* format, ...) {
    TraceWriter& t = FlowmillTrace();
    if (!t.enabled(level)) return;
    va_list args;
    va_start(args, format);
    // The arguments are already a va_list, which only vwrite can take.
    t.vwrite(level, format, args);
    va_end(args);
}

void WriteTraceText(int level, const char* text) { FlowmillTrace().writeText(level, text); }

void MyReportEvent(const char* text) { FlowmillTrace().reportEvent(text); }

void ReportLastError(const char* operationName) { ReportLastError(FlowmillTrace(), operationName); }

void ReportLastError(TraceWriter& trace, const char* operationName) {
    // Saved before anything else, since formatting or writing the trace may change errno.
    const unsigned code = static_cast<unsigned>(errno);
    char text[80];
    std::snprintf(text, sizeof text, "%s failed: GetLastError returned %u\n", operationName, code);
    trace.writeText(TraceLevel::General, text);
}

void TraceNetworkEventErrors(const platform::NetworkEvents& events) {
    TraceNetworkEventErrors(FlowmillTrace(), events);
}

void TraceNetworkEventErrors(TraceWriter& trace, const platform::NetworkEvents& events) {
    // Skips building the text when nobody would see it.
    if (!trace.enabled(TraceLevel::Socket)) return;
    struct Item {
        long bit;
        int index;
        const char* format;
    };
    static constexpr Item kItems[] = {
        {platform::FD_CLOSE, platform::FD_CLOSE_BIT, "CLOSE err %d "},
        {platform::FD_READ, platform::FD_READ_BIT, "READ err %d "},
        {platform::FD_WRITE, platform::FD_WRITE_BIT, "WRITE err %d "},
    };
    char text[96];
    std::size_t len = 0;
    for (const Item& item : kItems) {
        const int code = events.iErrorCode[item.index];
        // An item needs both its event bit and a nonzero code; a stale code without the bit is
        // ignored.
        if (!(events.lNetworkEvents & item.bit) || code == 0) continue;
        const int n = std::snprintf(text + len, sizeof text - len, item.format, code);
        // Limiting len to 95 keeps the next start inside the buffer with at least one byte left.
        // Close and read both failing with 104 give "CLOSE err 104 READ err 104 " as one line.
        if (n > 0) len = std::min(len + static_cast<std::size_t>(n), sizeof text - 1);
    }
    if (len > 0) trace.writeText(TraceLevel::Socket, text);
}
