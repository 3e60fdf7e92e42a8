// A save that replaces a file whole: the bytes go to a new file of a unique name in the target's
// folder, which takes the target's name only once complete (a rename), so a failed or stopped
// save leaves the old file, or none, as it was. The temporary name fits wherever the target's
// name fits: it is reached through the open folder (so its path needs no more room than the
// target's), and it is cut to the folder's name limit. Any thread; one object per save.
#pragma once
#include "platform/UniqueFd.h"

#include <cstddef>
#include <string>

namespace platform {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { discard(); }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file beside `path`, mode 0600, never through a link: `prefix`, the
    // target's name and "." with six random letters or digits ("a.txt" gives "a.txt.Xy12Qz",
    // with prefix "." ".a.txt.Xy12Qz"). A name too long for the folder keeps only the start of
    // the target's name (never cut inside a UTF-8 sequence). 0, or the errno of the failure:
    // ENOENT for an empty path, EISDIR for one that ends with "/", ENAMETOOLONG for a path or
    // name too long to be opened itself.
    int create(const std::string& path, const char* prefix = "");

    // The open temporary file (-1 before create, after commit or discard).
    int fd() const { return m_file.get(); }
    // The temporary file's path as the folder was named (for traces and tests).
    std::string temporaryPath() const { return m_folder + m_tempName; }

    // Closes the temporary file and renames it over the target. 0, or the errno of the failed
    // close or rename, after which the temporary file is removed.
    int commit();
    // Closes and removes the temporary file; nothing happens to the target.
    void discard();

private:
    UniqueFd m_dir;
    UniqueFd m_file;
    std::string m_folder;  // the target's folder as given, with its "/" (empty: the working folder)
    std::string m_targetName;
    std::string m_tempName;
};

// Replaces `path` whole with the `length` bytes at `data` through a ReplacingFile: the new file
// has mode 0644 (others may read it) and reaches the disk before it takes the name. 0, or the
// errno of the failure (a full device is ENOSPC); a failure leaves the old file as it was.
int ReplaceFileContents(const std::string& path, const void* data, std::size_t length);

}  // namespace platform
