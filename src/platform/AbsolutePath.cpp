/*
 * Puts the working folder in front of a relative path by text alone, without checking that the
 * result exists.
 */
#include "platform/AbsolutePath.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace platform {

std::string absolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    // Any length: the folder may be deeper than PATH_MAX.
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) return path;
    std::string_view rest = path;
    // Handles repeated steps and slashes: ".//./a" becomes "./a", then "a".
    while (rest.starts_with("./")) {
        rest.remove_prefix(2);
        while (rest.starts_with('/')) rest.remove_prefix(1);
    }
    if (rest == ".") rest = {};
    std::string out = cwd.get();
    // A working folder of "/" already ends in the separator.
    if (out.back() != '/' && !rest.empty()) out += '/';
    out += rest;
    return out;
}

}  // namespace platform
