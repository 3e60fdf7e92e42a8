/*
 * Opens, sizes and appends to an export file under that file's lock, and gathers what the user
 * must be told in an ExportOutcome instead of acting on it at once. After the lock is released,
 * deliverExportOutcome hands the stop and the message to the installed host. Both the open and the
 * write path go through fExportWriteLocked, so the session header obeys the same size limit as
 * later lines. Failure messages are held back after the first one, by a flag per side for opening
 * and a flag per file for writing.
 */
#include "engine/export/ExportFile.h"

#include "common/Trace.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "engine/export/ExportWrite.h"
#include "platform/WriteAll.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Not owned. It is atomic because the host may be installed on one thread while another delivers
// an outcome.
std::atomic<ExportHost*> g_exportHost{nullptr};

// The open-failure message was shown for the current settings, per side.
std::atomic<std::uint8_t> g_ExportOpenErrorShown[2] = {0, 0};

// 1,500,000 bytes are 1.5 in decimal units and about 1.43 in binary units.
double megabytes(std::uint64_t bytes, bool binaryUnits) {
    const double u = binaryUnits ? 1024.0 : 1000.0;
    return static_cast<double>(bytes) / u / u;
}

// A failed append: the lines are lost until the file takes them again, none is left torn.
constexpr const char* kExportWriteFailed =
    "Flowmill V2 can't write to the export statistics file '%s' (%s). Statistics lines are lost "
    "until the file can be written again.";

// `format` must take exactly one string argument. A result over 511 characters is cut.
std::string formatted(const char* format, const std::string& path) {
    char b[512];
    std::snprintf(b, sizeof b, format, path.c_str());
    return b;
}

}  // namespace

void SetExportHost(ExportHost* host) { g_exportHost.store(host); }

void ResetExportOpenErrorShown() {
    g_ExportOpenErrorShown[0] = 0;
    g_ExportOpenErrorShown[1] = 0;
}

// Call this without the file's lock: the mutex is not recursive, so a host that closes the file
// while stopping the export would block itself. The pointer is loaded once so that both calls
// reach the same host. A running scenario suppresses the message box but not the stop.
void deliverExportOutcome(const ExportOutcome& outcome, ExportSide side) {
    ExportHost* host = g_exportHost.load();
    if (outcome.stop && host) host->stopExport(side);
    if (!outcome.message.empty() && host && !theApp.m_bScenarioRunning.load()) host->showError(outcome.message);
}

bool ExportFile::isOpen() const {
    auto g = lock();
    return m_fd.valid();
}

void ExportFile::close() {
    auto g = lock();
    closeLocked();
}

void ExportFile::closeLocked() {
    m_fd.reset();
    m_path.clear();
    m_writeFailing = false;
}

