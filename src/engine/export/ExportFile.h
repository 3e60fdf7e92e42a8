// One side's statistics export file: open with the size check, whole-text appends. Any thread.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/UniqueFd.h"
#include "engine/export/ExportLine.h"

struct ExportSettings;

// The page operations and the message box that the export writer needs. The pages install
// the real one (it queues to the GUI thread); tests install a recorder.
class ExportHost {
public:
    virtual ~ExportHost() = default;
    // The side's export stop, then its export state 3 ("Export is stopped").
    virtual void stopExport(ExportSide side) = 0;
    // An error box with the product caption.
    virtual void showError(const std::string& text) = 0;
};

// Installs the host (nullptr: none). The host must outlive every export call.
void SetExportHost(ExportHost* host);

// The handle of one side's export file. Workers write ERROR lines while the GUI thread writes
// periodic lines and may close the file, so every use of the descriptor holds the lock (a
// closed descriptor number is reused at once by the next open of the process). The methods
// ending in Locked expect the caller to hold lock().
class ExportFile {
public:
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_lock); }

    bool isOpen() const;
    void close();

    // Opens `path` for appending; only a regular file is accepted (a FIFO or a device would
    // block a thread forever). Returns 0 or the errno of the failure.
    int openLocked(const std::string& path);
    // The file's size in bytes (0 when none is open).
    std::uint64_t sizeLocked() const;
    // Writes the whole text at the end; 0 or the errno of the failure. A write that fails part-way
    // (a full disk) is taken back, so the file keeps ending with a whole line.
    int appendLocked(const std::string& text);
    // True from a failed append until the next one that succeeds (or the next open): the
    // failure is told once, not at every line.
    bool writeFailingLocked() const { return m_writeFailing; }
    void closeLocked();
    bool isOpenLocked() const { return m_fd.valid(); }
    const std::string& pathLocked() const { return m_path; }

private:
    mutable std::mutex m_lock;
    platform::UniqueFd m_fd;
    std::string m_path;
    bool m_writeFailing = false;
};

// Result of OpenExportFile.
enum ExportOpenResult : int { kExportCannotOpen = 0, kExportOpened = 1, kExportMaxSize = 2 };

// Opens `path` for appending (created when absent), checks its size against `maxSizeMB`
// (megabytes of 1,000,000 or 1,048,576 bytes by `binaryUnits`), writes the session header and
// `titleLine`. Returns kExportOpened, kExportCannotOpen (message 181 at most once per
// definition of the settings, never during a scenario; `settings.defined` cleared) or
// kExportMaxSize (message 182 unless a scenario runs; the export stopped).
int OpenExportFile(ExportFile& file, const char* path, ExportSide side, std::int32_t maxSizeMB,
                   ExportSettings& settings, bool binaryUnits, const std::string& titleLine);

// Appends `text` with one write. True when written or when no file is open; false when the
// text would take the file past `maxSizeMB` (message 182, export stopped, file closed) or the
// write failed (traced; the text is lost).
bool fExportWrite(const std::string& text, ExportFile& file, std::int32_t maxSizeMB, ExportSide side,
                  bool binaryUnits);

// The current UTC time as the export writes it.
ExportTime exportTimeNow();

// Clears the "open failure already shown" marks (tests; a new definition of the settings).
void ResetExportOpenErrorShown();
