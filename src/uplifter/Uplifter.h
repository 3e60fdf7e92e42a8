// Uplifter: starts FlowmillV2, which lies in the launcher's own folder, with administrator rights
// through pkexec, and ends when pkexec (and so the program) has ended. The command it runs is
// built here. Pure apart from findInPath; main thread.
#pragma once
#include <string>
#include <vector>

namespace uplifter {

// The one argument that is passed on, only when it is the whole command line.
inline constexpr const char* kFromAutomation = "-FROMAUTOMATION";

// Variables that keep the elevated program on the user's display, settings and data folders, and
// under the presence names its automation tool looks for.
inline constexpr const char* kPassedVariables[] = {
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
    "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "QT_QPA_PLATFORM", "LANG",
    "FLOWMILL_PRESENCE_NAME", "RERUZOZIZ_PRESENCE_NAME",
};

// True when the arguments after the program name are exactly "-FROMAUTOMATION".
bool fromAutomation(const std::vector<std::string>& arguments);

// "FlowmillV2" in the folder of `launcherPath`.
std::string flowmillPathBeside(const std::string& launcherPath);

// The command: pkexec, env with the passed variables (XDG_CONFIG_HOME and XDG_DATA_HOME from
// HOME when unset, so root reads the user's settings), the program and "-FROMAUTOMATION" when
// asked. `getenv` reads the caller's environment.
std::vector<std::string> elevatedCommand(const std::string& pkexec, const std::string& program, bool fromAutomation,
                                         const char* (*getenv)(const char*));

// The first executable `name` in the folders of `path` (a PATH value); empty when none.
std::string findInPath(const std::string& name, const char* path);

}  // namespace uplifter