// The previous file is closed first, so a failed open leaves no file open and the old path
// forgotten.
int ExportFile::openLocked(const std::string& path) {
    closeLocked();
    // O_NONBLOCK so that opening a FIFO without a reader cannot hang; cleared once the file
    // is known to be regular.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return errno;
    // From here each early return closes the descriptor. The errno being returned is read before
    // that close can change it.
    platform::UniqueFd holder(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = std::move(holder);
    m_path = path;
    return 0;
}

// Asks the system each time instead of keeping a count, so bytes already in the file before it was
// opened are included.
std::uint64_t ExportFile::sizeLocked() const {
    struct stat st {};
    if (!m_fd.valid() || ::fstat(m_fd.get(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

int ExportFile::appendLocked(const std::string& text) {
    // The end before the text: a torn line would glue the next one to it and could cut the
    // title line, so a partial write is cut back to here (losing the line is all a full disk costs).
    struct stat st {};
    // Without a known size there is nothing to cut back to, so the truncation below is skipped.
    const bool sized = ::fstat(m_fd.get(), &st) == 0;
    const int err = platform::WriteAll(m_fd.get(), text.data(), text.size(), ENOSPC);
    if (err == 0) {
        m_writeFailing = false;
        return 0;
    }
    if (sized) {
        int r;
        do r = ::ftruncate(m_fd.get(), st.st_size);
        while (r != 0 && errno == EINTR);
    }
    m_writeFailing = true;
    return err;
}

// Needs the file's lock. With a limit of 1 decimal megabyte and 999,950 bytes in the file, a text
// of 50 bytes is written because it reaches exactly 1.0, while one of 100 bytes is refused and
// closes the file.
bool fExportWriteLocked(const std::string& text, ExportFile& file, std::int32_t maxSizeMB, bool binaryUnits,
                        ExportOutcome& outcome) {
    if (!file.isOpenLocked()) return true;
    // The text that would take the file past the maximum is not written.
    if (megabytes(file.sizeLocked() + text.size(), binaryUnits) > static_cast<double>(maxSizeMB)) {
        WriteTraceText(TraceLevel::General, "Fmill:The export stats file has reached the max size defined");
        // The message is built before closeLocked(), which clears the path it names.
        outcome.message = formatted(MessageText(182), file.pathLocked());
        outcome.stop = true;
        file.closeLocked();
        return false;
    }
    // Read before the append, because appendLocked() changes this flag; afterwards a first failure
    // would look like a repeated one.
    const bool told = file.writeFailingLocked();
    const int err = file.appendLocked(text);
    if (err != 0 && !told) {  // the first failure of a run of them; the rest are lost quietly
        WriteTrace(TraceLevel::General, "Fmill: fExportWrite %d bytes failed cause %d (x%x)",
                   static_cast<int>(text.size()), err, static_cast<unsigned>(err));
        char b[640];
        std::snprintf(b, sizeof b, kExportWriteFailed, file.pathLocked().c_str(), std::strerror(err));
        outcome.message = b;
    }
    return err == 0;
}

bool fExportWrite(const std::string& text, ExportFile& file, std::int32_t maxSizeMB, ExportSide side,
                  bool binaryUnits) {
    ExportOutcome outcome;
    bool ok;
    {
        auto g = file.lock();
        // The outcome is only filled in under the lock and delivered once the block has released
        // it.
        ok = fExportWriteLocked(text, file, maxSizeMB, binaryUnits, outcome);
    }
    deliverExportOutcome(outcome, side);
    return ok;
}

int OpenExportFile(ExportFile& file, const char* path, ExportSide side, std::int32_t maxSizeMB,
                   ExportSettings& settings, bool binaryUnits, const std::string& titleLine) {
    const int s = static_cast<int>(side);
    ExportOutcome outcome;
    int result = kExportOpened;
    {
        auto g = file.lock();
        const int err = file.openLocked(path ? path : "");
        if (err != 0) {
            WriteTrace(TraceLevel::General, "Fmill:Can't open export file '%s' (err %d)", path ? path : "", err);
            outcome.stop = true;
            // A fresh definition of the settings earns one new message. The first failure shows
            // it, sets the mark and clears `defined`; the next failure then finds both unchanged
            // and stays silent, though the export is still stopped.
            if (settings.defined) g_ExportOpenErrorShown[s] = 0;
            if (!g_ExportOpenErrorShown[s]) outcome.message = formatted(MessageText(181), path ? path : "");
            g_ExportOpenErrorShown[s] = 1;
            settings.defined = 0;
            result = kExportCannotOpen;
        } else if (static_cast<double>(maxSizeMB) < megabytes(file.sizeLocked(), binaryUnits)) {
            WriteTrace(TraceLevel::General, "Fmill:The export stats file %s has reached the max size defined",
                       path);
            outcome.message = formatted(MessageText(182), path);
            outcome.stop = true;
            file.closeLocked();
            result = kExportMaxSize;
        } else {
            // A file exactly at its limit passes the check above, but the header then takes it
            // over, which gives kExportMaxSize. A plain write error does not set `stop`, so the
            // file stays open and the result remains kExportOpened.
            const std::string text = exportSessionHeader(side, exportTimeNow()) + titleLine;
            if (!fExportWriteLocked(text, file, maxSizeMB, binaryUnits, outcome) && outcome.stop)
                result = kExportMaxSize;
        }
    }
    deliverExportOutcome(outcome, side);
    return result;
}

ExportTime exportTimeNow() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm tm{};
    const std::time_t secs = tv.tv_sec;
    ::gmtime_r(&secs, &tm);
    // tm counts years from 1900 and months from 0. Microseconds are cut, not rounded, so 999,999
    // gives 999 ms and never 1000.
    return ExportTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                      tm.tm_min,         tm.tm_sec,     static_cast<int>(tv.tv_usec / 1000)};
}
