// Paths a user gives, made to name the same file from any folder. Any thread.
#pragma once
#include <string>

namespace platform {

// `path` against the process's working folder when it is relative ("./" steps dropped, ".."
// kept, no link resolved: the same file, byte for byte the user's name); absolute and empty
// paths are returned as they are, and so is a relative one when the working folder is gone.
std::string absolutePath(const std::string& path);

}  // namespace platform
