/*
 * Finds the build folder by walking up from /proc/self/exe to the first folder with a
 * CMakeCache.txt, then reads the checkout's path out of that cache. Both are worked out on first
 * use and kept in function statics. If either cannot be found, the test process aborts.
 */
#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fmtest {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "test paths: %s\n", what);
    std::abort();
}

}  // namespace

const std::string& buildDir() {
    static const std::string dir = [] {
        std::error_code ec;
        for (fs::path at = fs::read_symlink("/proc/self/exe", ec).parent_path(); !at.empty(); at = at.parent_path()) {
            if (fs::exists(at / "CMakeCache.txt", ec)) return at.string();
            // The root folder is its own parent, so the walk would never end without this stop.
            if (at == at.root_path()) break;
        }
        fail("no CMakeCache.txt above the test binary");
    }();
    return dir;
}

const std::string& sourceDir() {
    static const std::string dir = [] {
        std::ifstream cache(buildDir() + "/CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
            if (line.rfind(key, 0) == 0) return line.substr(key.size());
        fail("CMakeCache.txt names no source folder");
    }();
    return dir;
}

std::string buildPath(const std::string& relative) { return buildDir() + "/" + relative; }
std::string sourcePath(const std::string& relative) { return sourceDir() + "/" + relative; }

}  // namespace fmtest
