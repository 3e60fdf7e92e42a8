/*
 * Builds the command that runs the program beside the launcher as root, working on plain strings
 * and keeping no state. The caller locates pkexec with findInPath and the program with
 * flowmillPathBeside, then hands both to elevatedCommand, which returns the argument list in the
 * order it must be executed.
 */
#include "uplifter/Uplifter.h"

#include <unistd.h>

namespace uplifter {

bool fromAutomation(const std::vector<std::string>& arguments) {
    return arguments.size() == 1 && arguments.front() == kFromAutomation;
}

std::string flowmillPathBeside(const std::string& launcherPath) {
    // "/opt/fm/Uplifter" gives "/opt/fm/FlowmillV2", a name without a slash gives "./FlowmillV2",
    // and "/Uplifter" leaves an empty folder and gives "/FlowmillV2".
    const std::size_t slash = launcherPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : launcherPath.substr(0, slash);
    return (folder.empty() ? std::string() : folder) + "/FlowmillV2";
}

std::vector<std::string> elevatedCommand(const std::string& pkexec, const std::string& program, bool fromAutomation,
                                         const char* (*getenv)(const char*)) {
    // pkexec starts its program with a minimal environment, so the variables travel as NAME=value
    // arguments that env sets again.
    std::vector<std::string> cmd{pkexec, "/usr/bin/env"};
    for (const char* name : kPassedVariables) {
        const char* value = getenv(name);
        // A variable set to an empty text counts as unset.
        if (value && *value) {
            cmd.push_back(std::string(name) + "=" + value);
        } else if (const char* home = getenv("HOME"); home && *home == '/') {
            // Root's own folders would hold other settings than the user's.
            const std::string n = name;
            if (n == "XDG_CONFIG_HOME") cmd.push_back(n + "=" + home + "/.config");
            if (n == "XDG_DATA_HOME") cmd.push_back(n + "=" + home + "/.local/share");
        }
    }
    // env runs the first argument that is not an assignment, so the program follows the variables.
    cmd.push_back(program);
    if (fromAutomation) cmd.push_back(kFromAutomation);
    return cmd;
}

std::string findInPath(const std::string& name, const char* path) {
    if (!path) return {};
    const std::string folders = path;
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // An empty entry is the working folder: never taken for a program run as root.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace uplifter
