// The trace writer and event-log writer shared by FlowmillV2 and Reruzoziz. Any thread.
#pragma once
#include "platform/NetworkEvents.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

// Trace level bits (the level of a call and the bits of the mask).
namespace TraceLevel {
constexpr std::int32_t General = 1;
constexpr std::int32_t Automation = 2;      // version check, FTP, export, automation
constexpr std::int32_t Socket = 16;         // socket options and events, file transfer
constexpr std::int32_t EchoTiming = 32;
constexpr std::int32_t Regulation = 128;
constexpr std::int32_t TimePrefix = 256;    // mask only
constexpr std::int32_t PerPacket = 512;
constexpr std::int32_t Detail = 4096;
constexpr std::int32_t ToFile = 65536;      // mask only
constexpr std::int32_t Always = static_cast<std::int32_t>(0x80000000u);  // level only
}  // namespace TraceLevel

// One program's trace: its mask, its trace file and its event source. Lines are at most 256
// bytes; each reaches the file with one write, so lines from several threads never mix.
class TraceWriter {
public:
    static constexpr std::size_t kLineBytes = 256;

    TraceWriter(const char* eventSource, bool newlineAfterDebugLine);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void setMask(std::int32_t mask) { m_mask.store(mask, std::memory_order_relaxed); }
    std::int32_t mask() const { return m_mask.load(std::memory_order_relaxed); }

    // True when a line of `level` would be written (one AND with the mask).
    bool enabled(std::int32_t level) const { return (level & mask()) != 0 || level < 0; }

    // Opens (creates or appends to) the trace file and writes the session header.
    // False, with no file in use, when it cannot be opened or is not a regular file (a FIFO is
    // refused without waiting for a reader). Start-up only.
    bool openFile(const std::string& path);
    // True while lines go to the file.
    bool fileActive() const { return m_fileOk.load(std::memory_order_acquire); }
    // Closes the file (shut-down and tests; no thread may be tracing).
    void closeFile();

    // Writes one line of `level` formatted like printf.
    void write(std::int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void vwrite(std::int32_t level, const char* format, va_list args);
    // Writes `text` as it stands (outside text is never a format).
    void writeText(std::int32_t level, const char* text);

    // Writes one error entry in the system log under this program's event source.
    void reportEvent(const char* text);

    // Where the debugger output goes: standard error while a debugger is attached at start, else
    // nowhere (-1) unless the trace settings or a test set a descriptor.
    void setDebugFd(int fd) { m_debugFd.store(fd, std::memory_order_relaxed); }

private:
    void output(char* line, std::size_t len);

    const char* m_eventSource;
    const bool m_newlineAfterDebugLine;
    std::atomic<std::int32_t> m_mask{0};
    std::atomic<int> m_fileFd{-1};
    std::atomic<bool> m_fileOk{false};
    std::atomic<int> m_debugFd{2};
};

// True when a debugger traces this process (TracerPid in /proc/self/status).
bool DebuggerAttached();

// FlowmillV2's trace ("FlowmillV2" event source).
TraceWriter& FlowmillTrace();

// Reruzoziz's trace ("Reruzoziz" event source; no separate newline on the debugger output).
TraceWriter& ReruzozizTrace();

// The design's entry points, on FlowmillV2's trace.
void WriteTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteTraceText(int level, const char* text);
void MyReportEvent(const char* text);
// Level-1 line "%s failed: GetLastError returned %u\n" with errno.
void ReportLastError(const char* operationName);
void ReportLastError(TraceWriter& trace, const char* operationName);
// Level-16 line "CLOSE err %d READ err %d WRITE err %d " with the events that carry an error
// (each part only when its event is set with a non-zero code); nothing when none does.
void TraceNetworkEventErrors(const platform::NetworkEvents& events);
void TraceNetworkEventErrors(TraceWriter& trace, const platform::NetworkEvents& events);
